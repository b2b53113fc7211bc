// Module ids (the low 16 bits of every message's type word) and the type-word helpers.
#pragma once

#include <cstdint>

// The type word, the first 32-bit value of every serialized message:
//   bits 31..16  message number (1-based within its module)
//   bits 15..0   module id
namespace ModuleId
{
constexpr uint16_t Audio = 0x1002;
constexpr uint16_t Video = 0x1003;
constexpr uint16_t Ice = 0x1005; // ICE and STUN messages
constexpr uint16_t Sip = 0x1006;
constexpr uint16_t RawDatagram = 0x1007; // a prepared datagram sent without the product prefix
constexpr uint16_t Qos = 0x1008;
constexpr uint16_t Gcp = 0x1009;
constexpr uint16_t DListManager = 0x1080;
constexpr uint16_t Chat = 0x1082;
constexpr uint16_t Ftm = 0x1084;
} // namespace ModuleId

constexpr uint32_t MakeMessageType(uint16_t number, uint16_t moduleId)
{
    return (static_cast<uint32_t>(number) << 16) | moduleId;
}
constexpr uint16_t ModuleIdOfType(uint32_t type)
{
    return static_cast<uint16_t>(type & 0xFFFFu);
}
constexpr uint16_t MessageNumberOfType(uint32_t type)
{
    return static_cast<uint16_t>(type >> 16);
}
