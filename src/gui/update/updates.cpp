// The update family: the controller, the start-up check, the success box and the menu entry.
#include "gui/update/updates.h"

#include <memory>

#include "config/config.h"
#include "config/start_flags.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/update/update_success_dialog.h"

namespace
{
// Holds the single update controller and decides when it may check. Install has to come first;
// until then, and after DeleteController, the start-up path and the menu command find null and do
// nothing. Kiosk mode blocks the start-up check by condition and the menu by disabling its entry.
constexpr char kFamily[] = "update";
std::unique_ptr<UpdateController> controller;
} // namespace

namespace Updates
{
void Install(UpdateController::Surroundings surroundings)
{
    // A second call would build the new controller first and then destroy the old one.
    controller = std::make_unique<UpdateController>(std::move(surroundings));
}

UpdateController* GetController()
{
    return controller.get();
}

void DeleteController()
{
    controller.reset();
}

bool IsCheckAllowed()
{
    return !kioskMode;
}

bool IsStartupCheckWanted()
{
    Config* config = Config::GetInstance();
    return IsCheckAllowed() && !noUpdateCheck && config->GetGeneralCheckForUpdates() &&
           !config->GetWizardStarted();
}

void OnProgramReady(wxWindow* mainWindow)
{
    if (justUpdated)
    {
        // No pointer is kept: the box destroys itself when it is closed.
        auto* success = new UpdateSuccessDialog(
            mainWindow, Config::GetInstance()->GetProductVersion().GetVersionString());
        success->CentreOnScreen();
        success->Show();
    }
    if (controller && IsStartupCheckWanted())
        controller->CheckForUpdate(false, false, true, false);
}
} // namespace Updates

void RegisterUpdateCommands(CommandRegistry& registry)
{
    registry.Register(MainCommand::CheckForUpdates, kFamily,
                      [](wxWindow*)
                      {
                          // Looked up at each click, so the registered command may outlive the
                          // controller.
                          if (UpdateController* update = Updates::GetController())
                              update->CheckForUpdate(true, true, true, true);
                      });
    // Read once, at registration: a later change of the kiosk flag does not reach the entry.
    registry.SetEnabled(MainCommand::CheckForUpdates, Updates::IsCheckAllowed());
}
