// InstallSip: ties the SIP account controller to the main window and the event bridge.
#pragma once

class Gui;

// The status bar's contact-address field follows the account's registration from now on;
// the controller's flows show their waiting dialog and boxes on the screen, over the
// options window when no other parent is given.
void InstallSip(Gui* gui);
// The status bar stops following (the main window goes).
void UninstallSip();
// A profile was started: the controller reads its account and registers it (once the
// network socket is open).
void StartSipProfile();
