// AddressBookModel: contacts, groups and quick dial, with their notifications.
#include "gui/addressbook/address_book_model.h"
#include "base/debug/utf8.h"

#include <algorithm>

#include "base/debug/context_member.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "languages/service/language.h"

namespace
{

// The English keys of the predefined groups at positions 0, 1 and 2.
const char* const kPredefinedKeys[AddressBookModel::kPredefinedGroupCount] = {"All", "Private", "Business"};

} // namespace

AddressBookModel* AddressBookModel::GetInstance()
{
    return ContextMember<AddressBookModel>::Require();
}

AddressBookModel::AddressBookModel()
{
    // Clear resets the quick dial count but not the slots, so they get their empty value of -1
    // here.
    quickDialIds_.fill(-1);
    Clear();
}

AddressBookModel::~AddressBookModel()
{
    // The notification goes out from the destructor body, while the members still exist; they are
    // destroyed only after the body ends.
    NotifyValue(Aspect::BookDestroyed, 0);
}

void AddressBookModel::Clear()
{
    contacts_.clear();
    groups_.clear();
    quickDialCount_ = 0;
    // Numbering restarts: the next NextContactId returns 1 unless AddContact has brought in a
    // higher id first.
    highestId_ = 0;
    Config* config = Config::GetInstance();
    // The sort settings are read again on every clear, before the notification, so its receivers
    // find an empty book with the configured order.
    orderedColumn_ = config->GetGeneralAddressbookOrderedColumn();
    orderedDesc_ = config->GetGeneralAddressbookOrderedDesc();
    NotifyValue(Aspect::BookCleared, 0);
}

// Appends the groups in key order. GetGroupName and RemoveGroup recognise predefined groups by
// position alone, so this must run while groups_ is empty.
void AddressBookModel::CreatePredefinedGroups()
{
    for (const char* key : kPredefinedKeys)
    {
        auto group = std::make_unique<Group>();
        group->SetName(Translate(key));
        // The name is copied first because group is null after the move into groups_.
        const std::string name = group->GetName();
        groups_.push_back(std::move(group));
        NotifyText(Aspect::BookGroupAdded, name);
    }
    NotifyValue(Aspect::BookPredefinedCreated, 0);
}

// Contacts -----------------------------------------------------------------------------------

Contact* AddressBookModel::GetContactByIndex(int32_t position)
{
    if (position < 0 || position >= GetContactCount())
    {
        return nullptr;
    }
    return contacts_[static_cast<size_t>(position)].get();
}

// Searches from the back, so if several contacts share an id, the one added last is returned.
Contact* AddressBookModel::GetContactById(int32_t id)
{
    for (auto it = contacts_.rbegin(); it != contacts_.rend(); ++it)
    {
        if ((*it)->GetId() == id)
        {
            return it->get();
        }
    }
    return nullptr;
}

// The raised value is stored at once, so two calls without an AddContact between them still give
// different ids.
int32_t AddressBookModel::NextContactId()
{
    return ++highestId_;
}

void AddressBookModel::AddContact(const Contact& contact)
{
    // The book owns a copy; the caller's object stays independent of it.
    contacts_.push_back(std::make_unique<Contact>(contact));
    if (!groups_.empty())
    {
        groups_.front()->AddContact(contact.GetId());
    }
    // Keeps NextContactId above ids that arrive from outside: with a highest id of 5, adding
    // contact 12 makes the next id 13, while adding contact 3 changes nothing.
    if (contact.GetId() > highestId_)
    {
        highestId_ = contact.GetId();
    }
    NotifyValue(Aspect::BookContactAdded, contact.GetId());
}

void AddressBookModel::UpdateContact(const Contact& contact)
{
    Contact* stored = GetContactById(contact.GetId());
    if (stored == nullptr)
    {
        // An unknown id turns the update into an add, which sends BookContactAdded instead of the
        // two change notifications.
        AddContact(contact);
        return;
    }
    *stored = contact;
    NotifyValue(Aspect::BookContactChanged, 0);
    NotifyValue(Aspect::BookContactChangedId, contact.GetId());
}

