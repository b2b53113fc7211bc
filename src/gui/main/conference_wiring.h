// InstallConference: puts the conference window family into the main window.
#pragma once

class Gui;
class InternalEventController;

// Fills the "Conference Control" pane with the conference view, routes the Invite and Leave
// commands to the family and lets it drive the status bar's conference field and the two
// commands' state. Called once the window's controls exist.
void InstallConference(Gui* gui);
// The group's join, leave and invitation events, the SIP call answers, the shared lists' events,
// the members' capabilities and the tick reach the conference family from now on (with the
// file transfers and video windows where one event concerns them too, in that order);
// subscribing again to the same bridge changes nothing.
void SubscribeConferenceEvents(InternalEventController& bridge);
// Whether further invitations may be sent; a change enables or disables the Invite command.
void SetConferenceInvitationAllowed(bool allowed);
bool IsConferenceInvitationAllowed();
// The own member's capabilities changed (the video module has started): his row and whoever
// follows the capabilities (aspect 144 on the bridge) learn of it, during a conference.
void ConferenceOwnCapabilitiesChanged();
// Lets the member rows follow the video windows (their permission, switch-off and window
// state); called once the video windows are installed.
void ConnectConferenceToVideo();
