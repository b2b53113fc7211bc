// Inviting address-book contacts: the group-size check, the invitation (the main window's Invite
// command with the contacts as its invitees) and the quick-dial entry; what the main window tells
// the address book about the network.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class wxWindow;
class AddressBookModel;

// What the address book's windows learn of the main window: whether Invite may be offered (the
// socket is open and the conference is not full) and the request to switch invitations off.
// Installed by the main window; without it Invite is offered and nothing is switched off.
namespace ContactInvite
{
struct Surroundings
{
    std::function<bool()> inviteAvailable;
    std::function<void()> disallowInvitations;
};
} // namespace ContactInvite
void SetBookSurroundings(ContactInvite::Surroundings surroundings);
bool IsInviteAvailable();

// The places a conference needs for `count` more invitees: the members, the invitees and the
// own client when it is not in a conference yet.
int NeededPlaces(int memberCount, bool inConference, int count);

// Invites the contacts with the ids in order (stopping at the first id without a contact) when
// the group has room for them, else shows the warning with the group limit; each invited
// contact goes first on the quick-dial list. False when nobody was invited (also while the
// Invite command is not available).
bool InviteContacts(wxWindow* parent, AddressBookModel& model, const std::vector<int32_t>& ids);
