// GuiController: the process-wide controller of the GUI; quitting the program.
#pragma once

#include "mods/gui/subject/subject.h"

class Gui;

class GuiController : public Subject
{
public:
    static GuiController* GetInstance();
    // Deleted first when the application ends.
    static void DeleteInstance();

    // The controller if it exists, without creating it.
    static GuiController* GetExisting();

    void SetGui(Gui* gui) { this->gui = gui; }
    Gui* GetGui() const { return gui; }

    // Ends the program by closing the main window. skipConferenceQuestion: do not ask
    // about leaving a running conference; skipUnreachableQuestion: do not warn that the
    // user will no longer be reachable. False when the user declines a question; true when
    // quitting is under way afterwards, also for a call while it already is.
    bool QuitProgram(bool skipConferenceQuestion, bool skipUnreachableQuestion);

    bool IsQuitting() const { return quitting; }

private:
    GuiController() = default;

    Gui* gui = nullptr;
    bool quitting = false;
};
