// Inviting address-book contacts through the main window's Invite command.
#include "gui/addressbook/contact_invite.h"

#include <algorithm>
#include <string>

#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/invitee.h"
#include "gui/controls/main_commands.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

// A local static is created on first use, so callers need no start-up order; until something is
// installed both functions are empty.
ContactInvite::Surroundings& Installed()
{
    static ContactInvite::Surroundings surroundings;
    return surroundings;
}

} // namespace

// Replaces both functions together: one left empty in the argument is no longer installed
// afterwards.
void SetBookSurroundings(ContactInvite::Surroundings surroundings)
{
    Installed() = std::move(surroundings);
}

bool IsInviteAvailable()
{
    const ContactInvite::Surroundings& around = Installed();
    // The test for an empty function comes first, because calling an empty std::function throws.
    return !around.inviteAvailable || around.inviteAvailable();
}

int NeededPlaces(int memberCount, bool inConference, int count)
{
    // With no members and no conference yet, inviting 3 contacts needs 0 + 3 + 1 = 4 places.
    return memberCount + count + (inConference ? 0 : 1);
}

bool InviteContacts(wxWindow* parent, AddressBookModel& model, const std::vector<int32_t>& ids)
{
    if (ids.empty())
        return false;
    ConferenceModel* conference = ConferenceModel::GetInstance();
    const int limit = std::min(conference->GetGroupLimit(), static_cast<int>(ConferenceModel::kMaxMembers));
    // Needing exactly the limit is allowed: with a limit of 4, three contacts outside a conference
    // pass and four get the warning.
    if (limit < NeededPlaces(conference->GetMemberCount(), conference->IsInConference(),
                             static_cast<int>(ids.size())))
    {
        std::string text = Translate("You cannot be in a conference with more than %d paricipants.");
        const size_t mark = text.find("%d");
        // A translation without the placeholder is shown unchanged.
        if (mark != std::string::npos)
            text.replace(mark, 2, std::to_string(limit));
        MessageBoxW box(parent, wxID_ANY, Translate("Warning"), text, MessageBoxW::IconInformation,
                        MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        if (conference->GetMemberCount() + 1 == ConferenceModel::kMaxMembers &&
            Installed().disallowInvitations)
            Installed().disallowInvitations();
        return false;
    }
    Invitees invitees;
    // Kept until the command has run, so a refused invitation leaves the quick-dial list
    // untouched.
    std::vector<int32_t> invited;
    for (int32_t id : ids)
    {
        const Contact* contact = model.GetContactById(id);
        // Contacts before the unknown id are still invited: for 5, 99, 7 with 99 unknown, only 5
        // is.
        if (contact == nullptr)
            break;
        // The invitation is listed and logged by the contact's display name.
        Invitee invitee;
        invitee.name = Config::GetInstance()->FormatDisplayName(contact->GetForename(), contact->GetSurname(),
                                                                contact->GetNickname(), -1);
        invitee.address = contact->GetAddress();
        invitee.contactId = id;
        invitee.sip = !contact->IsHostAddress();
        invitees.push_back(std::move(invitee));
        invited.push_back(id);
    }
    // The conference family invites them (a host contact by its address, a SIP contact by a call).
    if (invitees.empty() || !CommandRegistry::Get().RunWith(MainCommand::Invite, parent, invitees))
        return false;
    // The quick-dial list keeps the recently called contacts (saved with it).
    for (int32_t id : invited)
        model.AddToQuickDial(id);
    return true;
}
