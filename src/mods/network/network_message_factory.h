// NetworkMessageFactory: rebuilds a received own message with the factory of its module id.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/net_message/net_message.h"

// Dispatch by the module id in the type word:
//   module id  factory
//   0x1002     audio:  AudioDataMessage, AudioSyncMessage
//   0x1003     video:  VideoDataMessage
//   0x1005     ICE and STUN messages (registered by the ICE module)
//   0x1006     SIP messages (registered by the SIP module)
//   0x1008     QoS:    the four QoS messages
//   0x1009     group protocol messages (registered by the group protocol)
//   0x1084     file-transfer messages (registered by the file-transfer module)
//   other      none: no message
// Each module factory creates the class registered for the type word (NetMessageRegistry)
// and reads it from the bytes; bytes after the message are ignored. Unknown types and
// bodies that do not read give no message. Lists and chat travel inside group data and
// never arrive here directly. The creator found for a type word is remembered, so a
// message type that arrives again is built without a look-up in the shared table and its
// lock; only types that have a class are remembered. Used by one thread at a time.
class NetworkMessageFactory : public NetMessageFactory
{
public:
    // Registers the audio, video and QoS classes.
    NetworkMessageFactory();

    // number is ignored: the type word is read from the data.
    void Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length, uint16_t number) override;

    // Serves one more module id by its registered classes (test tools' own modules). Call
    // before the network thread runs.
    void AddModule(uint16_t moduleId);

    // Registers the message classes of this module (idempotent).
    static void RegisterMessages();

private:
    std::vector<std::unique_ptr<ModuleMessageFactory>> factories_;
    std::unordered_map<uint32_t, NetMessageCreator> creators_; // by type word, of served modules
};
