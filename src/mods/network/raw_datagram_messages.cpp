// Raw incoming datagrams: copying and serialization.
#include "mods/network/raw_datagram_messages.h"

void RawIncomingMessage::SetData(const uint8_t* bytes, size_t length)
{
    if (length > kMaxBytes)
        length = kMaxBytes;
    data_.assign(bytes, bytes + length);
}

void RawIncomingMessage::Serialize()
{
    NetMessage::Serialize();
    uint32_t length = static_cast<uint32_t>(data_.size());
    SerializeU32(length);
    if (IsReading())
    {
        if (!CheckCount(length, 1))
            return; // fails the pass itself
        if (length > kMaxBytes)
        {
            // More than a datagram can hold: a byte count above the array fails the pass.
            SerializeBytes(nullptr, static_cast<int32_t>(kMaxBytes + 1), static_cast<int32_t>(kMaxBytes));
            return;
        }
        data_.resize(length);
    }
    SerializeBytes(data_.data(), static_cast<int32_t>(data_.size()), static_cast<int32_t>(kMaxBytes));
}
