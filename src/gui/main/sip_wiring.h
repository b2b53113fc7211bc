// InstallSip: ties the SIP account controller to the main window and the event bridge.
#pragma once

class Gui;
class InternalEventController;

// The status bar's contact-address field follows the account's registration from now on;
// the controller's flows show their waiting dialog and boxes on the screen, over the
// options window when no other parent is given.
void InstallSip(Gui* gui);
// The SIP module's registration results, the profile's shut-down and the socket's state reach
// the account controller from now on; subscribing again to the same bridge changes nothing.
void SubscribeSipEvents(InternalEventController& bridge);
// The status bar stops following (the main window goes).
void UninstallSip();
// A profile was started: the controller reads its account and registers it (once the
// network socket is open).
void StartSipProfile();
