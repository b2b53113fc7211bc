// Group: member list operations.
#include "gui/addressbook/group.h"

#include <algorithm>

// Keeps an ordered list of contact ids under a name and searches it by a linear walk; nothing here
// checks that an id belongs to a contact.
int32_t Group::GetContactId(int32_t position) const
{
    if (position < 0 || position >= GetContactCount())
    {
        return -1;
    }
    return members_[static_cast<size_t>(position)];
}

uint64_t Group::NextSerial()
{
    // GUI thread only, like the model that owns the groups.
    static uint64_t next = 0;
    // Counts up before returning, so the first group gets 1 and 0 stays free as GroupEditor's
    // unset targetSerial_.
    return ++next;
}

void Group::Clear()
{
    members_.clear();
    name_ = kUnknownName;
}

bool Group::RemoveContact(int32_t id)
{
    auto found = std::find(members_.begin(), members_.end(), id);
    if (found == members_.end())
    {
        return false;
    }
    members_.erase(found);
    return true;
}

bool Group::HasContact(int32_t id) const
{
    return std::find(members_.begin(), members_.end(), id) != members_.end();
}
