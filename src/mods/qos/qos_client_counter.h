// QosClientCounter: how many streams each member receives over the wide-area link.
#pragma once

#include <cstdint>

#include "base/debug/debug.h"

class QosClientCounter
{
public:
    static constexpr int32_t kCapacity = 20;

    struct Entry
    {
        uint32_t id = 0;
        int32_t ordinary = 0;    // streams of other senders
        int32_t mainSpeaker = 0; // streams of the main speaker
    };

    void IncrementClient(uint32_t id)
    {
        if (Entry* entry = Slot(id))
            ++entry->ordinary;
    }
    void IncrementMainSpeaker(uint32_t id)
    {
        if (Entry* entry = Slot(id))
            ++entry->mainSpeaker;
    }

    // The member's entry, null when it receives nothing.
    const Entry* Find(uint32_t id) const
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            if (entries_[i].id == id)
                return &entries_[i];
        }
        return nullptr;
    }
    int32_t GetCount() const { return count_; }

private:
    Entry* Slot(uint32_t id)
    {
        for (int32_t i = 0; i < count_; ++i)
        {
            if (entries_[i].id == id)
                return &entries_[i];
        }
        if (count_ >= kCapacity)
        {
            DEBUG_ASSERT("max group size exceeded.");
            return nullptr;
        }
        entries_[count_] = Entry{id, 0, 0};
        return &entries_[count_++];
    }

    Entry entries_[kCapacity];
    int32_t count_ = 0;
};
