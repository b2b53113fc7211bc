// The address book window's and contact dialog's parts that need no display: the contact rows
// of a group, their order and search, the column-click rule, and the contact editor.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/addressbook/contact.h"

class AddressBookModel;

// One row of the contacts list: the three columns and the contact it shows.
struct ContactRow
{
    int32_t id = Contact::kNoId;
    std::string surname;
    std::string forename;
    std::string address;
};

// The list's columns: 0 surname, 1 forename, 2 address.
constexpr int32_t kContactColumnCount = 3;

// The comparison code of a column: 2 surname, 4 forename, 6 address; one more when descending.
int32_t ContactSortCode(int32_t column, bool descending);

// -1, 0 or 1 for two contacts by code (2..7 as above; 8 and 9 the display name of the main
// window's buddy list). Case is ignored; a key that begins the other sorts first; even codes
// sort upwards, odd ones downwards. A missing first contact is smaller, a missing second larger.
int CompareContacts(AddressBookModel& model, int32_t firstId, int32_t secondId, int32_t code);

// The contacts of a model by id, as GetContactById finds them (the last of an id): one walk of
// the book in place of one walk per lookup, for work that looks up every row of a large book.
class ContactsById
{
public:
    explicit ContactsById(AddressBookModel& model);
    Contact* Find(int32_t id) const;

private:
    std::unordered_map<int32_t, Contact*> contacts_;
};

// The positions of ids in the stable order that CompareContacts gives by code, each contact's
// key made once (a sort by CompareContacts looks each contact up at every comparison).
std::vector<size_t> ContactOrder(AddressBookModel& model, const std::vector<int32_t>& ids, int32_t code);

// Sorts rows (anything with an id) as a stable sort by CompareContacts would.
template <typename RowType>
void SortContactRows(AddressBookModel& model, std::vector<RowType>& rows, int32_t code)
{
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const RowType& row : rows)
        ids.push_back(row.id);
    std::vector<RowType> sorted;
    sorted.reserve(rows.size());
    for (size_t position : ContactOrder(model, ids, code))
        sorted.push_back(std::move(rows[position]));
    rows = std::move(sorted);
}

// The rows of the group at a position, in model order (a contact of several groups shows under
// each), keeping only those whose surname, forename or address holds search (ignoring case;
// an empty search keeps all), then sorted by code. The walk ends at the first missing contact.
std::vector<ContactRow> ContactRowsOfGroup(AddressBookModel& model, int32_t groupPosition,
                                           const std::string& search, int32_t code);

// A click on a column header: the column is written to the profile at once; a click on the
// model's ordered column flips the direction, another column sorts upwards (the stored
// direction written when it changes). Returns the direction to sort with.
bool ClickColumn(AddressBookModel& model, int32_t column);

// After a sort of rowCount rows by column: with fewer than two rows nothing changes; otherwise
// a column other than the model's is stored in the model and the profile. True when sorted.
bool StoreSortedColumn(AddressBookModel& model, int32_t column, size_t rowCount);

// The contact dialog's working copy and group ticks. Each tick stays with the group it was
// made for: a group removed meanwhile is skipped at save time, never another group at its
// position. When the book is emptied (reloaded for whatever reason) or deleted the editor is
// stale and stores nothing, so that no contact is written into another book.
class ContactEditor : public Observer
{
public:
    struct GroupTick
    {
        uint64_t groupSerial = 0;
        std::string name;
        bool checked = false;
    };
    enum class SaveResult
    {
        Saved,
        NoName,
        Stale,
    };

    // One tick per group from position 1 on; with preselect, the groups whose positions are in
    // selectedGroups are ticked.
    ContactEditor(AddressBookModel& model, bool preselect, const std::vector<int32_t>& selectedGroups);
    ~ContactEditor() override = default;

    // Copies the contact and ticks the groups that hold it (ticks are only set here).
    void SetContact(const Contact& contact);
    Contact& GetContact() { return contact_; }
    std::vector<GroupTick>& GetTicks() { return ticks_; }
    bool IsStale() const { return stale_; }

    // Trims the fields, refuses a contact without any name, gives a new contact its id, sets
    // the memberships of the ticked groups, stores the contact in the model and saves the book.
    // sipDomain: appended after "@" to a SIP address without one (empty: nothing appended).
    SaveResult Save(const std::string& sipDomain);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    AddressBookModel& model_;
    ScopedAttachment attachment_;
    Contact contact_;
    std::vector<GroupTick> ticks_;
    bool stale_ = false;
};
