// The conference family's commands of the main window.
#include "gui/conference_control/conference_commands.h"

#include <wx/app.h>

#include <any>
#include <functional>
#include <utility>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_log_dialog.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/invitee.h"
#include "gui/controls/main_commands.h"

namespace
{
constexpr char kFamily[] = "conference_control";

void RunAfter(std::function<void()> work)
{
    if (wxTheApp == nullptr)
    {
        work();
        return;
    }
    wxTheApp->CallAfter(std::move(work));
}

// The Invite command with the people a family chose (the address book's contacts): each is
// invited in order, at once (no window opens).
void InviteChosen(const std::any& argument)
{
    const auto* invitees = std::any_cast<Invitees>(&argument);
    if (invitees == nullptr)
    {
        DEBUG_ERROR("invite command: the argument is not a list of invitees");
        return;
    }
    ConferenceControl* control = ConferenceControl::GetInstance();
    for (const Invitee& invitee : *invitees)
    {
        if (invitee.sip)
        {
            control->InviteSipContact(invitee.address, invitee.contactId, invitee.name);
        }
        else
        {
            control->InviteAddress(invitee.address, invitee.name);
        }
    }
}
} // namespace

void RegisterConferenceCommands(CommandRegistry& registry)
{
    // Both may run a modal window: they run once the command's handler has returned (a press
    // through the accessibility bus would otherwise wait inside the bus's dispatch until the
    // window closes).
    registry.Register(MainCommand::Invite, kFamily,
                      [](wxWindow*)
                      { RunAfter([] { ConferenceControl::GetInstance()->ShowInviteDialog(); }); });
    registry.AcceptArgument(MainCommand::Invite, kFamily,
                            [](wxWindow*, const std::any& argument) { InviteChosen(argument); });
    registry.Register(MainCommand::LeaveConference, kFamily,
                      [](wxWindow*) { RunAfter([] { ConferenceControl::GetInstance()->LeaveAsked(); }); });
    registry.Register(
        MainCommand::History, kFamily,
        [](wxWindow* mainWindow)
        { ConferenceLogDialog::ShowLog(mainWindow, ConferenceControl::GetInstance()->GetLog()); });
    registry.SetEnabled(MainCommand::LeaveConference, ConferenceModel::GetInstance()->IsInConference());
}
