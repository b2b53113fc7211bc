// The datagram format of the shared UDP port: kinds, own prefix, fragment sizes and limits.
#pragma once

#include <cstddef>
#include <cstdint>

// Datagram kinds, told apart on receipt in this order:
//   own:  at least 6 bytes starting with "VORLAN"
//   STUN: at least 8 bytes whose bytes 4..7 hold the magic cookie 0x2112A442, in either
//         byte order (our own encoder and real servers both occur)
//   SIP:  everything else, short datagrams included
enum class DatagramKind
{
    Own,
    Stun,
    Sip
};
DatagramKind ClassifyDatagram(const uint8_t* data, size_t length);

namespace Datagram
{

constexpr uint8_t kPrefix[6] = {'V', 'O', 'R', 'L', 'A', 'N'};
constexpr size_t kPrefixBytes = sizeof kPrefix;
constexpr uint32_t kStunCookie = 0x2112A442;

// Size of the fragment header behind the prefix.
constexpr size_t kSplitterHeaderBytes = 16;
// Largest own datagram: a message of up to this many bytes travels whole behind the
// prefix; longer ones are split into fragment datagrams of this size (the last shorter).
constexpr size_t kFragmentBytes = 1400;
constexpr size_t kFragmentPayloadBytes = kFragmentBytes - kPrefixBytes - kSplitterHeaderBytes; // 1378
// Room a sender leaves in front of a serialized own message for the framing.
constexpr size_t kFrameRoomBytes = kPrefixBytes + kSplitterHeaderBytes; // 22

// The network module's one buffer: receive buffer and send area.
constexpr size_t kBufferBytes = 65532;
constexpr size_t kOwnSendAreaBytes = kBufferBytes - kFrameRoomBytes; // 65510
constexpr size_t kRawSendAreaBytes = kBufferBytes;

// The reassembly pool: its largest block, and the part of a merge buffer in front of the
// message bytes.
constexpr size_t kPoolArenaBytes = 16777216;
constexpr size_t kPoolSmallestBlockBytes = 2048;
constexpr size_t kPoolLargestBlockBytes = 65536;
constexpr size_t kPoolBlockHeaderBytes = 4;
constexpr size_t kMergeBufferOverheadBytes = 40;
// The largest message a receiver can reassemble, and therefore the largest one sent.
constexpr size_t kLargestMessageBytes =
    kPoolLargestBlockBytes - kPoolBlockHeaderBytes - kMergeBufferOverheadBytes; // 65492

} // namespace Datagram
