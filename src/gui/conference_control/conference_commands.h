// The conference family's commands of the main window: invite, leave and the conference log.
#pragma once

class CommandRegistry;

// Registers MainCommand::Invite (the invitation dialog; with Invitees: inviting them) and
// MainCommand::LeaveConference (leaving; enabled only while in a conference) and MainCommand::History (the
// conference log window).
void RegisterConferenceCommands(CommandRegistry& registry);
