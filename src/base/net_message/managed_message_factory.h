// ManagedMessageFactory: builds the messages that travel inside group data transfers.
#pragma once

#include "base/net_message/message_factory.h"

// Reads the type word and selects by its module id: the lists (0x1080), chat (0x1082)
// and file transfer (0x1084) modules create their registered classes by the type word's
// number. Any other module id, or one of these modules when it is not part of the build
// (nothing registered), gives a new GcpUnknownModuleMessage that consumes no bytes.
// Data of fewer than 4 bytes gives an empty handle.
class ManagedMessageFactory : public NetMessageFactory
{
public:
    // Test tools may name one module of their own (its classes registered) whose messages
    // then travel inside group data like those of the three modules; 0 removes it.
    static void SetTestModule(uint16_t moduleId);

    void Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length, uint16_t number) override;
};
