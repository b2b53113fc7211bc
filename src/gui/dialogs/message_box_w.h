// MessageBoxW: the program's own message box with icon, up to four buttons and an optional check box.
#pragma once

#include <cstdint>
#include <string>

#include "gui/dialogs/dialog.h"

class wxCheckBox;
class wxKeyEvent;
class wxCloseEvent;

class MessageBoxW : public Dialog
{
public:
    enum IconKind
    {
        IconInformation = 0,
        IconWarning = 1,
        IconQuestion = 2,
        IconError = 3,
        IconSuccess = 4
    };
    enum ButtonFlags
    {
        ButtonYes = 1,
        ButtonNo = 2,
        ButtonOk = 4,
        ButtonCancel = 8
    };
    enum CheckBoxMode
    {
        CheckBoxNone = 0,
        CheckBoxRemindAgain = 1, // "Remind me again"
        CheckBoxAskAgain = 2     // "Ask me again"
    };
    // What ShowModal returns: the id of the pressed button.
    enum Result
    {
        ResultOk = 5100,
        ResultCancel = 5101,
        ResultYes = 5103,
        ResultNo = 5104
    };

    // caption and message are shown as given (already translated). The Yes, No and OK
    // buttons show their labels translated (the defaults "Yes", "No", "OK"); Cancel shows
    // "Cancel". checkBoxMode 1 or 2 adds the check box "Remind me again" or "Ask me again",
    // checked at first; any other mode shows none. With closeOnEvent the box may be ended
    // from outside (EndModal).
    MessageBoxW(wxWindow* parent, wxWindowID id, const std::string& caption, const std::string& message,
                int iconKind, int buttonFlags, int checkBoxMode = CheckBoxNone,
                const std::string& yesLabel = "Yes", const std::string& noLabel = "No",
                const std::string& okLabel = "OK", bool closeOnEvent = false);
    ~MessageBoxW() override;

    bool IsCheckBoxChecked() const;
    bool GetCloseOnEvent() const { return closeOnEvent_; }
    int GetDefaultAnswer() const { return defaultAnswer_; }
    int GetEscapeAnswer() const { return escapeAnswer_; }

    // The button that Enter presses: No on a box with No and without Cancel (so that Enter
    // never confirms a Yes/No question by accident), else the first button shown; Cancel
    // when no button is asked for (the box then shows Cancel alone).
    static int DefaultAnswerFor(int buttonFlags);
    // What Escape and closing the window answer: Cancel when shown, else No, else OK; a box
    // with Yes alone answers Cancel ("closed otherwise", never Yes).
    static int EscapeAnswerFor(int buttonFlags);
    // English key of the check box's label for a mode; empty for a mode without check box.
    static std::string CheckBoxKeyFor(int checkBoxMode);

private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    wxCheckBox* checkBox_ = nullptr;
    bool closeOnEvent_;
    int defaultAnswer_ = ResultOk;
    int escapeAnswer_ = ResultOk;
};
