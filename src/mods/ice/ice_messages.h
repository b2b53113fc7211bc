// The ICE module's messages: candidate offers and answers, remote-candidate hints and the
// raw STUN datagrams that travel in and out through the network module.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "base/net_message/net_message.h"
#include "member/ice_candidate_list.h"
#include "mods/network/network.h"

class IceOfferMessage;
class IceAnswerMessage;
class IceRemoteCandidateMessage;

// The module side of the messages' Dispatch: the receiving node is converted to this.
class IceMessageHandler
{
public:
    virtual ~IceMessageHandler() = default;
    virtual void OnIceOffer(IceOfferMessage& message) = 0;
    virtual void OnIceAnswer(IceAnswerMessage& message) = 0;
    virtual void OnIceRemoteCandidate(IceRemoteCandidateMessage& message) = 0;
    // A received STUN datagram (built by the network module; the module recognises it by
    // its type word, its own Dispatch does nothing).
    virtual void OnStunIncoming(StunIncomingMessage& message) = 0;
};

namespace IceMessageNumber
{
constexpr uint16_t StunBindingRequest = 1;
constexpr uint16_t LastStunProtocol = 18;
constexpr uint16_t Offer = 19;
constexpr uint16_t Answer = 20;
constexpr uint16_t RemoteCandidate = 21;
constexpr uint16_t StunIncoming = 22;
} // namespace IceMessageNumber

// Largest datagram a raw message holds.
constexpr int32_t kMaxStunDatagramBytes = 65532;

// The sender of a received message: its first destination address; false when it has none.
bool GetMessageSender(const NetMessage& message, sockaddr_in& sender);

// Offer and answer share one layout:
//   offset  size  field
//   0       4     type word 0x131005 (offer) or 0x141005 (answer)
//   4       4     join id
//   8       ...   candidates: IceCandidateList (list id, count, candidates)
//   ...     4     member id (0 in every message this client builds)
//   ...     4+    dynamic block, empty when written; unknown contents are kept
class IceCandidatesMessage : public NetMessage
{
public:
    explicit IceCandidatesMessage(uint32_t type) : NetMessage(type) {}
    void Serialize() override;

    uint32_t joinId = 0;
    IceCandidateList candidates;
    uint32_t memberId = 0;
};

class IceOfferMessage : public IceCandidatesMessage
{
public:
    IceOfferMessage() : IceCandidatesMessage(MakeMessageType(IceMessageNumber::Offer, ModuleId::Ice)) {}
    void Dispatch(NetworkCommunicationNode* node) override;
};

class IceAnswerMessage : public IceCandidatesMessage
{
public:
    IceAnswerMessage() : IceCandidatesMessage(MakeMessageType(IceMessageNumber::Answer, ModuleId::Ice)) {}
    void Dispatch(NetworkCommunicationNode* node) override;
};

//   offset  size  field
//   0       4     type word 0x151005
//   4       4     list id of the sending client
class IceRemoteCandidateMessage : public NetMessage
{
public:
    IceRemoteCandidateMessage()
        : NetMessage(MakeMessageType(IceMessageNumber::RemoteCandidate, ModuleId::Ice))
    {
    }
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;

    uint32_t listId = 0;
};

// A raw datagram: its serialized form is the datagram bytes themselves, without a type
// word. Read from the system's own protocol it holds nothing.
class StunRawMessage : public NetMessage
{
public:
    explicit StunRawMessage(uint32_t type) : NetMessage(type) {}
    void Serialize() override;

    // Copies the datagram; false (and nothing kept) above kMaxStunDatagramBytes.
    bool SetDatagram(const uint8_t* data, int32_t length);
    const std::vector<uint8_t>& GetDatagram() const { return datagram_; }

private:
    std::vector<uint8_t> datagram_;
};

// A STUN message to send unchanged, without the product prefix (type word 0x1007).
class StunOutgoingMessage : public StunRawMessage
{
public:
    StunOutgoingMessage() : StunRawMessage(MakeMessageType(0, ModuleId::RawDatagram)) {}
};

// Number 1 of the ICE table: built as a raw outgoing datagram; does nothing when received.
class StunBindingRequestMessage : public StunRawMessage
{
public:
    StunBindingRequestMessage() : StunRawMessage(MakeMessageType(0, ModuleId::RawDatagram)) {}
};

// Numbers 2 to 18: STUN message classes that carry only their type word and do nothing.
template <uint16_t Number> class StunProtocolMessage : public NetMessage
{
public:
    StunProtocolMessage() : NetMessage(MakeMessageType(Number, ModuleId::Ice)) {}
};
using StunBindingResponseMessage = StunProtocolMessage<2>;
using StunBindingErrorResponseMessage = StunProtocolMessage<3>;
using StunSharedSecretRequestMessage = StunProtocolMessage<4>;
using StunSharedSecretResponseMessage = StunProtocolMessage<5>;
using StunSharedSecretErrorResponseMessage = StunProtocolMessage<6>;
using StunAllocateRequestMessage = StunProtocolMessage<7>;
using StunAllocateResponseMessage = StunProtocolMessage<8>;
using StunAllocateErrorResponseMessage = StunProtocolMessage<9>;
using StunSendIndicationMessage = StunProtocolMessage<10>;
using StunDataIndicationMessage = StunProtocolMessage<11>;
using StunSetActiveDestinationRequestMessage = StunProtocolMessage<12>;
using StunSetActiveDestinationResponseMessage = StunProtocolMessage<13>;
using StunSetActiveDestinationErrorResponseMessage = StunProtocolMessage<14>;
using StunConnectRequestMessage = StunProtocolMessage<15>;
using StunConnectResponseMessage = StunProtocolMessage<16>;
using StunConnectErrorResponseMessage = StunProtocolMessage<17>;
using StunConnectStatusIndicationMessage = StunProtocolMessage<18>;

// Registers the 22 message classes of module 0x1005 with the message table; safe to
// call more than once.
void RegisterIceMessages();

// The factory of module 0x1005: message numbers 1 to 22.
class IceMessageFactory : public ModuleMessageFactory
{
public:
    IceMessageFactory();
};
