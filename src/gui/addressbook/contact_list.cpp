// The contacts list's rows, order and search; the column-click rule; the contact editor.
#include "gui/addressbook/contact_list.h"

#include <algorithm>

#include <wx/string.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"

namespace
{

// Removes blanks at both ends, for names and search texts, where leading blanks would matter too.
std::string TrimBoth(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to start from, and substr would throw for npos.
    if (first == std::string::npos)
        return std::string();
    // For "  Anna " the first character is at 2 and the last at 5, so 5 - 2 + 1 = 4 characters are
    // kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Leaves leading blanks in place; the editor uses it for the fields other than the names and the
// address.
std::string TrimEnd(const std::string& text)
{
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Lowers the decoded characters, not the UTF-8 bytes, so letters outside ASCII are covered as
// well. Text that is not valid UTF-8 decodes to an empty string: such a key sorts like an empty
// one and matches no search.
std::wstring LowerKey(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size()).Lower().ToStdWstring();
}

// Codes come in pairs, the even one ascending and the odd one descending. Both give the same key
// here; the callers apply the direction from code % 2.
std::string SortKey(const Contact& contact, int32_t code)
{
    switch (code)
    {
    case 4:
    case 5:
        return contact.GetForename();
    case 6:
    case 7:
        return contact.GetAddress();
    case 8:
    case 9:
    {
        Config* config = Config::GetInstance();
        int rule = config->GetGeneralMainwindowBuddyListFormat();
        // A value of -1 means the list has no format of its own and follows the general
        // display-name setting.
        if (rule == -1)
            rule = config->GetGeneralDisplayedNameIndex();
        return config->FormatDisplayName(TrimEnd(contact.GetForename()), TrimEnd(contact.GetSurname()),
                                         TrimEnd(contact.GetNickname()), rule);
    }
    default:
        return contact.GetSurname();
    }
}

// Compares exactly, so both texts must have gone through LowerKey. An empty search would be found
// in every key, which is why the caller tests for it first.
bool Holds(const std::wstring& key, const std::wstring& search)
{
    return key.find(search) != std::wstring::npos;
}

} // namespace

// Column 1 gives 4 or 5, column 2 gives 6 or 7, and any other column 2 or 3. Column 1 descending,
// for example, is 4 + 1 = 5, which SortKey reads as the forename.
int32_t ContactSortCode(int32_t column, bool descending)
{
    const int32_t base = column == 1 ? 4 : column == 2 ? 6 : 2;
    return base + (descending ? 1 : 0);
}

// Returns -1, 0 or 1. It looks up both contacts and builds both keys on each call; for whole lists
// ContactOrder builds each key once.
int CompareContacts(AddressBookModel& model, int32_t firstId, int32_t secondId, int32_t code)
{
    Contact* first = model.GetContactById(firstId);
    Contact* second = model.GetContactById(secondId);
    // Decided before the direction is applied, so a missing contact comes first in descending
    // order too.
    if (first == nullptr)
        return -1;
    if (second == nullptr)
        return 1;
    const int order = LowerKey(SortKey(*first, code)).compare(LowerKey(SortKey(*second, code)));
    const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    return code % 2 == 0 ? sign : -sign;
}

// Indexes the contacts so that many lookups need not each search the book. The map holds the
// model's own pointers, so it serves only for a short while, as long as the contacts do not
// change.
ContactsById::ContactsById(AddressBookModel& model)
{
    contacts_.reserve(static_cast<size_t>(model.GetContactCount()));
    // Later contacts of an id replace earlier ones, as GetContactById finds the last.
    for (int32_t position = 0; position < model.GetContactCount(); ++position)
    {
        if (Contact* contact = model.GetContactByIndex(position))
            contacts_[contact->GetId()] = contact;
    }
}

Contact* ContactsById::Find(int32_t id) const
{
    const auto found = contacts_.find(id);
    return found == contacts_.end() ? nullptr : found->second;
}

// Returns positions in ids, not the ids themselves. For the ids 7, 3, 9 with the surnames Cole,
// adams and Baker, code 2 gives 1, 2, 0; case does not count.
std::vector<size_t> ContactOrder(AddressBookModel& model, const std::vector<int32_t>& ids, int32_t code)
{
    const ContactsById contacts(model);
    struct Keyed
    {
        bool missing;
        std::wstring key;
    };
    std::vector<Keyed> keys;
    keys.reserve(ids.size());
    for (int32_t id : ids)
    {
        const Contact* contact = contacts.Find(id);
        keys.push_back(contact == nullptr ? Keyed{true, std::wstring()}
                                          : Keyed{false, LowerKey(SortKey(*contact, code))});
    }
    std::vector<size_t> order(ids.size());
    for (size_t position = 0; position < order.size(); ++position)
        order[position] = position;
    const bool descending = code % 2 != 0;
    // A missing contact sorts first, as CompareContacts puts it below any other.
    std::stable_sort(order.begin(), order.end(),
                     [&keys, descending](size_t a, size_t b)
                     {
                         // Two missing contacts count as equal, since neither may come before the
                         // other in a valid sort order.
                         if (keys[a].missing || keys[b].missing)
                             return keys[a].missing && !keys[b].missing;
                         const int compared = keys[a].key.compare(keys[b].key);
                         // Descending reverses the comparison and not the finished list, so
                         // contacts with equal keys keep their given order in both directions.
                         return descending ? compared > 0 : compared < 0;
                     });
    return order;
}

// Collects the group's matching contacts in book order and sorts them at the end. Without a group
// at the position the result is empty.
std::vector<ContactRow> ContactRowsOfGroup(AddressBookModel& model, int32_t groupPosition,
                                           const std::string& search, int32_t code)
{
    std::vector<ContactRow> rows;
    Group* group = model.GetGroupByIndex(groupPosition);
    // Trimmed first, so a search of blanks only counts as no search and shows the whole group.
    const std::wstring wanted = LowerKey(TrimBoth(search));
    for (int32_t position = 0; position < model.GetContactCount(); ++position)
    {
        Contact* contact = model.GetContactByIndex(position);
        if (contact == nullptr)
            break;
        if (group == nullptr || !group->HasContact(contact->GetId()))
            continue;
        ContactRow row{contact->GetId(), contact->GetSurname(), contact->GetForename(),
                       contact->GetAddress()};
        // A match inside any one of the three shown columns is enough: "ann" finds the forename
        // "Hannah".
        if (!wanted.empty() && !Holds(LowerKey(row.surname), wanted) &&
            !Holds(LowerKey(row.forename), wanted) && !Holds(LowerKey(row.address), wanted))
            continue;
        rows.push_back(row);
    }
    SortContactRows(model, rows, code);
    return rows;
}

// Returns whether the clicked column is now to be sorted descending. Clicking the model's current
// column flips the direction; another column starts ascending.
bool ClickColumn(AddressBookModel& model, int32_t column)
{
    Config* config = Config::GetInstance();
    config->SetGeneralAddressbookOrderedColumn(column);
    // The model's column is only compared here, not changed; StoreSortedColumn does that. Until
    // then a second click on a new column still counts as a change of column and stays ascending.
    if (column == model.GetOrderedColumn())
    {
        const bool descending = !model.IsOrderedDesc();
        model.SetOrderedDesc(descending);
        config->SetGeneralAddressbookOrderedDesc(descending);
        return descending;
    }
    if (model.IsOrderedDesc())
    {
        model.SetOrderedDesc(false);
        config->SetGeneralAddressbookOrderedDesc(false);
    }
    return false;
}

bool StoreSortedColumn(AddressBookModel& model, int32_t column, size_t rowCount)
{
    // With fewer than two rows there is nothing to order, so the model keeps its earlier column
    // and the next click is judged against that one.
    if (rowCount < 2)
        return false;
    if (column != model.GetOrderedColumn())
    {
        model.SetOrderedColumn(column);
        Config::GetInstance()->SetGeneralAddressbookOrderedColumn(column);
    }
    return true;
}

ContactEditor::ContactEditor(AddressBookModel& model, bool preselect,
                             const std::vector<int32_t>& selectedGroups)
    : model_(model)
{
    // Starts at 1 because position 0 is the All group, which is not offered as a choice.
    for (int32_t position = 1; position < model_.GetGroupCount(); ++position)
    {
        Group* group = model_.GetGroupByIndex(position);
        if (group == nullptr)
            continue;
        GroupTick tick;
        // The serial identifies the group later; its position may have changed by the time of the
        // save.
        tick.groupSerial = group->GetSerial();
        tick.name = model_.GetGroupName(position);
        // The selected groups are given as positions, so they are compared with the position and
        // not with the serial.
        tick.checked = preselect && std::find(selectedGroups.begin(), selectedGroups.end(), position) !=
                                        selectedGroups.end();
        ticks_.push_back(tick);
    }
    attachment_.Attach(model_, *this);
}

void ContactEditor::SetContact(const Contact& contact)
{
    // A copy, so edits stay in the editor until Save passes them to the model.
    contact_ = contact;
    for (GroupTick& tick : ticks_)
    {
        for (int32_t position = 1; position < model_.GetGroupCount(); ++position)
        {
            Group* group = model_.GetGroupByIndex(position);
            if (group != nullptr && group->GetSerial() == tick.groupSerial &&
                group->HasContact(contact_.GetId()))
                tick.checked = true;
        }
    }
}

// Checks first and writes afterwards: on Stale or NoName neither the contact nor the book has been
// changed, so the caller can correct the input and call again.
ContactEditor::SaveResult ContactEditor::Save(const std::string& sipDomain)
{
    if (stale_)
        return SaveResult::Stale;
    const std::string surname = TrimBoth(contact_.GetSurname());
    const std::string nickname = TrimBoth(contact_.GetNickname());
    const std::string forename = TrimBoth(contact_.GetForename());
    // One name of the three is enough, and names made of blanks count as empty because they were
    // trimmed above.
    if (surname.empty() && nickname.empty() && forename.empty())
        return SaveResult::NoName;
    // Remembered before the id is assigned, since afterwards a new contact could not be told from
    // an existing one. The id is needed early because the groups below store memberships by it.
    const bool isNew = contact_.GetId() == Contact::kNoId;
    if (isNew)
        contact_.SetId(model_.NextContactId());
    contact_.SetSurname(surname);
    contact_.SetNickname(nickname);
    contact_.SetForename(forename);
    std::string address = contact_.GetAddress();
    if (!contact_.IsHostAddress() && !address.empty() && address.find('@') == std::string::npos &&
        !sipDomain.empty())
        address += "@" + sipDomain;
    contact_.SetAddress(address);
    contact_.GetPrivateData().SetTitle(TrimEnd(contact_.GetPrivateData().GetTitle()));
    for (Address* part : {&contact_.GetPrivateData().GetAddress(), &contact_.GetBusinessData().GetAddress()})
    {
        part->SetStreet(TrimEnd(part->GetStreet()));
        part->SetHouseNumber(TrimEnd(part->GetHouseNumber()));
        part->SetSupplement(TrimEnd(part->GetSupplement()));
        part->SetTown(TrimEnd(part->GetTown()));
        part->SetPostalCode(TrimEnd(part->GetPostalCode()));
        part->SetCountry(TrimEnd(part->GetCountry()));
        part->SetTelephoneNumber(TrimEnd(part->GetTelephoneNumber()));
        part->SetFaxNumber(TrimEnd(part->GetFaxNumber()));
        part->SetEmail(TrimEnd(part->GetEmail()));
    }
    BusinessData& business = contact_.GetBusinessData();
    business.SetCompanyName(TrimEnd(business.GetCompanyName()));
    business.SetSection(TrimEnd(business.GetSection()));
    business.SetPosition(TrimEnd(business.GetPosition()));

    // Memberships by the group each tick was made for, found again by its serial.
    for (const GroupTick& tick : ticks_)
    {
        for (int32_t position = 1; position < model_.GetGroupCount(); ++position)
        {
            Group* group = model_.GetGroupByIndex(position);
            if (group == nullptr || group->GetSerial() != tick.groupSerial)
                continue;
            // Touches a group only where tick and membership differ, so a contact that is already
            // a member is not added again.
            if (tick.checked && !group->HasContact(contact_.GetId()))
            {
                group->AddContact(contact_.GetId());
            }
            else if (!tick.checked && group->HasContact(contact_.GetId()))
            {
                group->RemoveContact(contact_.GetId());
            }
        }
    }
    if (isNew)
    {
        model_.AddContact(contact_);
    }
    else
    {
        model_.UpdateContact(contact_);
    }
    // Saved once, after the memberships and the contact are both in the model, so the stored book
    // has the two in step.
    model_.Save();
    return SaveResult::Saved;
}

void ContactEditor::ExplicitUpdate(int32_t aspect, int32_t)
{
    // Nothing here resets the flag: after the book was emptied, ids and serials may belong to
    // other entries, so each later Save returns Stale.
    if (aspect == Aspect::BookCleared || aspect == Aspect::BookDestroyed)
        stale_ = true;
}
