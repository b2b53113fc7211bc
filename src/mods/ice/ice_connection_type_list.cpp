// IceConnectionTypeList: ordered insertion and removal of LAN neighbours.
#include "mods/ice/ice_connection_type_list.h"

#include "base/debug/debug.h"

// Keeps the entries packed at the front of a fixed array and sorted by member id, so equality can
// compare two lists slot by slot. Add and Remove look the id up through IndexOf, then shift the
// tail by one slot.
void IceConnectionTypeList::Add(uint32_t memberId, uint8_t type)
{
    if (IndexOf(memberId) >= 0)
        return;
    if (count_ >= Capacity)
    {
        DEBUG_ASSERT("inserting element beyond list end");
        return;
    }
    int at = 0;
    while (at < count_ && entries_[at].memberId < memberId)
        ++at;
    // Shifts from the back so no entry is overwritten before it is copied: with ids 3 and 9 held,
    // adding 5 moves 9 to slot 2.
    for (int i = count_; i > at; --i)
        entries_[i] = entries_[i - 1];
    entries_[at].memberId = memberId;
    entries_[at].type = type;
    ++count_;
}

int IceConnectionTypeList::IndexOf(uint32_t memberId) const
{
    for (int i = 0; i < count_; ++i)
    {
        if (entries_[i].memberId == memberId)
            return i;
    }
    return -1;
}

void IceConnectionTypeList::Remove(uint32_t memberId)
{
    int at = IndexOf(memberId);
    if (at < 0)
        return;
    for (int i = at; i + 1 < count_; ++i)
        entries_[i] = entries_[i + 1];
    --count_;
    entries_[count_] = Entry();
}

bool IceConnectionTypeList::operator==(const IceConnectionTypeList& other) const
{
    if (count_ != other.count_)
        return false;
    for (int i = 0; i < count_; ++i)
    {
        if (!(entries_[i] == other.entries_[i]))
            return false;
    }
    return true;
}
