// The chat messages (module 0x1082): the text line, and the invite and leave messages this system only reads.
//
// A 64-bit field is two little-endian 32-bit words, low word first; a list is a u32 count
// and that many u32 values; each message ends with a dynamic block (empty, length 4).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/net_message/net_message.h"

namespace ChatMessageNumber
{
constexpr uint16_t Invite = 1;
constexpr uint16_t Leave = 2;
constexpr uint16_t Line = 3;
} // namespace ChatMessageNumber

// Registers the three classes with the message table (safe to call more than once).
void RegisterChatMessages();

// Creates a chat message by number 1..3 (0: from the type word); empty otherwise.
// Registers the classes first.
class ChatMessageFactory : public ModuleMessageFactory
{
public:
    ChatMessageFactory();
};

// 3: a text line.
//   offset  size   field
//   0       4      type word 0x31082
//   4       4      sender id
//   8       8      room id (0)
//   16      8      line id: sender id, then line number
//   24      8      further id (0)
//   32      8      further id (0)
//   40      4      flags: bit 0 private; bits 1 and 2 as received
//   44      4 + n  text
//   48 + n  4      block
class ChatMessageMessage : public NetMessage
{
public:
    static constexpr uint32_t kPrivateFlag = 0x1;
    static constexpr uint32_t kMarkedFlag = 0x2;
    static constexpr uint32_t kOutsideRoomFlag = 0x4;

    ChatMessageMessage() : NetMessage(MakeMessageType(ChatMessageNumber::Line, ModuleId::Chat)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;

    uint32_t senderId = 0;
    uint64_t roomId = 0;
    uint64_t lineId = 0;
    uint64_t furtherIds[2] = {0, 0};
    uint32_t flags = 0;
    std::string text;
    uint32_t recipientId = 0; // a private line's addressee; kept only on the sender's object
};

// 1: u32; u64; u32; two lists; block. Read and ignored.
class ChatInviteMessage : public NetMessage
{
public:
    ChatInviteMessage() : NetMessage(MakeMessageType(ChatMessageNumber::Invite, ModuleId::Chat)) {}
    void Serialize() override;

    uint32_t first = 0;
    uint64_t second = 0;
    uint32_t third = 0;
    std::vector<uint32_t> lists[2];
};

// 2: u32; u64; block. Read and ignored.
class ChatLeaveMessage : public NetMessage
{
public:
    ChatLeaveMessage() : NetMessage(MakeMessageType(ChatMessageNumber::Leave, ModuleId::Chat)) {}
    void Serialize() override;

    uint32_t first = 0;
    uint64_t second = 0;
};
