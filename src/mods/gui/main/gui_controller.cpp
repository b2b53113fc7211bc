// GuiController: the GUI controller singleton and the quit path.
#include "mods/gui/main/gui_controller.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <vector>

#include "mods/gui/main/gui.h"

namespace
{
GuiController* instance = nullptr;
}

GuiController* GuiController::GetInstance()
{
    if (!instance)
        instance = new GuiController();
    return instance;
}

GuiController* GuiController::GetExisting()
{
    return instance;
}

void GuiController::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

bool GuiController::QuitProgram(bool skipConferenceQuestion, bool skipUnreachableQuestion)
{
    // No conference runs before the conference GUI exists, so neither question arises yet.
    (void)skipConferenceQuestion;
    (void)skipUnreachableQuestion;
    if (quitting)
        return true;
    quitting = true;
    // The main window goes, and with it every other top-level window (the splash while the
    // modules still start), so that the main loop ends. A modal dialog is only ended: its
    // owner destroys it.
    std::vector<wxTopLevelWindow*> windows;
    for (wxWindow* window : wxTopLevelWindows)
        windows.push_back(static_cast<wxTopLevelWindow*>(window));
    for (wxTopLevelWindow* window : windows)
    {
        if (window == gui || window->IsBeingDeleted())
            continue;
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
        {
            dialog->EndModal(wxID_CANCEL);
            continue;
        }
        window->Destroy();
    }
    if (gui)
        gui->Destroy();
    return true;
}
