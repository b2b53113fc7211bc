// The round trip the message fuzz targets share: a module's message read from arbitrary bytes
// must write, read again and write the same bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/net_message/message_factory.h"
#include "base/net_message/module_ids.h"
#include "base/net_message/net_message.h"

// Reads the message of the given number and module from body (put behind its type word) and
// aborts unless what reads writes (into room for writeSlack bytes more than were read), reads
// again and writes the same bytes. Returns the message first read, or an empty handle when
// the bytes do not read as one. The module's messages must be registered.
inline RefPtr<NetMessage> ReadWriteReadMessage(uint16_t module, uint16_t number, const uint8_t* body,
                                               size_t bodySize, size_t writeSlack)
{
    const uint32_t type = MakeMessageType(number, module);
    std::vector<uint8_t> bytes(4 + bodySize);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(type >> (8 * i));
    if (bodySize > 0)
        std::memcpy(bytes.data() + 4, body, bodySize);

    NetMessageCreator creator = NetMessageRegistry::Find(type);
    if (creator == nullptr)
        abort();
    RefPtr<NetMessage> message;
    NetMessageFactory::CreateAndRead(message, creator, bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!message)
        return message;
    std::vector<uint8_t> first(bytes.size() + writeSlack);
    uint8_t* end = message->WriteTo(first.data(), static_cast<int32_t>(first.size()));
    if (end == nullptr)
        abort();
    first.resize(static_cast<size_t>(end - first.data()));
    RefPtr<NetMessage> again;
    NetMessageFactory::CreateAndRead(again, creator, first.data(), static_cast<int32_t>(first.size()));
    if (!again)
        abort();
    std::vector<uint8_t> second(first.size() + 16);
    end = again->WriteTo(second.data(), static_cast<int32_t>(second.size()));
    if (end == nullptr || static_cast<size_t>(end - second.data()) != first.size() ||
        std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
    return message;
}
