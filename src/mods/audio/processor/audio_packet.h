// AudioPacket: the header fields and payload of one audio or sync packet, as the audio blocks see them.
#pragma once

#include <cstdint>

// The network module carries the same fields as AudioDataMessage / AudioSyncMessage; the
// audio blocks work on this plain record so that they need no network code.
struct AudioPacket
{
    static constexpr uint16_t kMaxPayloadBytes = 500;
    static constexpr uint8_t kFlagRelayed = 0x01;
    static constexpr uint8_t kFlagSilent = 0x02; // every frame of the packet was silent
    static constexpr uint8_t kFlagSync = 0x04;   // set locally on received sync packets

    bool sync = false; // an AudioSyncMessage (payload of zero bytes)
    uint32_t senderId = 0;
    uint16_t timeCode = 0;
    uint16_t sequence = 0;
    uint16_t codec = 0;
    uint16_t payloadLength = 0;
    uint8_t frames = 0;
    uint8_t flags = 0;
    uint8_t payload[kMaxPayloadBytes] = {};
};
