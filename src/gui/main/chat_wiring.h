// InstallChat: puts the chat window family into the main window's "Chat" pane.
#pragma once

class Gui;
class InternalEventController;

// Creates the chat controller and its window in the chat pane; the controller goes with the
// window. Called once the window's controls exist, after the conference family.
void InstallChat(Gui* gui);
// The chat module's new history entries reach the chat window (and its pop-up) from now on;
// subscribing again to the same bridge changes nothing.
void SubscribeChatEvents(InternalEventController& bridge);
