// Cluster: sorted insertion and look-up.
#include "mods/qos/clustering/cluster.h"

#include "base/debug/debug.h"

namespace
{
// Whether a ranks below b.
bool RanksBelow(const Cluster::Entry& a, const Cluster::Entry& b)
{
    if (a.flagged != b.flagged)
        return b.flagged;
    return a.capacity < b.capacity;
}
} // namespace

bool Cluster::Add(uint32_t id, int32_t capacity, bool flagged)
{
    if (count_ >= kCapacity)
    {
        DEBUG_ASSERT("too many clients in cluster");
        return false;
    }
    const Entry entry{id, capacity, flagged};
    int32_t at = count_;
    // From the end: the new entry moves before every entry it does not rank below.
    while (at > 0 && !RanksBelow(entry, entries_[at - 1]))
    {
        entries_[at] = entries_[at - 1];
        --at;
    }
    entries_[at] = entry;
    ++count_;
    return true;
}

int32_t Cluster::IndexOf(uint32_t id) const
{
    for (int32_t i = 0; i < count_; ++i)
    {
        if (entries_[i].id == id)
            return i;
    }
    return -1;
}
