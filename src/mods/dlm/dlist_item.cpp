// DListItem and DListRawItem: the wire forms of list items.
#include "mods/dlm/dlist_item.h"

#include <cstring>

// Converts list items to and from their wire bytes: a DListItem travels both ways with its ids and
// a length around the data, while a DListRawItem only writes its bytes.
DListItem::DListItem(uint32_t itemId, const uint8_t* bytes, uint32_t size, uint32_t ownerId)
    : itemId(itemId), data(bytes, bytes + size), ownerId(ownerId)
{
}

void DListItem::Serialize()
{
    SerializeU32(itemId);
    uint32_t size = static_cast<uint32_t>(data.size());
    SerializeU32(size);
    if (IsReading())
    {
        // The size is checked before the resize, so a message claiming 251 bytes or more allocates
        // nothing and leaves data unchanged.
        if (size > kMaxBytes || !CheckCount(size, 1))
        {
            SerializeBytes(nullptr, 1, 0); // marks the read as failed: item over 250 bytes
            return;
        }
        data.resize(size);
    }
    SerializeBytes(data.data(), static_cast<int32_t>(data.size()), static_cast<int32_t>(kMaxBytes));
    SerializeU32(ownerId);
}

bool DListItem::SameBytes(const uint8_t* bytes, uint32_t size) const
{
    return size == data.size() && (size == 0 || std::memcmp(bytes, data.data(), size) == 0);
}

void DListRawItem::Serialize()
{
    if (IsReading())
        return; // only ever written
    SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<int32_t>(bytes.size()));
}
