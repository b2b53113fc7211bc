// SystemCloseDialog: asks, when the main window is closed, whether to hide the program in the
// tray or to quit, and can remember the answer.
#pragma once

#include <string>

#include "gui/dialogs/dialog.h"

class CheckBox;

// The title is the product's name (not translated); the caption, text, "Ask me again" box
// and the buttons "Quit", "Hide" and "Cancel" follow the language. Before it ends, "Quit" and
// "Hide" store the box's state in "gui/ask_or_hint/quit_or_hide" and, when the box is
// cleared, the answer in "gui/ask_or_hint/quit_on_close" (true for quit, false for hide);
// "Cancel" and the close box store nothing.
class SystemCloseDialog : public Dialog
{
public:
    enum Result
    {
        ResultHide = 0,
        ResultQuit = 1,
        ResultCancel = 2
    };

    SystemCloseDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey);

    CheckBox* GetAskAgainBox() const { return askAgain_; }
    // What a press on the button of that result does.
    void Choose(int result);

private:
    CheckBox* askAgain_ = nullptr;
};
