// IceConnectionTypeList: the members on the own LAN, and the item of the published list.
#pragma once

#include <array>
#include <cstdint>

#include "base/net_message/serializable.h"

namespace IceConnectionType
{
constexpr uint8_t SameLan = 1;
constexpr uint8_t Other = 2;
} // namespace IceConnectionType

// At most 20 entries (member id, connection type) in ascending order of member id. Only
// type 1 is stored, so the list is the set of LAN neighbours; a member id is held once.
class IceConnectionTypeList
{
public:
    static constexpr int Capacity = 20;

    struct Entry
    {
        uint32_t memberId = 0;
        uint8_t type = 0;
        bool operator==(const Entry& other) const { return memberId == other.memberId && type == other.type; }
    };

    virtual ~IceConnectionTypeList() = default;

    // Inserts the entry at its place in member-id order; a full list reports and refuses
    // it; a member id already held is left as it is.
    void Add(uint32_t memberId, uint8_t type);
    // Index of the member id, or -1.
    int IndexOf(uint32_t memberId) const;
    // Removes the member id's entry, closing the gap; nothing when absent.
    void Remove(uint32_t memberId);
    void Clear()
    {
        count_ = 0;
        entries_ = {};
    }

    int GetCount() const { return count_; }
    const Entry& GetEntry(int index) const { return entries_[index]; }

    bool operator==(const IceConnectionTypeList& other) const;
    bool operator!=(const IceConnectionTypeList& other) const { return !(*this == other); }

private:
    std::array<Entry, Capacity> entries_{};
    int count_ = 0;
};

// One item of a published connection-type list:
//   offset  size  field
//   0       4     member id
//   4       1     connection type
class SerializableConnectionType : public Serializable
{
public:
    SerializableConnectionType(uint32_t memberId = 0, uint8_t type = 0) : memberId_(memberId), type_(type) {}
    void Serialize() override
    {
        SerializeU32(memberId_);
        SerializeU8(type_);
    }
    uint32_t GetMemberId() const { return memberId_; }
    uint8_t GetType() const { return type_; }

private:
    uint32_t memberId_;
    uint8_t type_;
};
