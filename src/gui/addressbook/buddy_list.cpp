// The Contacts tab's rows and the Quick Dial tab's typed address.
#include "gui/addressbook/buddy_list.h"

#include <algorithm>
#include <cctype>

#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact_list.h"

namespace
{

// Counted in bytes of the trimmed text, so blanks around an address do not use up the limit.
constexpr size_t kMaxTypedAddress = 256;

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // For an empty or all-blank text, substr would get npos as its start and throw
    // std::out_of_range.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool HasControlCharacters(const std::string& text)
{
    // The cast keeps UTF-8 bytes from 0x80 up out of the first test; as signed chars they would be
    // negative and count as below 0x20.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool IsHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

// The address as the book keeps it: a SIP address without "sip:", host[:port] as typed.
std::string BookAddress(const std::string& text, bool host)
{
    // The prefix goes only when the text is no host address: "sip:5060" reads as host "sip" with
    // port 5060 and must stay whole.
    if (!host && text.compare(0, 4, "sip:") == 0)
        return text.substr(4);
    return text;
}

} // namespace

const char* BuddyStateKey(BuddyState state)
{
    switch (state)
    {
    case BuddyState::Waiting:
        return "Waiting";
    case BuddyState::InConference:
        return "In conference";
    default:
        return "";
    }
}

int32_t BuddyListNameRule()
{
    Config* config = Config::GetInstance();
    const int32_t rule = config->GetGeneralMainwindowBuddyListFormat();
    return rule == -1 ? config->GetGeneralDisplayedNameIndex() : rule;
}

std::vector<BuddyRow> BuddyListRows(AddressBookModel& model, int32_t groupPosition, bool descending,
                                    const std::function<BuddyState(const Contact&)>& stateOf)
{
    const int32_t position = model.GetGroupByIndex(groupPosition) != nullptr ? groupPosition : 0;
    std::vector<BuddyRow> rows;
    const ContactsById contacts(model);
    for (const ContactRow& contactRow : ContactRowsOfGroup(model, position, std::string(), 2))
    {
        const Contact* contact = contacts.Find(contactRow.id);
        if (contact == nullptr)
            continue;
        BuddyRow row;
        row.id = contactRow.id;
        row.name = Config::GetInstance()->FormatDisplayName(contact->GetForename(), contact->GetSurname(),
                                                            contact->GetNickname(), BuddyListNameRule());
        row.address = contact->GetAddress();
        // Calling an empty std::function would throw, so without one the row keeps the state None.
        if (stateOf)
            row.state = stateOf(*contact);
        rows.push_back(row);
    }
    const int32_t code = descending ? 9 : 8;
    SortContactRows(model, rows, code);
    return rows;
}

bool IsQuickDialHostAddress(const std::string& text)
{
    const size_t colon = text.find(':');
    // Without a colon the count is npos and the whole text is the host.
    const std::string host = text.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter))
        return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = text.substr(colon + 1);
    // At most five digits reach std::stol, so it cannot overflow; "99999" still gets there and
    // fails the range below. A second colon falls into the port and fails the digit test.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
        return false;
    const long value = std::stol(port);
    return value >= 1 && value <= 65535;
}

bool IsQuickDialSipAddress(const std::string& text)
{
    const std::string address = text.compare(0, 4, "sip:") == 0 ? text.substr(4) : text;
    const size_t at = address.find('@');
    // Needs exactly one "@" with text on both sides: "@host", "user@" and "a@b@c" are all refused.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() ||
        address.find('@', at + 1) != std::string::npos)
        return false;
    if (address.find_first_of(" <>\"") != std::string::npos)
        return false;
    return IsQuickDialHostAddress(address.substr(at + 1));
}

QuickDialTarget PrepareQuickDial(AddressBookModel& model, const std::string& typed)
{
    QuickDialTarget target;
    const std::string text = Trim(typed);
    if (text.empty())
        return target;
    // Set ahead of the checks, so that each early return below reports Invalid, while blank input
    // has already left with Empty.
    target.result = QuickDialTarget::Invalid;
    if (text.size() > kMaxTypedAddress || HasControlCharacters(text))
        return target;
    // The two forms cannot both match, since a host address has no "@" and a SIP address must have
    // one.
    const bool host = IsQuickDialHostAddress(text);
    if (!host && !IsQuickDialSipAddress(text))
        return target;
    const std::string address = BookAddress(text, host);
    target.result = QuickDialTarget::Ok;
    for (int32_t index = 0; index < model.GetContactCount(); ++index)
    {
        const Contact* contact = model.GetContactByIndex(index);
        // Both the kind and the exact text must agree; with duplicates in the book, the first by
        // index is taken.
        if (contact != nullptr && contact->IsHostAddress() == host && contact->GetAddress() == address)
        {
            target.contactId = contact->GetId();
            return target;
        }
    }
    Contact contact;
    // The id is set before the contact is added, and the same id goes back to the caller as the
    // target.
    contact.SetId(model.NextContactId());
    contact.SetNickname(address);
    contact.SetAddress(address);
    contact.SetHostAddress(host);
    model.AddContact(contact);
    model.Save();
    target.contactId = contact.GetId();
    target.created = true;
    return target;
}
