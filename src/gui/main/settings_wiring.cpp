// InstallSettings: the options window's notices reach the tray icon and the quick settings bar.
#include "gui/main/settings_wiring.h"

#include "base/subject/aspects.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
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

} // namespace

void InstallSettings()
{
    static SettingsNotices notices;
    static ScopedAttachment attachment;
    attachment.Attach(Settings::GetNotices(), notices);
}
