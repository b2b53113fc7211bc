// Message factories and the process-wide table of message classes.
#include "base/net_message/message_factory.h"

#include <map>

#include "base/debug/debug.h"
#include "base/net_message/net_message.h"
#include "base/thread/thread_annotations.h"

namespace
{

struct Table
{
    Mutex lock;
    std::map<uint32_t, NetMessageCreator> creators GUARDED_BY(lock);
};

Table& GetTable()
{
    static Table table;
    return table;
}

} // namespace

bool NetMessageFactory::ReadTypeWord(const uint8_t* data, int32_t length, uint32_t& type)
{
    if (data == nullptr || length < 4)
        return false;
    type = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    return true;
}

void NetMessageFactory::CreateAndRead(RefPtr<NetMessage>& out, NetMessageCreator creator, const uint8_t* data,
                                      int32_t length)
{
    out.Release();
    if (creator == nullptr)
        return;
    RefPtr<NetMessage> message(creator());
    if (!message)
        return;
    if (message->ReadFrom(data, length, true) == nullptr)
        return;
    out = message;
}

bool NetMessageRegistry::Register(uint32_t typeWord, NetMessageCreator creator)
{
    if (creator == nullptr || MessageNumberOfType(typeWord) == 0)
    {
        DEBUG_ASSERT("cannot register message type 0x%X", typeWord);
        return false;
    }
    Table& table = GetTable();
    MutexLock guard(table.lock);
    auto found = table.creators.find(typeWord);
    if (found != table.creators.end())
    {
        if (found->second == creator)
            return true;
        DEBUG_ASSERT("message type 0x%X is registered twice", typeWord);
        return false;
    }
    table.creators.emplace(typeWord, creator);
    return true;
}

NetMessageCreator NetMessageRegistry::Find(uint32_t typeWord)
{
    Table& table = GetTable();
    MutexLock guard(table.lock);
    auto found = table.creators.find(typeWord);
    return found == table.creators.end() ? nullptr : found->second;
}

bool NetMessageRegistry::HasModule(uint16_t moduleId)
{
    Table& table = GetTable();
    MutexLock guard(table.lock);
    for (const auto& entry : table.creators)
    {
        if (ModuleIdOfType(entry.first) == moduleId)
            return true;
    }
    return false;
}

void ModuleMessageFactory::Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length,
                                  uint16_t number)
{
    out.Release();
    if (number == 0)
    {
        uint32_t type = 0;
        if (!ReadTypeWord(data, length, type))
            return;
        number = MessageNumberOfType(type);
    }
    CreateAndRead(out, NetMessageRegistry::Find(MakeMessageType(number, moduleId_)), data, length);
}
