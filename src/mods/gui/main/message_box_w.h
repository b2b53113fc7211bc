// MessageBoxW: the program's own message box with icon, up to four buttons and an optional check box.
#pragma once

#include <cstdint>
#include <string>

#include "mods/gui/main/dialog.h"

class wxCheckBox;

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

    // caption and message are shown as given (already translated). checkBoxMode 0 shows no
    // check box; any other value shows checkBoxText below the message. The button labels
    // are translated. With closeOnEvent the box may be ended from outside (EndModal).
    MessageBoxW(wxWindow* parent, wxWindowID id, const std::string& caption, const std::string& message,
                int iconKind, int buttonFlags, int checkBoxMode = 0, const std::string& yesLabel = "Yes",
                const std::string& noLabel = "No", const std::string& okLabel = "OK",
                bool closeOnEvent = false, const std::string& checkBoxText = std::string());
    ~MessageBoxW() override;

    bool IsChecked() const;
    bool GetCloseOnEvent() const { return closeOnEvent; }

private:
    void OnButton(wxCommandEvent& event);

    wxCheckBox* checkBox = nullptr;
    bool closeOnEvent;
};
