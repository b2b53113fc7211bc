// The conference family's commands of the main window: invite and leave.
#pragma once

class CommandRegistry;

// Registers MainCommand::Invite (the invitation dialog) and MainCommand::LeaveConference
// (leaving; enabled only while in a conference).
void RegisterConferenceCommands(CommandRegistry& registry);
