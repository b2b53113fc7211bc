// The conference family's commands of the main window.
#include "gui/conference_control/conference_commands.h"

#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_log_dialog.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"

namespace
{
constexpr char kFamily[] = "conference_control";
} // namespace

void RegisterConferenceCommands(CommandRegistry& registry)
{
    registry.Register(MainCommand::Invite, kFamily,
                      [](wxWindow*) { ConferenceControl::GetInstance()->ShowInviteDialog(); });
    registry.Register(MainCommand::LeaveConference, kFamily,
                      [](wxWindow*) { ConferenceControl::GetInstance()->LeaveAsked(); });
    registry.Register(
        MainCommand::History, kFamily,
        [](wxWindow* mainWindow)
        { ConferenceLogDialog::ShowLog(mainWindow, ConferenceControl::GetInstance()->GetLog()); });
    registry.SetEnabled(MainCommand::LeaveConference, ConferenceModel::GetInstance()->IsInConference());
}
