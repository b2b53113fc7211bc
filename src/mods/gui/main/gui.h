// Gui: the main window of the client.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <string>

#include "mods/gui/subject/observer.h"

// Built hidden by the application object; InitControls is its second construction step.
// It is shown once the modules have started (aspect 72 of the InternalEventController) and
// config.ini and the start-up profile are loaded. Closing it quits the program.
class Gui : public wxFrame, public Observer
{
public:
    Gui(const std::string& titleKey, const wxPoint& position, const wxSize& size);
    ~Gui() override;

    // Panes and status bar; attaches to the InternalEventController.
    void InitControls();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnModulesStarted();
    void OnProfileSwitched();

    wxAuiManager paneManager;
    bool controlsReady = false;
    bool configAttached = false;
};
