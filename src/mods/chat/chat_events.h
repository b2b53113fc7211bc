// The chat events: a line to send (from the chat window) and a new history entry (to it).
#pragma once

#include <cstdint>
#include <string>

#include "base/event/event.h"

// One history entry: a text line or a notice of a member entering or leaving.
struct ChatMessage
{
    static constexpr int32_t kTextLine = 0;
    static constexpr int32_t kOwnEntered = 1;
    static constexpr int32_t kOwnLeft = 2;
    static constexpr int32_t kMemberJoined = 3;
    static constexpr int32_t kMemberLeft = 4;

    ChatMessage();

    uint32_t senderId = 0; // member who sent a text line; 0 in notices and after the own leave
    uint64_t roomId = 0;   // 0: the conference room
    uint64_t lineId = 0;   // low word the sender's id, high word its line number
    uint64_t furtherIds[2] = {0, 0};
    bool isPrivate = false;   // flag bit 0
    bool marked = false;      // flag bit 1
    bool own = false;         // sent by this client
    bool outsideRoom = false; // flag bit 2
    int32_t kind = kTextLine;
    std::string text;
    std::string forename;
    std::string surname;
    std::string nickname;
    int64_t timeStampMs = 0; // wall clock, whole seconds, in milliseconds since 1970
    uint32_t peerId = 0;     // recipient of a private line this client sent; else 0
};

// A new history entry and its running number.
class ChatMessageEvent : public Event
{
public:
    ChatMessageEvent(const ChatMessage& message, int32_t number)
        : Event(EventId::ChatMessage), message(message), number(number)
    {
    }
    ChatMessage message;
    int32_t number;
};

// The user sends a line: to every member (recipient 0) or privately to one.
class SendChatMessageEvent : public Event
{
public:
    SendChatMessageEvent(const std::string& text, uint32_t recipientId)
        : Event(EventId::SendChatMessage), text(text), recipientId(recipientId)
    {
    }
    std::string text;
    uint32_t recipientId;
};
