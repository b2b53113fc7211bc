// StunIncomingMessage and SipIncomingMessage: received STUN and SIP datagrams, handed up as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/net_message/net_message.h"
#include "mods/network/datagram_format.h"

// The network module wraps every received datagram that is neither an own datagram nor
// classified otherwise into one of these, with the sender as its first address, and hands
// it to the receiver for the message's module id (ICE for STUN, SIP for SIP). Dispatch
// does nothing: the receiving module recognises the message by its type word and reads
// the raw bytes.
//
// Serialized form (for modules that pass one on as a message of their own):
//   offset  size  field
//   0       4     type word
//   4       4     datagram length n, at most 65532
//   8       n     the datagram as received
class RawIncomingMessage : public NetMessage
{
public:
    static constexpr size_t kMaxBytes = Datagram::kBufferBytes;

    void Serialize() override;

    // Copies at most kMaxBytes of the datagram.
    void SetData(const uint8_t* data, size_t length);
    const std::vector<uint8_t>& GetData() const { return data_; }

protected:
    explicit RawIncomingMessage(uint32_t type) : NetMessage(type) {}

private:
    std::vector<uint8_t> data_;
};

// A STUN datagram for the ICE module (type word 0x161005).
class StunIncomingMessage : public RawIncomingMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(22, ModuleId::Ice);
    StunIncomingMessage() : RawIncomingMessage(kType) {}
    StunIncomingMessage(const uint8_t* datagram, size_t length) : StunIncomingMessage()
    {
        SetData(datagram, length);
    }
};

// A SIP datagram for the SIP module (type word 0x11006).
class SipIncomingMessage : public RawIncomingMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(1, ModuleId::Sip);
    SipIncomingMessage() : RawIncomingMessage(kType) {}
    SipIncomingMessage(const uint8_t* datagram, size_t length) : SipIncomingMessage()
    {
        SetData(datagram, length);
    }
};
