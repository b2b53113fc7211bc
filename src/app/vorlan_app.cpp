// VorlanApp: the start-up sequence, the staged shut-down and the end of the process.
#include "app/vorlan_app.h"

#include <unistd.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/account_service_config.h"
#include "app/app_instance_checker.h"
#include "app/client_context.h"
#include "app/command_line.h"
#include "app/modules/module_stack.h"
#include "app/system_settings.h"
#include "app/test_hooks.h"
#include "app/update_hand_over.h"
#include "app/update_setup.h"
#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "base/thread/thread.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/controls/resources.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/modal_loops.h"
#include "gui/main/gui.h"
#include "gui/main/gui_config_ui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/splash_dialog.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"
#include "mods/audio/server/audio_device_list.h"

namespace
{

// Wide enough for the whole tool bar and the status bar's fields.
const wxSize kMainWindowSize(820, 560);
// What the configuration asks of the GUI (messages, texts, language).
GuiConfigUi configUi;
// The main thread runs below normal priority once the other threads run.
constexpr int kMainThreadPriority = 30;
// The exit code of a process whose module threads did not all end (-1).
constexpr int kForcedExitCode = 255;

} // namespace

wxBEGIN_EVENT_TABLE(VorlanApp, wxApp) EVT_QUERY_END_SESSION(VorlanApp::OnQueryEndSession) wxEND_EVENT_TABLE()

    VorlanApp::VorlanApp()
{
    // The client draws nothing with OpenGL: GTK is kept from probing GL at start-up, which
    // loads a software renderer (tens of megabytes) on displays without GL drivers. A value
    // the user set stays.
    setenv("GDK_GL", "disable", 0);
    AudioDeviceList::KeepSoundServersFromStarting();
    // The program reports through its own log only.
    wxLog::EnableLogging(false);
    Debug::SetDataDirectory(DataDirectory());
}

VorlanApp::~VorlanApp()
{
    RemoveUpdates(); // its transfers end while the HTTP module runs
    // Then the members: the modules (the tick first, then top down: audio ... network, the HTTP
    // connection manager), the context (the windows are gone: the conference family and its
    // models before the bridge, the settings and the language last), the instance check.
}

bool VorlanApp::Initialize(int& argc, wxChar** argv)
{
    // "--help" prints the usage and ends the program successfully, with or without a display.
    if (const std::string usage = HelpRequested(argc, argv); !usage.empty())
    {
        std::fputs(usage.c_str(), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    if (wxApp::Initialize(argc, argv))
        return true;
    const char* display = std::getenv("DISPLAY");
    // Nothing can be shown without a display: the person who started the program reads why
    // on the standard error stream as well as in the log.
    Debug::SetEchoToStandardError("vorlan");
    DEBUG_ERROR("cannot open the display %s",
                display ? LogSafeText(display).c_str() : "(DISPLAY is not set)");
    Debug::SetEchoToStandardError(std::string());
    return false;
}

bool VorlanApp::OnInit()
{
    context_ = std::make_unique<ClientContext>();
    Language::GetInstance()->SetLanguage(Language::GetDefaultLanguageIndex());
    GlobalConfig::SetUi(&configUi);

    wxXmlResource::Get()->InitAllHandlers();
    wxImage::AddHandler(new wxGIFHandler);
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    InitXmlResource();

    Debug::RegisterThreadName(std::this_thread::get_id(), "main");

    const SystemSettings system;
    if (system.IsKioskMode())
    {
        kioskMode = true;
        noUpdateCheck = true;
    }

    if (!ParseCmdLine())
        return false;
    // Made before the modules report, so that the log's header names the configured port.
    context_->MakeClient();

    gui_ = new Gui("", wxDefaultPosition, kMainWindowSize);
    SetTopWindow(gui_);

    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(FromWx(argv[i]));
    if (HandleUpdateHandOver(arguments))
        return false;

    // Made in every case, so that this instance is seen by later starts.
    instanceChecker_ = std::make_unique<AppInstanceChecker>();
    if (instanceCheck_ && instanceChecker_->WarnIfAnotherInstance())
        return false;

    auto* splash = new SplashDialog(nullptr, wxID_ANY, "Splash");
    splash->Attach(gui_);
    splash->Start();
    splash->wxDialog::Update();
    splash->Refresh(true);

    // The account service is the administrator's setting, never built in.
    SipController::GetInstance()->SetAccountService(InternalEventController::GetInstance(),
                                                    AccountServiceFromSystemSettings(system));
    gui_->InitControls();
    gui_->CentreOnScreen(wxBOTH);

    SetSignalHandler(SIGTERM, &VorlanApp::OnTerminationSignal);
    SetSignalHandler(SIGINT, &VorlanApp::OnTerminationSignal);

    InstallTestHooks();
    InstallUpdates();
    CreateModules();
    ConnectModules();
    if (!RunThreads())
    {
        // Threads that did start are stopped before the process ends.
        if (!StopThreads())
            _exit(kForcedExitCode);
        return false;
    }
    // Threads inherit their priority from the thread that creates them, so the main thread is
    // lowered only once the others run. Where it runs is left to the scheduler: it may use every
    // processor the process may, so that a busy processor never holds the window up.
    Thread::SetCurrentThreadPriority(kMainThreadPriority);
    return true;
}

int VorlanApp::OnExit()
{
    if (exitDone_)
        return 1;
    RemoveUpdates();
    if (context_)
        context_->EndFrontEnd();
    if (!StopThreads())
    {
        DEBUG_ERROR("module threads did not end; exiting without saving");
        _exit(kForcedExitCode);
    }
    if (!kioskMode)
        GlobalConfig::GetInstance()->SetClosing(true);
    return wxApp::OnExit();
}

bool VorlanApp::ParseCmdLine()
{
    return ::ParseCmdLine(argc, argv, &instanceCheck_);
}

void VorlanApp::CreateModules()
{
    modules_ = std::make_unique<ModuleStack>();
    modules_->CreateModules();
    InternalEventController::GetInstance()->SetExpectedModuleCount(modules_->ModuleCount());
}

void VorlanApp::ConnectModules()
{
    modules_->ConnectModules();
}

bool VorlanApp::RunThreads()
{
    return modules_->RunThreads();
}

bool VorlanApp::StopThreads()
{
    if (!modules_)
        return true;
    // From the last stage on a new instance may start.
    return modules_->StopThreads([this] { instanceChecker_.reset(); });
}

void VorlanApp::OnQueryEndSession(wxCloseEvent& event)
{
    GuiController* controller = GuiController::GetExisting();
    if (controller == nullptr || controller->IsQuitting())
        return;
    if (controller->QuitProgram(true, true))
    {
        OnExit();
        exitDone_ = true;
        return;
    }
    if (event.CanVeto())
        event.Veto();
}

void VorlanApp::OnTerminationSignal(int signal)
{
    DEBUG_INFO("signal %d: quitting", signal);
    GuiController* controller = GuiController::GetExisting();
    if (controller != nullptr && controller->GetGui())
    {
        controller->QuitProgram(true, true);
    }
    else
    {
        // No main window (yet): the modal loops end all the same before the main loop does.
        ModalLoops::Get().EndAll(
            []
            {
                if (wxTheApp)
                    wxTheApp->ExitMainLoop();
            });
    }
}
