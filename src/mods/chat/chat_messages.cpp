// The chat messages: wire forms, the factory and the dispatch of a line onto the chat module.
#include "mods/chat/chat_messages.h"

#include "mods/chat/chat.h"

// A 64-bit field: low word, then high word.
#define SERIALIZE_U64(field)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        uint32_t low = static_cast<uint32_t>(field);                                                         \
        uint32_t high = static_cast<uint32_t>((field) >> 32);                                                \
        SerializeU32(low);                                                                                   \
        SerializeU32(high);                                                                                  \
        (field) = static_cast<uint64_t>(high) << 32 | low;                                                   \
    } while (0)

// Describes how the chat messages are read and written, and hands a received text line on.
// Creating the factory fills the message table first, so that a message can then be made from its
// number. Each Serialize runs the same statements in both directions: a field is written out or
// replaced by the value read, which is why SERIALIZE_U64 splits a field and then joins it again.
// Dispatch passes the finished line to the chat node.
void RegisterChatMessages()
{
    NetMessageRegistry::Register<ChatInviteMessage>();
    NetMessageRegistry::Register<ChatLeaveMessage>();
    NetMessageRegistry::Register<ChatMessageMessage>();
}

ChatMessageFactory::ChatMessageFactory() : ModuleMessageFactory(ModuleId::Chat)
{
    RegisterChatMessages();
}

void ChatMessageMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(senderId);
    SERIALIZE_U64(roomId);
    SERIALIZE_U64(lineId);
    SERIALIZE_U64(furtherIds[0]);
    SERIALIZE_U64(furtherIds[1]);
    SerializeU32(flags);
    SerializeString(text);
    StartDynamic();
    EndDynamic();
}

void ChatMessageMessage::Dispatch(NetworkCommunicationNode* node)
{
    // A node that is not a Chat gives null here, and the line is dropped silently.
    Chat* chat = dynamic_cast<Chat*>(node);
    if (chat != nullptr)
        chat->OnChatLine(*this);
}

void ChatInviteMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(first);
    SERIALIZE_U64(second);
    SerializeU32(third);
    for (std::vector<uint32_t>& list : lists)
    {
        uint32_t count = static_cast<uint32_t>(list.size());
        SerializeU32(count);
        // When reading, count now holds the received number; it is checked at 4 bytes per value
        // before the resize, so a bad count never sizes the vector.
        if (IsReading())
        {
            if (HasError() || !CheckCount(count, 4))
                return;
            list.resize(count);
        }
        // Runs after the resize, so a reader has room for the values; 3 values make 12 bytes.
        SerializeU32Array(list.data(), static_cast<int32_t>(list.size()),
                          static_cast<int32_t>(4 * list.size()));
    }
    StartDynamic();
    EndDynamic();
}

void ChatLeaveMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(first);
    SERIALIZE_U64(second);
    StartDynamic();
    EndDynamic();
}
