// InstallConference: puts the conference window family into the main window.
#pragma once

class Gui;

// Fills the "Conference Control" pane with the conference view, routes the Invite and Leave
// commands to the family and lets it drive the status bar's conference field and the two
// commands' state. Called once the window's controls exist.
void InstallConference(Gui* gui);
// Lets the member rows follow the video windows (their permission, switch-off and window
// state); called once the video windows are installed.
void ConnectConferenceToVideo();
