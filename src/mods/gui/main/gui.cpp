// Gui: the main window: construction, start after the modules, closing.
#include "mods/gui/main/gui.h"

#include <wx/panel.h>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "mods/gui/main/dialog.h"
#include "mods/gui/main/gui_aspects.h"
#include "mods/gui/main/gui_controller.h"
#include "mods/gui/main/internal_event_controller.h"
#include "mods/gui/main/language/language.h"
#include "mods/network/network_events.h"

namespace
{
const char kProductName[] = "VORLAN";
}

Gui::Gui(const std::string& titleKey, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY,
              ToWx(titleKey.empty() ? kProductName : Language::GetInstance()->Translate(titleKey)), position,
              size, wxDEFAULT_FRAME_STYLE, "frame")
{
    GuiController::GetInstance()->SetGui(this);
    Bind(wxEVT_CLOSE_WINDOW, &Gui::OnClose, this);
}

Gui::~Gui()
{
    if (controlsReady)
    {
        if (InternalEventController* events = InternalEventController::GetExisting())
            events->Detach(this);
        paneManager.UnInit();
    }
    if (configAttached)
        GlobalConfig::GetInstance()->Detach(this);
    GuiController* controller = GuiController::GetExisting();
    if (controller && controller->GetGui() == this)
        controller->SetGui(nullptr);
}

void Gui::InitControls()
{
    if (controlsReady)
        return;
    controlsReady = true;
    paneManager.SetManagedWindow(this);
    // The conference view takes the centre; the other panes dock around it.
    auto* centre =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "conference");
    centre->SetBackgroundColour(wxColour(255, 255, 255));
    paneManager.AddPane(centre, wxAuiPaneInfo().Name("conference").CenterPane());
    paneManager.Update();
    CreateStatusBar(1);
    InternalEventController::GetInstance()->Attach(this);
}

void Gui::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect == GuiAspect::ModulesStarted)
        OnModulesStarted();
    if (aspect == GlobalConfig::AspectProfileSwitched)
        OnProfileSwitched();
}

void Gui::OnProfileSwitched()
{
    // A profile whose first-run wizard is pending leaves the socket closed for the wizard to
    // open. This client has no wizard yet, so the socket is opened on the profile's port
    // (or the command line's) right away.
    Config* config = Config::GetInstance();
    const int32_t wizardPage = config->GetWizardPageIndex();
    if (!(config->GetWizardStarted() && (wizardPage == 0 || wizardPage == 1)))
        return;
    EventDistributor::GetInstance()->Dispatch(
        RefPtr<Event>(OpenNetworkSocketEvent::ForPort(config->GetNetworkDefaultPort())));
}

void Gui::OnModulesStarted()
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsQuitting())
        return;
    GlobalConfig::GetInstance()->Attach(this);
    configAttached = true;
    if (!GlobalConfig::GetInstance()->Load())
    {
        DEBUG_ERROR("no profile could be loaded");
        controller->QuitProgram(true, true);
        return;
    }
    Show();
    Raise();
}

void Gui::OnClose(wxCloseEvent& event)
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->QuitProgram(true, true))
        return; // the window is being destroyed
    if (event.CanVeto())
    {
        event.Veto();
        return;
    }
    Destroy();
}
