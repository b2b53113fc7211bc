// VorlanApp: the application object that brings the client up and takes it down.
#pragma once

#include <wx/app.h>

#include <memory>

#include "base/event/event.h"

class AppInstanceChecker;
class ClientContext;
class Gui;
class ModuleStack;

// Start-up (OnInit) and shut-down (OnExit, destructor) of the client, all in the main
// thread. The client's long-lived objects live in the ClientContext; the modules, their wiring,
// the global tick and the staged stop in the ModuleStack. The members end in reverse order: the
// modules, then the context, then the instance check.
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

    std::unique_ptr<AppInstanceChecker> instanceChecker_;
    std::unique_ptr<ClientContext> context_;
    std::unique_ptr<ModuleStack> modules_;
    Gui* gui_ = nullptr;
    bool exitDone_ = false;
    bool instanceCheck_ = true;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(VorlanApp);
