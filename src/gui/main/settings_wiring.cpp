// InstallSettings: the options window's notices reach the tray icon and the quick settings bar.
#include "gui/main/settings_wiring.h"

#include "base/subject/aspects.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/settings/network_check_controller.h"
#include "gui/settings/settings.h"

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
            if (InternalEventController* bridge = InternalEventController::GetExisting())
                bridge->SetNetworkState(value);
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

// The bridge's network results, for the connection check and its windows.
class NetworkResults : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        NetworkCheckController* check = NetworkCheckController::GetExisting();
        InternalEventController* bridge = InternalEventController::GetExisting();
        if (check == nullptr || bridge == nullptr)
            return;
        if (aspect == Aspect::SocketResult)
        {
            check->NetworkSocketResult(value);
        }
        else if (aspect == Aspect::PublicAddress)
        {
            check->IcePublicIp(bridge->HasPublicAddress(), bridge->IsAddressSearchEnded(),
                               bridge->HasNoStunServer(), bridge->GetLocalAddress());
        }
        else if (aspect == Aspect::NatType)
        {
            check->StunTestResult(value, bridge->GetNatDescription());
        }
    }
    void UpdateText(int32_t aspect, std::string text) override
    {
        // The description again in a new language.
        if (aspect == Aspect::NatDescription)
        {
            if (NetworkCheckController* check = NetworkCheckController::GetExisting())
                check->SetNatDescription(text);
        }
    }
};

} // namespace

void InstallSettings(wxWindow* mainWindow)
{
    static SettingsNotices notices;
    static ScopedAttachment attachment;
    attachment.Attach(Settings::GetNotices(), notices);
    NetworkCheckController::GetInstance()->SetParentWindow(mainWindow);
    static NetworkResults results;
    static ScopedAttachment bridge;
    bridge.Attach(*InternalEventController::GetInstance(), results);
}
