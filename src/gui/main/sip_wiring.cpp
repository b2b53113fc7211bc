// InstallSip: the SIP account controller's ties to the status bar, the options window and the screen.
#include "gui/main/sip_wiring.h"

#include <memory>
#include <vector>

#include "config/config_events.h"
#include "gui/main/gui.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/status_bar.h"
#include "gui/settings/config_dialog.h"
#include "gui/settings/settings.h"
#include "gui/sip/sip_controller.h"
#include "gui/sip/sip_flow_dialogs.h"
#include "mods/network/network_events.h"
#include "mods/sip/sip_events.h"

namespace
{

// The status bar's contact-address field as a view of the account: "... logged in" once
// registered, "... erroneous" after a failure, "No contact address" when unregistered.
class StatusBarSipView : public SipView
{
public:
    explicit StatusBarSipView(Gui* gui) : gui_(gui) { AttachToController(); }
    ~StatusBarSipView() override { DetachFromController(); }

    void SetRegistrationState(int32_t state) override { Show(state); }
    void SetRegistrationResult(int32_t state) override
    {
        // An unregistered account (7) with activation on is only between two registrations.
        Show(state);
    }

private:
    void Show(int32_t state)
    {
        StatusBar* bar = gui_->GetMainStatusBar();
        if (bar == nullptr)
            return;
        SipController* controller = SipController::GetInstance();
        int shown = 0;
        if (state == SipAccountState::kRegistered)
        {
            shown = StatusBar::kContactLoggedIn;
        }
        else if (state == SipAccountState::kFailed)
        {
            shown = StatusBar::kContactFailed;
        }
        else if (state == SipAccountState::kUnregistered || controller->GetActivated() < 1)
        {
            shown = StatusBar::kContactNone;
        }
        bar->SetContactAddress(shown, controller->GetContactAddress());
    }

    Gui* gui_;
};

std::unique_ptr<StatusBarSipView>& StatusView()
{
    static std::unique_ptr<StatusBarSipView> view;
    return view;
}

} // namespace

void SubscribeSipEvents(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(bridge.Subscribe<SipRegisterResponseEvent>(
        EventId::SipRegisterResponse, [](const SipRegisterResponseEvent& response)
        { SipController::GetInstance()->SipRegisterResponseEvent(response.result); }));
    held.push_back(bridge.Subscribe<ProfileShutdownEvent>(EventId::ProfileShutdown,
                                                          [](const ProfileShutdownEvent&)
                                                          {
                                                              if (SipController* controller =
                                                                      SipController::GetExisting())
                                                                  controller->ProfileShutdownEvent(false);
                                                          }));
    // Registrations wait for the socket.
    held.push_back(bridge.Subscribe<NetworkSocketResultEvent>(
        EventId::NetworkSocketResult, [](const NetworkSocketResultEvent& result)
        { SipController::GetInstance()->SetSocketOpen(result.result == 0); }));
}

void InstallSip(Gui* gui)
{
    SubscribeSipEvents(*InternalEventController::GetInstance());
    SipController* controller = SipController::GetInstance();
    if (controller->GetFlowUi() == nullptr)
        controller->SetFlowUi(std::make_unique<SipFlowDialogs>());
    controller->SetDefaultParent(
        []() -> wxWindow*
        {
            Settings* settings = Settings::GetExisting();
            return settings != nullptr ? static_cast<wxWindow*>(settings->GetDialog()) : nullptr;
        });
    StatusView() = std::make_unique<StatusBarSipView>(gui);
}

void UninstallSip()
{
    StatusView().reset();
}

void StartSipProfile()
{
    SipController::GetInstance()->LoadConfig(false);
}
