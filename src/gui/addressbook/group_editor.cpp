// GroupEditor: the working group, the candidates of the group choice and the save rules.
#include "gui/addressbook/group_editor.h"

#include <algorithm>

#include "base/subject/aspects.h"
#include "gui/addressbook/address_book_model.h"

namespace
{

// Edits a private copy of a group and writes it to the address book only on Save. SetGroup fills
// the copy and remembers the group's serial; without it, Save adds a new group. The lists the
// dialog shows are computed on each call from the copy and the model together, so they follow
// changes of either. A cleared or destroyed book sets a flag that nothing here resets, and Save
// checks it before touching the model.
std::string TrimBoth(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // For "  Team \n" the first kept index is 2 and the last is 5, so 5 - 2 + 1 = 4 characters
    // remain.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

GroupEditor::GroupEditor(AddressBookModel& model) : model_(model), attachment_(model, *this)
{
    model_.GetGroupNames(namesAtStart_);
}

void GroupEditor::SetGroup(int32_t position)
{
    Group* group = model_.GetGroupByIndex(position);
    if (group == nullptr)
        return;
    // The copy includes the serial, so writing working_ back in Save leaves the group's serial
    // unchanged.
    working_ = *group;
    targetSerial_ = group->GetSerial();
    targetName_ = model_.GetGroupName(position);
    predefined_ = position < AddressBookModel::kPredefinedGroupCount;
    isNew_ = false;
}

int32_t GroupEditor::EditedPosition()
{
    if (isNew_)
        return -1;
    for (int32_t position = 0; position < model_.GetGroupCount(); ++position)
    {
        if (model_.GetGroupByIndex(position)->GetSerial() == targetSerial_)
            return position;
    }
    return -1;
}

std::vector<int32_t> GroupEditor::ChoicePositions()
{
    const int32_t edited = EditedPosition();
    std::vector<int32_t> positions;
    for (int32_t position = 0; position < model_.GetGroupCount(); ++position)
    {
        // The predefined groups keep their fixed items; a user group leaves out itself.
        if (position < AddressBookModel::kPredefinedGroupCount || position != edited)
            positions.push_back(position);
    }
    return positions;
}

std::vector<int32_t> GroupEditor::Candidates(int32_t groupPosition)
{
    std::vector<int32_t> ids;
    const Group* group = model_.GetGroupByIndex(groupPosition);
    if (group == nullptr)
        return ids;
    for (int32_t index = 0; index < group->GetContactCount(); ++index)
    {
        const int32_t id = group->GetContactId(index);
        if (model_.GetContactById(id) == nullptr)
            break;
        // Members of the working copy and repeated ids are left out: a group of 4, 7, 4, 9 with 7
        // already a member gives 4, 9.
        if (!working_.HasContact(id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

std::vector<int32_t> GroupEditor::Members()
{
    std::vector<int32_t> ids;
    for (int32_t index = 0; index < model_.GetContactCount(); ++index)
    {
        const Contact* contact = model_.GetContactByIndex(index);
        if (contact != nullptr && working_.HasContact(contact->GetId()))
            ids.push_back(contact->GetId());
    }
    return ids;
}

void GroupEditor::AddMembers(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        if (!working_.HasContact(id))
            working_.AddContact(id);
    }
}

void GroupEditor::RemoveMembers(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        // RemoveContact takes out one occurrence at a time, so the loop clears repeated ids too.
        while (working_.RemoveContact(id))
        {
        }
    }
}

GroupEditor::SaveResult GroupEditor::Save(const std::string& name)
{
    if (stale_)
        return SaveResult::Stale;
    const std::string trimmed = TrimBoth(name);
    if (trimmed.empty())
        return SaveResult::EmptyName;
    // Without this the edited group's own name could be found in namesAtStart_ and refused. The
    // comparison is exact, so "team" differs from "Team".
    const bool ownName = !isNew_ && trimmed == targetName_;
    if (!ownName && std::find(namesAtStart_.begin(), namesAtStart_.end(), trimmed) != namesAtStart_.end())
        return SaveResult::DoubleName;
    if (isNew_)
    {
        // A new Group draws its own serial; assigning working_ to it would give it the copy's
        // serial instead.
        auto* group = new Group;
        group->SetName(trimmed);
        for (int32_t index = 0; index < working_.GetContactCount(); ++index)
            group->AddContact(working_.GetContactId(index));
        model_.AddGroup(group);
    }
    else
    {
        // EditedPosition gives -1 for a group that is gone, so Gone relies on GetGroupByIndex
        // answering that with null.
        const int32_t position = EditedPosition();
        Group* target = model_.GetGroupByIndex(position);
        if (target == nullptr)
            return SaveResult::Gone;
        // Read before the assignment, which overwrites the name with the copy's.
        const std::string keptName = target->GetName();
        *target = working_;
        // The predefined groups' names are the program's, never the user's.
        target->SetName(predefined_ ? keptName : trimmed);
        model_.NotifyValue(Aspect::BookContactChanged, 0);
    }
    model_.Save();
    return SaveResult::Saved;
}

void GroupEditor::ExplicitUpdate(int32_t aspect, int32_t)
{
    if (aspect == Aspect::BookCleared || aspect == Aspect::BookDestroyed)
        stale_ = true;
}
