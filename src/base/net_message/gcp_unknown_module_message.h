// GcpUnknownModuleMessage: stands in for a nested message of a module that this program does not know.
#pragma once

#include "base/net_message/net_message.h"

// Type word 0xFFFFFFFF; reads and writes nothing and does nothing when dispatched. A group
// data transfer holds its nested message alone in a dynamic block, so the unknown
// message's bytes stay in that block's kept tail and are passed on unchanged.
class GcpUnknownModuleMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = 0xFFFFFFFFu;
    GcpUnknownModuleMessage() : NetMessage(kType) {}
    void Serialize() override {}
    void Dispatch(NetworkCommunicationNode* /*node*/) override {}
};
