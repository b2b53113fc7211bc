// VideoOffRecord: the bounded record of members with their video switched off.
#include "gui/video/video_off_record.h"

#include "base/debug/debug.h"

// Ids sit packed and unique in the first count_ slots, in order of arrival.
bool VideoOffRecord::Add(uint32_t userId)
{
    // Tested before capacity, so repeating a known id on a full record logs no error.
    if (Contains(userId))
        return false;
    if (count_ >= kCapacity)
    {
        DEBUG_ERROR("video-off list names more than %d members, user %u ignored", kCapacity, userId);
        return false;
    }
    ids_[static_cast<size_t>(count_++)] = userId;
    return true;
}

bool VideoOffRecord::Remove(uint32_t userId)
{
    for (int i = 0; i < count_; ++i)
    {
        if (ids_[static_cast<size_t>(i)] != userId)
            continue;
        // Removing 7 from {5, 7, 9} leaves {5, 9}; the third slot keeps a stale 9 beyond count_.
        for (int j = i + 1; j < count_; ++j)
            ids_[static_cast<size_t>(j - 1)] = ids_[static_cast<size_t>(j)];
        --count_;
        return true;
    }
    return false;
}

bool VideoOffRecord::Contains(uint32_t userId) const
{
    for (int i = 0; i < count_; ++i)
    {
        if (ids_[static_cast<size_t>(i)] == userId)
            return true;
    }
    return false;
}

void VideoOffRecord::Clear()
{
    // Old ids stay in the array, unreachable because the loops stop at count_.
    count_ = 0;
}
