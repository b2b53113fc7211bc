// The audio and video packets that the media modules exchange through the network module.
#pragma once

#include <cstdint>
#include <vector>

#include "base/net_message/net_message.h"

// Flag bits shared by audio and video packets.
namespace MediaPacketFlag
{
// Not to be forwarded: set on copies addressed to members that must not relay them and on
// copies relayed on another member's behalf.
constexpr uint8_t NotForwarded = 0x01;
} // namespace MediaPacketFlag

// Audio packet (both classes share the layout; sync packets carry zero bytes):
//   offset  size  field
//   0       4     type word 0x11002 (data) or 0x21002 (sync)
//   4       4     sender id: member id of the sending member
//   8       2     time code of the packet's first frame
//   10      2     sequence: per-sender counter over data and sync packets
//   12      2     codec: 1 Speex narrow band, 2 Speex wide band
//   14      2     payload length n, 0..500
//   16      1     frames in the packet
//   17      1     flags: bit 0 not to be forwarded, bit 1 all frames silent,
//                 bit 2 never on the wire (receivers mark sync packets locally)
//   18      n     encoded frames
class AudioPacketMessage : public NetMessage
{
public:
    static constexpr uint16_t kMaxPayloadBytes = 500;
    static constexpr uint8_t kFlagSilent = 0x02;
    static constexpr uint8_t kFlagLocalSync = 0x04;

    void Serialize() override;

    uint32_t senderId = 0;
    uint16_t timeCode = 0;
    uint16_t sequence = 0;
    uint16_t codec = 0;
    uint16_t payloadLength = 0;
    uint8_t frames = 0;
    uint8_t flags = 0;
    uint8_t payload[kMaxPayloadBytes] = {};

protected:
    explicit AudioPacketMessage(uint32_t type) : NetMessage(type) {}
};

class AudioDataMessage : public AudioPacketMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(1, ModuleId::Audio); // 0x11002
    AudioDataMessage() : AudioPacketMessage(kType) {}
};

// Sent in place of data while the sender's silence has lasted longer than its minimum.
class AudioSyncMessage : public AudioPacketMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(2, ModuleId::Audio); // 0x21002
    AudioSyncMessage() : AudioPacketMessage(kType) {}
};

// Video packet:
//   offset  size  field
//   0       4     type word 0x11003
//   4       4     sender id
//   8       2     time code
//   10      2     sequence: per-sender counter
//   12      2     codec: 1 Theora
//   14      2     width in pixels
//   16      2     height in pixels
//   18      2     payload length n
//   20      1     flags: bit 0 not to be forwarded, bit 1 not a key frame
//   21      n     one encoded video packet
// Longer packets travel as fragments; a whole message is at most the largest one a
// receiver reassembles, so the payload is at most that minus 21 bytes.
class VideoDataMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(1, ModuleId::Video); // 0x11003
    static constexpr uint8_t kFlagRelayed = 0x01; // a copy relayed inside a LAN cluster: not forwarded again
    static constexpr uint8_t kFlagNotKeyFrame = 0x02;

    VideoDataMessage() : NetMessage(kType) {}

    void Serialize() override;

    uint32_t senderId = 0;
    uint16_t timeCode = 0;
    uint16_t sequence = 0;
    uint16_t codec = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    std::vector<uint8_t> payload; // its size is the payload length
};