bool AddressBookModel::RemoveContact(int32_t id)
{
    // The last contact of the id is the one GetContactById hands out.
    auto found =
        std::find_if(contacts_.rbegin(), contacts_.rend(),
                     [id](const std::unique_ptr<Contact>& contact) { return contact->GetId() == id; });
    if (found == contacts_.rend())
    {
        return false;
    }
    RemoveFromQuickDial(id);
    // Taking the contact out of the vector keeps it alive until the function returns, beyond the
    // notification.
    std::unique_ptr<Contact> removed = std::move(*found);
    // A reverse iterator's base() points one element past its match, hence the step with
    // std::next. For a match at index 1, found.base() is index 2 and std::next(found).base() is
    // index 1.
    contacts_.erase(std::next(found).base());
    NotifyValue(Aspect::BookContactRemoved, id);
    return true;
}

void AddressBookModel::RemoveSelectedContacts()
{
    // The loop runs over a copy, so a change to selectedContacts_ during the removal notifications
    // cannot disturb it.
    const std::vector<int32_t> ids = selectedContacts_;
    for (int32_t id : ids)
    {
        RemoveContact(id);
    }
}

// Groups ---------------------------------------------------------------------------------------

Group* AddressBookModel::GetGroupByIndex(int32_t position)
{
    if (position < 0 || position >= GetGroupCount())
    {
        return nullptr;
    }
    return groups_[static_cast<size_t>(position)].get();
}

std::string AddressBookModel::GetGroupName(int32_t position)
{
    Group* group = GetGroupByIndex(position);
    if (group == nullptr)
    {
        return std::string();
    }
    if (position >= kPredefinedGroupCount)
    {
        return group->GetName();
    }
    // Predefined names are translated again on each request and written back into the group, so
    // they follow the current language.
    group->SetName(Translate(kPredefinedKeys[position]));
    return group->GetName();
}

void AddressBookModel::GetGroupNames(std::vector<std::string>& names)
{
    names.clear();
    for (int32_t position = 0; position < GetGroupCount(); ++position)
    {
        names.push_back(GetGroupName(position));
    }
}

// Takes ownership of the pointer, so the caller must not delete the group or add it twice. Null is
// ignored.
void AddressBookModel::AddGroup(Group* group)
{
    if (group == nullptr)
    {
        return;
    }
    const std::string name = group->GetName();
    groups_.emplace_back(group);
    NotifyText(Aspect::BookGroupAdded, name);
}

bool AddressBookModel::RemoveGroup(int32_t position, bool notify)
{
    if (position < kPredefinedGroupCount || position >= GetGroupCount())
    {
        return false;
    }
    // The group at the position goes, even when an earlier group bears the same name.
    groups_.erase(groups_.begin() + position);
    // RemoveSelectedGroups passes false here and sends a single notification for the whole batch.
    if (notify)
    {
        NotifyText(Aspect::BookGroupsRemoved, std::string());
    }
    return true;
}

void AddressBookModel::RemoveSelectedGroups()
{
    if (selectedGroups_.empty())
    {
        return;
    }
    const std::vector<int32_t> positions = selectedGroups_;
    for (int32_t position : positions)
    {
        RemoveGroup(position, false);
    }
    NotifyText(Aspect::BookGroupsRemoved, std::string());
}

// Quick dial -----------------------------------------------------------------------------------

int32_t AddressBookModel::GetQuickDialId(int32_t position) const
{
    if (position < 0 || position >= quickDialCount_)
    {
        return -1;
    }
    return quickDialIds_[static_cast<size_t>(position)];
}

