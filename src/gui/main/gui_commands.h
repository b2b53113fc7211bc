// Command ids of the main window's menus, tool bars and tray menu that the GUI controller handles.
#pragma once

namespace GuiCommand
{
// The ids with a fixed shortcut (the controller's accelerator table on the main window).
constexpr int Invite = 100;            // Ctrl+I
constexpr int Quit = 104;              // Ctrl+Q
constexpr int Chat = 118;              // Ctrl+T
constexpr int Manual = 119;            // F1
constexpr int ArrangeVideoAgain = 147; // Ctrl+Y
constexpr int RaiseAllVideo = 148;     // Ctrl+L

// Hides the program in the tray (the conference menu's "Hide &application", the tray menu's
// "Hide Program").
constexpr int HideApplication = 103;
// Shows the program again from the tray (the tray menu's "Show Program").
constexpr int ShowApplication = 125;
// The language menu: LanguageFirst + the language's index.
constexpr int LanguageFirst = 2000;
} // namespace GuiCommand
