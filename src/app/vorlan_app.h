// VorlanApp: the application object that brings the client up and takes it down.
#pragma once

#include <wx/app.h>

#include "base/event/event.h"

class AppInstanceChecker;
class Gui;
class ModuleStack;

// Start-up (OnInit) and shut-down (OnExit, destructor) of the client, all in the main
// thread. The modules, their wiring, the global tick and the staged stop live in the ModuleStack.
class VorlanApp : public wxApp, public EventSender
{
public:
    VorlanApp();
    ~VorlanApp() override;

    // The toolkit's set-up (the display connection); a failure is reported in the log.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnExit() override;

private:
    bool ParseCmdLine();
    void CreateModules();
    void ConnectModules();
    bool RunThreads();
    // False when a thread did not end within its stage.
    bool StopThreads();
    void OnQueryEndSession(wxCloseEvent& event);
    // SIGTERM and SIGINT: the same path as closing the main window.
    static void OnTerminationSignal(int signal);

    ModuleStack* modules_ = nullptr;
    Gui* gui_ = nullptr;
    bool exitDone_ = false;
    bool instanceCheck_ = true;
    AppInstanceChecker* instanceChecker_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(VorlanApp);
