// Cluster: the members of one LAN cluster, the ones that may head it first.
#pragma once

#include <cstdint>

// Entries stay sorted: flagged (may head the cluster) before unflagged, then by capacity
// (download budget for audio plus video, kbit/s), highest first; a new entry goes before
// the entries of equal rank. The first entry heads the cluster.
class Cluster
{
public:
    static constexpr int32_t kCapacity = 20;

    struct Entry
    {
        uint32_t id = 0;
        int32_t capacity = 0;
        bool flagged = false;
    };

    // False (with an assertion) when the cluster is full.
    bool Add(uint32_t id, int32_t capacity, bool flagged);
    // Entry index of the member, -1 when it is not in the cluster.
    int32_t IndexOf(uint32_t id) const;

    int32_t GetCount() const { return count_; }
    const Entry& At(int32_t index) const { return entries_[index]; }

private:
    Entry entries_[kCapacity];
    int32_t count_ = 0;
};
