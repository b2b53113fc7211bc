// VideoOffRecord: the members (at most four, the group's limit) that switched their video off.
#pragma once

#include <array>
#include <cstdint>

class VideoOffRecord
{
public:
    static constexpr int kCapacity = 4;

    // False (with a log line) when the id is there already or the record is full: a peer's
    // list with more ids than the group has members must not write past the record.
    bool Add(uint32_t userId);
    // The later ids move up; false when the id is not there.
    bool Remove(uint32_t userId);
    bool Contains(uint32_t userId) const;
    int Count() const { return count_; }
    void Clear();

private:
    std::array<uint32_t, kCapacity> ids_{};
    int count_ = 0;
};
