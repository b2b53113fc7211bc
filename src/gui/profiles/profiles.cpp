// RegisterProfileCommands: the profile management window and the Active profile entries.
#include "gui/profiles/profiles.h"

#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/profiles/manage_profile_dialog.h"

void RegisterProfileCommands(CommandRegistry& registry)
{
    // In kiosk mode profiles are neither made nor changed.
    if (kioskMode)
        return;
    registry.Register(MainCommand::ManageProfiles, "profiles",
                      [](wxWindow*) { ManageProfileDialog::ShowDialog(); });
    for (int index = 0; index < MainCommand::MaxProfileEntries; ++index)
    {
        registry.Register(MainCommand::FirstProfile + index, "profiles",
                          [index](wxWindow*)
                          {
                              GlobalConfig* config = GlobalConfig::GetInstance();
                              const Profile* profile = config->GetProfile(index);
                              if (profile == nullptr || profile->GetId() == config->GetActiveProfileId())
                                  return;
                              // Activated once the menu has returned: it may ask modally.
                              ManageProfileDialog* dialog = ManageProfileDialog::GetInstance();
                              dialog->CallAfter([dialog, index] { dialog->ActivateAt(index); });
                          });
    }
}
