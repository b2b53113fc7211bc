// Audio and video packets: their serialization.
#include "mods/network/media_messages.h"

namespace
{

// Payload limit of the video reader; above anything the 16-bit length can hold.
constexpr int32_t kVideoPayloadLimitBytes = 65536;

} // namespace

void AudioPacketMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(senderId);
    SerializeU16(timeCode);
    SerializeU16(sequence);
    SerializeU16(codec);
    SerializeU16(payloadLength);
    SerializeU8(frames);
    SerializeU8(flags);
    // A length above 500 is an error in both directions.
    SerializeBytes(payload, payloadLength, kMaxPayloadBytes);
}

void VideoDataMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(senderId);
    SerializeU16(timeCode);
    SerializeU16(sequence);
    SerializeU16(codec);
    SerializeU16(width);
    SerializeU16(height);
    if (IsReading())
    {
        uint16_t length = 0;
        SerializeU16(length);
        SerializeU8(flags);
        if (HasError() || !CheckCount(length, 1))
            return;
        payload.resize(length);
        SerializeBytes(payload.data(), length, kVideoPayloadLimitBytes);
        return;
    }
    // A payload the 16-bit length cannot hold fails the write rather than being cut.
    const size_t size = payload.size();
    uint16_t length = size > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(size);
    SerializeU16(length);
    SerializeU8(flags);
    SerializeBytes(payload.data(), static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), 0xFFFF);
}
