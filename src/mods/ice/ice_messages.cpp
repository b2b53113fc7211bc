// The ICE module's messages: wire forms, dispatch onto the module and registration.
#include "mods/ice/ice_messages.h"

#include <utility>

namespace
{
// Converts ICE messages between wire and object form and hands received ones to the module.
// RegisterIceMessages enters one Create function per message number in the registry, so a type
// word leads to an empty object. Serialize serves both directions with one field order, so a
// change there alters reading and writing alike. Dispatch then goes through DispatchTo to the
// matching IceMessageHandler method.
template <class T>
void DispatchTo(NetworkCommunicationNode* node, T& message, void (IceMessageHandler::*handler)(T&))
{
    // A null node, or one that is no IceMessageHandler, gives a null pointer here, and the message
    // is dropped without a report.
    IceMessageHandler* module = dynamic_cast<IceMessageHandler*>(node);
    if (module != nullptr)
    {
        (module->*handler)(message);
    }
}

template <class T> NetMessage* Create()
{
    return new T();
}

template <uint16_t Number> void RegisterProtocolMessages()
{
    NetMessageRegistry::Register(MakeMessageType(Number, ModuleId::Ice),
                                 &Create<StunProtocolMessage<Number>>);
    // The test must be constexpr: a plain if would still instantiate number 19 and onwards without
    // end. Starting from 2, the recursion registers 17 classes and stops at 18.
    if constexpr (Number < IceMessageNumber::LastStunProtocol)
    {
        RegisterProtocolMessages<Number + 1>();
    }
}
} // namespace

bool GetMessageSender(const NetMessage& message, sockaddr_in& sender)
{
    if (message.GetAddressCount() < 1)
    {
        return false;
    }
    sender = message.GetAddress(0);
    return true;
}

void IceCandidatesMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(joinId);
    SerializeObject(candidates);
    SerializeU32(memberId);
    StartDynamic();
    EndDynamic();
}

void IceOfferMessage::Dispatch(NetworkCommunicationNode* node)
{
    DispatchTo(node, *this, &IceMessageHandler::OnIceOffer);
}

void IceAnswerMessage::Dispatch(NetworkCommunicationNode* node)
{
    DispatchTo(node, *this, &IceMessageHandler::OnIceAnswer);
}

void IceRemoteCandidateMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
}

void IceRemoteCandidateMessage::Dispatch(NetworkCommunicationNode* node)
{
    DispatchTo(node, *this, &IceMessageHandler::OnIceRemoteCandidate);
}

void StunRawMessage::Serialize()
{
    // The base Serialize is not called in either direction, which keeps the type word out of the
    // datagram.
    if (IsReading())
    {
        datagram_.clear();
        return;
    }
    if (datagram_.empty())
    {
        return;
    }
    SerializeBytes(datagram_.data(), static_cast<int32_t>(datagram_.size()),
                   static_cast<int32_t>(datagram_.size()));
}

bool StunRawMessage::SetDatagram(const uint8_t* data, int32_t length)
{
    // Clearing first means a refused call leaves no older datagram behind. 65532 bytes are
    // accepted, 65533 refused; length 0 with a non-null pointer succeeds and holds nothing. The
    // data must not point into this message's own buffer.
    datagram_.clear();
    if (data == nullptr || length < 0 || length > kMaxStunDatagramBytes)
    {
        return false;
    }
    datagram_.assign(data, data + length);
    return true;
}

void RegisterIceMessages()
{
    NetMessageRegistry::Register(MakeMessageType(IceMessageNumber::StunBindingRequest, ModuleId::Ice),
                                 &Create<StunBindingRequestMessage>);
    RegisterProtocolMessages<2>();
    NetMessageRegistry::Register(MakeMessageType(IceMessageNumber::Offer, ModuleId::Ice),
                                 &Create<IceOfferMessage>);
    NetMessageRegistry::Register(MakeMessageType(IceMessageNumber::Answer, ModuleId::Ice),
                                 &Create<IceAnswerMessage>);
    NetMessageRegistry::Register(MakeMessageType(IceMessageNumber::RemoteCandidate, ModuleId::Ice),
                                 &Create<IceRemoteCandidateMessage>);
    NetMessageRegistry::Register(MakeMessageType(IceMessageNumber::StunIncoming, ModuleId::Ice),
                                 &Create<StunIncomingMessage>);
}

IceMessageFactory::IceMessageFactory() : ModuleMessageFactory(ModuleId::Ice)
{
    RegisterIceMessages();
}
