// The replicated lists that carry the conference state, and their items (one 32-bit value each).
#pragma once

#include <cstdint>
#include <vector>

#include "base/net_message/serializable.h"

namespace ConferenceListKind
{
constexpr uint32_t ConferenceMode = 1;
constexpr uint32_t Leaders = 3;
constexpr uint32_t Speakers = 4;
constexpr uint32_t VideoRestricted = 6;
constexpr uint32_t AudioRestricted = 7;
constexpr uint32_t ShownVideoWindows = 8;
constexpr uint32_t VideoSwitchedOff = 9;
} // namespace ConferenceListKind

namespace ConferenceMode
{
constexpr int32_t Discussion = 0;
constexpr int32_t Moderation = 1;
constexpr int32_t StrictModeration = 2;
constexpr int32_t Auditorium = 3;
} // namespace ConferenceMode

// An item of the leader, speaker and permission lists: a member's user id.
//   size  field
//   4     user id (u32)
class SerializableUserID : public Serializable
{
public:
    explicit SerializableUserID(uint32_t id = 0) : id(id) {}
    void Serialize() override { SerializeU32(id); }
    uint32_t id;
};

// The item of the conference mode list: the mode (u32, 0..3).
class SerializableConferenceMode : public Serializable
{
public:
    explicit SerializableConferenceMode(uint32_t mode = 0) : mode(mode) {}
    void Serialize() override { SerializeU32(mode); }
    uint32_t mode;
};

// The 32-bit value at the start of an item's bytes (little-endian); false for an item
// shorter than four bytes, which is skipped.
inline bool DecodeListValue(const uint8_t* bytes, size_t size, uint32_t& value)
{
    if (bytes == nullptr || size < 4)
        return false;
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

inline bool DecodeListValue(const std::vector<uint8_t>& bytes, uint32_t& value)
{
    return DecodeListValue(bytes.data(), bytes.size(), value);
}
