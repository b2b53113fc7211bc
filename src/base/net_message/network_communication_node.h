// NetworkCommunicationNode: one node of the message stack, sending down and receiving up.
#pragma once

#include <cstdint>

#include "base/event/ref_ptr.h"

class NetMessage;

// Messages go down through SendNetMessage to the node below (the sender) and come up
// through ReceiveNetMessage from it. Both run in the caller's thread and only queue or
// forward. The nodes are set during start-up wiring and are not owned.
class NetworkCommunicationNode
{
public:
    virtual ~NetworkCommunicationNode() = default;

    virtual void SendNetMessage(const RefPtr<NetMessage>& message) = 0;
    // SendNetMessage that tells whether the node took the message: false when it refused
    // it at once (its queue is full), so that the caller can report it or try later. The
    // base takes every message.
    virtual bool TrySendNetMessage(const RefPtr<NetMessage>& message)
    {
        SendNetMessage(message);
        return true;
    }
    virtual void ReceiveNetMessage(const RefPtr<NetMessage>& message) = 0;

    // Sets the node below, through which this node sends.
    virtual void SetSender(NetworkCommunicationNode* below);
    // Sets the node above that receives from this node; the base ignores the module id.
    virtual void SetReceiver(NetworkCommunicationNode* above, uint16_t moduleId);

    NetworkCommunicationNode* GetSender() const { return sender_; }
    NetworkCommunicationNode* GetReceiver() const { return receiver_; }

protected:
    NetworkCommunicationNode* sender_ = nullptr;
    NetworkCommunicationNode* receiver_ = nullptr;
};
