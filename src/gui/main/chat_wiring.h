// InstallChat: puts the chat window family into the main window's "Chat" pane.
#pragma once

class Gui;

// Creates the chat controller and its window in the chat pane; the controller goes with the
// window. Called once the window's controls exist, after the conference family.
void InstallChat(Gui* gui);
