// WindowFamilies: the GUI's window families, each with the function that registers its commands.
#pragma once

#include <vector>

class CommandRegistry;

// One row per family: a new family (its folder src/gui/<name>) adds its row in
// window_families.cpp, naming the registration function of its public header; the main
// window's menus, tool bars and command dispatch need no edit.
struct WindowFamily
{
    const char* name;
    void (*registerCommands)(CommandRegistry& registry);
};

const std::vector<WindowFamily>& GetWindowFamilies();
// Every family registers its commands (the main window first); registering again replaces.
void RegisterWindowFamilies(CommandRegistry& registry);

// The main window's own commands: its panes and tabs, resetting the settings, the quick settings
// bar's tools, and (through the GUI controller) quit, hide, show and the language menu.
void RegisterMainWindowCommands(CommandRegistry& registry);
