// ActiveMessage: a message that acts on the module that receives it.
#pragma once

class NetworkCommunicationNode;

class ActiveMessage
{
public:
    virtual ~ActiveMessage() = default;
    // Runs in the receiving module's thread; node is that module's node part.
    virtual void Dispatch(NetworkCommunicationNode* node) = 0;
};
