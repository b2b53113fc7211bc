// ManagedMessageFactory: selecting the factory of a nested message by its module id.
#include "base/net_message/managed_message_factory.h"

#include <atomic>

#include "base/net_message/net_message.h"

namespace
{
std::atomic<uint16_t> testModule{0};
}

void ManagedMessageFactory::SetTestModule(uint16_t moduleId)
{
    testModule.store(moduleId);
}

void ManagedMessageFactory::Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length,
                                   uint16_t /*number*/)
{
    out.Release();
    uint32_t type = 0;
    if (!ReadTypeWord(data, length, type))
        return;
    const uint16_t moduleId = ModuleIdOfType(type);
    const bool managed = moduleId == ModuleId::DListManager || moduleId == ModuleId::Chat ||
                         moduleId == ModuleId::Ftm || (moduleId != 0 && moduleId == testModule.load());
    if (managed && NetMessageRegistry::HasModule(moduleId))
    {
        ModuleMessageFactory(moduleId).Create(out, data, length, MessageNumberOfType(type));
        return;
    }
    out = RefPtr<NetMessage>(new GcpUnknownModuleMessage());
}