std::string AddressBookModel::GetQuickDialName(int32_t position)
{
    if (position < 0 || position >= kQuickDialSize)
    {
        return std::string();
    }
    const size_t slot = static_cast<size_t>(position);
    Contact* contact = GetContactById(quickDialIds_[slot]);
    if (contact == nullptr)
    {
        // With no contact for the slot's id, the last stored text still serves as the name.
        return quickDialTexts_[slot];
    }
    // The formatted name replaces the stored text, including one set through SetQuickDialName, and
    // remains available once the contact is gone.
    quickDialTexts_[slot] = Config::GetInstance()->FormatDisplayName(
        contact->GetForename(), contact->GetSurname(), contact->GetNickname(), -1);
    return quickDialTexts_[slot];
}

std::string AddressBookModel::QuickDialText(const Contact& contact) const
{
    std::string text = TrimWhiteSpace(contact.GetForename());
    if (!text.empty())
    {
        text += " ";
    }
    text += TrimWhiteSpace(contact.GetSurname());
    // The nickname counts only when forename and surname are both blank after trimming.
    if (text.empty())
    {
        text = contact.GetNickname();
    }
    return text;
}

void AddressBookModel::AddQuickDialEntry(int32_t id)
{
    // Shifts from the end downwards so each slot is copied before it is overwritten; going upwards
    // would spread slot 0 over the whole list. When the list is full, the oldest entry drops out.
    for (int32_t slot = kQuickDialSize - 1; slot > 0; --slot)
    {
        quickDialIds_[static_cast<size_t>(slot)] = quickDialIds_[static_cast<size_t>(slot - 1)];
        quickDialTexts_[static_cast<size_t>(slot)] = quickDialTexts_[static_cast<size_t>(slot - 1)];
    }
    quickDialIds_[0] = id;
    Contact* contact = GetContactById(id);
    quickDialTexts_[0] = contact == nullptr ? std::string() : QuickDialText(*contact);
    if (quickDialCount_ < kQuickDialSize)
    {
        ++quickDialCount_;
    }
}

void AddressBookModel::AddToQuickDial(int32_t id)
{
    // Removing the id first keeps it from appearing twice and moves a repeated entry to the front:
    // adding 7 to 4, 7, 9 gives 4, 9 and then 7, 4, 9.
    RemoveFromQuickDial(id);
    AddQuickDialEntry(id);
    NotifyText(Aspect::BookQuickDialChanged, std::string());
    Save();
}

void AddressBookModel::RemoveFromQuickDial(int32_t id)
{
    for (int32_t position = 0; position < quickDialCount_; ++position)
    {
        if (quickDialIds_[static_cast<size_t>(position)] != id)
        {
            continue;
        }
        // Closes the gap by moving later entries forward: removing 4 from 4, 7, 9 leaves 7, 9, 9,
        // and the surplus last slot is then reset.
        for (int32_t next = position; next + 1 < quickDialCount_; ++next)
        {
            quickDialIds_[static_cast<size_t>(next)] = quickDialIds_[static_cast<size_t>(next + 1)];
            quickDialTexts_[static_cast<size_t>(next)] = quickDialTexts_[static_cast<size_t>(next + 1)];
        }
        // Lowered first, so the count is now the index of the freed slot.
        --quickDialCount_;
        quickDialIds_[static_cast<size_t>(quickDialCount_)] = -1;
        quickDialTexts_[static_cast<size_t>(quickDialCount_)].clear();
        return;
    }
}

void AddressBookModel::ClearQuickDial()
{
    for (int32_t position = 0; position < quickDialCount_; ++position)
    {
        quickDialIds_[static_cast<size_t>(position)] = -1;
        quickDialTexts_[static_cast<size_t>(position)].clear();
    }
    // Reset only after the loop, which uses the count as its bound.
    quickDialCount_ = 0;
    NotifyText(Aspect::BookQuickDialChanged, std::string());
}

// Changes only the text, not the slot's id, and sends no notification.
void AddressBookModel::SetQuickDialName(int32_t position, const std::string& text)
{
    if (position < 0 || position >= kQuickDialSize)
    {
        return;
    }
    quickDialTexts_[static_cast<size_t>(position)] = text;
}
