// The main window's contact lists without a display: the Contacts tab's rows (a group's
// contacts by display name with their conference state) and the Quick Dial tab's typed address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AddressBookModel;
class Contact;

// What a contact is doing in the running conference, as the Contacts tab shows it.
enum class BuddyState
{
    None,
    Waiting,      // invited, no answer yet
    InConference, // a member of the running conference
};

// The English key of a state's text (empty for None).
const char* BuddyStateKey(BuddyState state);

struct BuddyRow
{
    int32_t id = 0;
    std::string name; // the display name by the tab's rule
    std::string address;
    BuddyState state = BuddyState::None;
};

// The display-name rule the tab uses: "gui/general/mainwindow/buddy_list_format", or the
// profile's general rule when that is -1.
int32_t BuddyListNameRule();

// The rows of the group at a position, sorted by display name (code 8, 9 when descending),
// case ignored. stateOf (may be empty) tells each contact's state. A group position past the
// groups gives the rows of All.
std::vector<BuddyRow> BuddyListRows(AddressBookModel& model, int32_t groupPosition, bool descending,
                                    const std::function<BuddyState(const Contact&)>& stateOf);

// The typed address of the Quick Dial tab, made ready for an invitation.
struct QuickDialTarget
{
    enum Result
    {
        Ok,
        Empty,   // nothing typed
        Invalid, // not a host[:port] nor a SIP address
    };
    Result result = Empty;
    int32_t contactId = 0; // the contact that stands for the address
    bool created = false;  // the contact was made for it (and the book saved)
};

// Trims the text and reads it as a host address (host or IPv4 with an optional ":port" of
// 1..65535) or a SIP address ("sip:" optional, user@domain). A contact of the book with the same
// address is taken; otherwise a contact named by the address is added and the book saved. The
// address is outside input: control characters make it invalid, and it is capped at 256
// characters.
QuickDialTarget PrepareQuickDial(AddressBookModel& model, const std::string& typed);

// Whether a text is a host address the Quick Dial tab takes (see above).
bool IsQuickDialHostAddress(const std::string& text);
bool IsQuickDialSipAddress(const std::string& text);
