// SipOutgoingMessage: a prepared SIP datagram that the network module sends as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/net_message/net_message.h"

// Type word 0x1007 (a raw datagram): the network module writes it with WriteTo and sends
// the bytes without product prefix or splitting to the one address added to it.
//
// Serialized form: the datagram bytes, nothing else (no type word).
class SipOutgoingMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(0, ModuleId::RawDatagram);
    static constexpr size_t kMaxBytes = 65532;

    SipOutgoingMessage() : NetMessage(kType) {}
    // Copies the bytes; false (and nothing kept) when they exceed kMaxBytes.
    bool SetData(const void* bytes, size_t length);
    const std::vector<uint8_t>& GetData() const { return data_; }

    void Serialize() override;
    void Dispatch(NetworkCommunicationNode*) override {}

private:
    std::vector<uint8_t> data_;
};
