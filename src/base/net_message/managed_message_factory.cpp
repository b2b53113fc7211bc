// ManagedMessageFactory: selecting the factory of a nested message by its module id.
#include "base/net_message/managed_message_factory.h"

#include "base/net_message/net_message.h"

void ManagedMessageFactory::Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length,
                                   uint16_t /*number*/)
{
    out.Release();
    uint32_t type = 0;
    if (!ReadTypeWord(data, length, type))
        return;
    const uint16_t moduleId = ModuleIdOfType(type);
    const bool managed =
        moduleId == ModuleId::DListManager || moduleId == ModuleId::Chat || moduleId == ModuleId::Ftm;
    if (managed && NetMessageRegistry::HasModule(moduleId))
    {
        ModuleMessageFactory(moduleId).Create(out, data, length, MessageNumberOfType(type));
        return;
    }
    out = RefPtr<NetMessage>(new GcpUnknownModuleMessage());
}
