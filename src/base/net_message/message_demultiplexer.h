// MessageDemultiplexer<N>: hands each received message to every receiver registered for its module id.
#pragma once

#include <cstdint>

#include "base/debug/debug.h"
#include "base/net_message/net_message.h"

// Sits above a node (Network or Gcp) and below up to N module nodes. The table is filled
// during start-up wiring, before any module thread runs, and only read afterwards.
template <int N> class MessageDemultiplexer : public NetworkCommunicationNode
{
public:
    // Appends the pair; when N pairs are set the failed expectation is reported and the
    // pair is not added.
    void SetReceiver(NetworkCommunicationNode* node, uint16_t moduleId) override
    {
        if (count_ >= N)
        {
            DEBUG_ASSERT("%s", "too many receivers connected to demultiplexer");
            return;
        }
        if (node == nullptr)
        {
            DEBUG_ASSERT("no receiver node for module 0x%X", moduleId);
            return;
        }
        receivers_[count_] = node;
        moduleIds_[count_] = moduleId;
        ++count_;
    }

    // Every pair, in registration order, whose module id equals the low 16 bits of the
    // message's type word gets the message; a message that matches none is dropped.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        if (!message)
            return;
        const uint16_t moduleId = message->GetModuleId();
        for (int32_t i = 0; i < count_; ++i)
        {
            if (moduleIds_[i] == moduleId)
                receivers_[i]->ReceiveNetMessage(message);
        }
    }

    void SendNetMessage(const RefPtr<NetMessage>& /*message*/) override
    {
        DEBUG_ASSERT("%s", "multiplexer does not handle send");
    }

    int32_t GetReceiverCount() const { return count_; }

private:
    NetworkCommunicationNode* receivers_[N] = {};
    uint16_t moduleIds_[N] = {};
    int32_t count_ = 0;
};
