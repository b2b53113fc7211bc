// The profiles family's commands: "Manage profiles..." and the "Active profile" entries.
#pragma once

class CommandRegistry;

void RegisterProfileCommands(CommandRegistry& registry);
