// InstallSettings: ties the options window's family to the main window.
#pragma once

// The main window follows the options window's notices from now on: the tray icon comes or
// goes with the applied tray setting, and the quick settings bar shows the invitation
// behaviour picked on the General page at once (it answers the next invitation), and the
// network state counts as not open while the network pages reopen the socket.
class wxWindow;

// Also hands the event bridge's socket, public-address and NAT results to the connection check,
// whose windows belong to the main window.
void InstallSettings(wxWindow* mainWindow);
