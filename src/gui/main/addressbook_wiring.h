// InstallAddressBook: puts the address book's panels into the main window's tools pane.
#pragma once

class Gui;

// Fills the "Contacts" tab with the buddy list and the "Quick Dial" tab with the quick-dial
// panel, and tells the address book whether Invite may be offered (the socket is open and the
// conference is not full). Called once the window's controls exist.
void InstallAddressBook(Gui* gui);
