// NetworkMessageFactory: the module-id dispatch and the registration of this module's classes.
#include "mods/network/network_message_factory.h"

#include "mods/network/media_messages.h"
#include "mods/network/qos_messages.h"

// Turns received bytes into a message: the type word selects a creator, and CreateAndRead builds
// from it and the bytes. Create tries the remembered creators first; on a miss it requires a
// served module id, asks the shared registry and keeps what it finds. The constructor registers
// the classes and the served ids before the first message can arrive.
void NetworkMessageFactory::RegisterMessages()
{
    NetMessageRegistry::Register<AudioDataMessage>();
    NetMessageRegistry::Register<AudioSyncMessage>();
    NetMessageRegistry::Register<VideoDataMessage>();
    NetMessageRegistry::Register<QosLocalBandWidthMessage>();
    NetMessageRegistry::Register<QosLocalMediaCapsMessage>();
    NetMessageRegistry::Register<QosAsTreeMessage>();
    NetMessageRegistry::Register<QosAsTreeAckMessage>();
}

NetworkMessageFactory::NetworkMessageFactory()
{
    RegisterMessages();
    const uint16_t served[] = {ModuleId::Audio, ModuleId::Video, ModuleId::Ice, ModuleId::Sip,
                               ModuleId::Qos,   ModuleId::Gcp,   ModuleId::Ftm};
    for (uint16_t moduleId : served)
        AddModule(moduleId);
}

void NetworkMessageFactory::AddModule(uint16_t moduleId)
{
    // A second call with the same id changes nothing, so an id has at most one factory.
    for (const auto& factory : factories_)
    {
        if (factory->GetModuleId() == moduleId)
            return;
    }
    factories_.push_back(std::make_unique<ModuleMessageFactory>(moduleId));
}

void NetworkMessageFactory::Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length,
                                   uint16_t /*number*/)
{
    // Emptied first, so the early return and an unserved module id leave no message from an
    // earlier call in out.
    out.Release();
    uint32_t type = 0;
    if (!ReadTypeWord(data, length, type))
        return;
    const auto known = creators_.find(type);
    if (known != creators_.end())
    {
        CreateAndRead(out, known->second, data, length);
        return;
    }
    const uint16_t moduleId = ModuleIdOfType(type);
    for (const auto& factory : factories_)
    {
        if (factory->GetModuleId() != moduleId)
            continue;
        // The class its module's factory would create: the one registered for the type word.
        const NetMessageCreator creator =
            MessageNumberOfType(type) ? NetMessageRegistry::Find(type) : nullptr;
        // A type without a class is not stored: unknown type words cannot grow the map, and a
        // class registered later is still found.
        if (creator)
            creators_.emplace(type, creator);
        CreateAndRead(out, creator, data, length);
        return;
    }
}
