// InstallSettings: the options window's notices reach the tray icon and the quick settings bar.
#include "gui/main/settings_wiring.h"

#include <string>
#include <vector>

#include "base/subject/aspects.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/network_state_model.h"
#include "gui/settings/network_check_controller.h"
#include "gui/settings/settings.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"

namespace
{

class SettingsNotices : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        GuiController* controller = GuiController::GetExisting();
        if (controller == nullptr)
            return;
        if (aspect == Aspect::NetworkSocketState)
        {
            // The network pages reopen the socket: it counts as closed until the module reports.
            NetworkStateModel::GetInstance()->SetNetworkState(value);
            return;
        }
        if (aspect == Aspect::TrayIconSetting)
        {
            controller->ShowTrayIcon(value != 0);
            return;
        }
        if (aspect != Aspect::InvitationBehaviorSet)
            return;
        if (Gui* gui = controller->GetGui())
        {
            if (QuickConfigurationToolBar* bar = gui->GetQuickConfigurationToolBar())
                bar->ShowInvitationBehavior(value);
        }
    }
};

// The NAT description again in a new language, for the connection check's windows.
class NatDescriptionText : public Observer
{
public:
    void UpdateText(int32_t aspect, std::string text) override
    {
        if (aspect != Aspect::NatDescription)
            return;
        if (NetworkCheckController* check = NetworkCheckController::GetExisting())
            check->SetNatDescription(text);
    }
};

// The connection check waits for every result of the socket's opening, the address search and
// the NAT test, also one equal to the last; the NAT test's description comes from the network
// state, which has taken the result already.
void SubscribeNetworkCheck(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(bridge.Subscribe<NetworkSocketResultEvent>(
        EventId::NetworkSocketResult,
        [](const NetworkSocketResultEvent& result)
        {
            if (NetworkCheckController* check = NetworkCheckController::GetExisting())
                check->NetworkSocketResult(result.result);
        }));
    held.push_back(bridge.Subscribe<IcePublicIpEvent>(
        EventId::IcePublicIp,
        [](const IcePublicIpEvent& found)
        {
            if (NetworkCheckController* check = NetworkCheckController::GetExisting())
                check->IcePublicIp(found.publicFound, found.searchEnded, found.noServer, found.localAddress);
        }));
    held.push_back(bridge.Subscribe<StunTestResultEvent>(
        EventId::StunTestResult,
        [](const StunTestResultEvent& result)
        {
            NetworkCheckController* check = NetworkCheckController::GetExisting();
            if (check == nullptr)
                return;
            check->StunTestResult(result.natType, NetworkStateModel::GetInstance()->GetNatDescription());
        }));
}

} // namespace

void InstallSettings(wxWindow* mainWindow)
{
    static SettingsNotices notices;
    static ScopedAttachment attachment;
    attachment.Attach(Settings::GetNotices(), notices);
    NetworkCheckController::GetInstance()->SetParentWindow(mainWindow);
    SubscribeNetworkCheck(*InternalEventController::GetInstance());
    static NatDescriptionText natText;
    static ScopedAttachment network;
    network.Attach(*NetworkStateModel::GetInstance(), natText);
}
