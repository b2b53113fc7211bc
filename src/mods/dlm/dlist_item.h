// DListItem: one entry of a replicated list; DListRawItem: an item given as plain bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/net_message/serializable.h"

// An item's wire form inside a list or a DLMSetDListMessage:
//   size  field
//   4     itemId
//   4     size n (at most 250)
//   n     the item's bytes
//   4     ownerId
// Two items are equal when their bytes are equal; itemId and ownerId do not take part.
class DListItem : public Serializable
{
public:
    static constexpr uint32_t kMaxBytes = 250;

    DListItem() = default;
    DListItem(uint32_t itemId, const uint8_t* bytes, uint32_t size, uint32_t ownerId);

    void Serialize() override;

    bool SameBytes(const uint8_t* bytes, uint32_t size) const;
    uint32_t GetSize() const { return static_cast<uint32_t>(data.size()); }

    uint32_t itemId = 0;
    std::vector<uint8_t> data;
    uint32_t ownerId = 0;
};

// An item whose serialized form is exactly the bytes it holds (at most 250 fit a list).
class DListRawItem : public Serializable
{
public:
    DListRawItem() = default;
    explicit DListRawItem(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    DListRawItem(const void* data, size_t size)
        : bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    {
    }

    void Serialize() override;

    std::vector<uint8_t> bytes;
};
