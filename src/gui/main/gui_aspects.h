// Notification numbers (aspects) that the GUI's subjects send to their observers.
#pragma once

#include <cstdint>

namespace GuiAspect
{
// Every module thread has reported its start (InternalEventController).
constexpr int32_t ModulesStarted = 72;
// The translated description of the NAT test's result (InternalEventController, text); sent
// after every NAT test and again, in the new language, after a language switch.
constexpr int32_t NatDescription = 140;
// The state of the network socket changed: value 1 not open (also: no local address), 2 open
// (InternalEventController::GetNetworkState).
constexpr int32_t NetworkSocketState = 145;
// A module thread could not start; the text says which and why (InternalEventController).
constexpr int32_t ModuleStartFailed = 32;
// The splash window closed (SplashDialog).
constexpr int32_t SplashClosed = 73;
// The chat was read (GuiController, value 0): the status bar ends its unread-chat indication.
constexpr int32_t ChatRead = 146;

// The NAT test's result as its number (InternalEventController, value: the type, 0..8 or
// another number for an unclassified result; GetNatType, GetNatPortPreserved). Sent right
// before NatDescription. Observers tell the kinds apart by this number, never by the text.
constexpr int32_t NatType = 202;
// The own public and local address changed (InternalEventController, value: the public port;
// GetPublicAddress, GetLocalAddress, HasPublicAddress).
constexpr int32_t PublicAddress = 201;
// No local network address could be found (InternalEventController, value 0); the network
// state is 1 from then on, until the socket opens again.
constexpr int32_t NoLocalAddress = 203;

// The program was hidden in the tray (value 1) or shown again (value 0) (GuiController;
// IsApplicationHidden).
constexpr int32_t ApplicationHidden = 209;
// The tray icon was created (value 1) or removed (value 0) (GuiController; HasTrayIcon): the
// main window enables its "Hide &application" entry accordingly.
constexpr int32_t TrayIconShown = 210;
// A modal dialog of the program opened or ended (GuiController; value: the number of modal
// dialogs open now, 0 when the last one ended).
constexpr int32_t ModalDialogOpen = 211;

// What else the main window's status bar follows.
// Conference state: value 0 not in conference, 1 connecting to the members, 2 in conference.
constexpr int32_t ConferenceState = 204;
// Registration state of the contact address: 4 logged in, 6 failed, 7 no account configured.
constexpr int32_t ContactAddressState = 205;
// A member joined or left the conference; the text is the member's display name.
constexpr int32_t MemberJoined = 206;
constexpr int32_t MemberLeft = 207;
} // namespace GuiAspect
