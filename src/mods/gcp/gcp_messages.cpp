// The group protocol messages: their wire forms and their registration.
#include "mods/gcp/gcp_messages.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>

#include "base/debug/debug.h"

namespace
{

// Gives each message class a plain function of one shared signature, so that the registration
// table can hold them side by side. T must be constructible without arguments; its fields are
// filled afterwards by reading.
template <class T> NetMessage* Create()
{
    return new T();
}

} // namespace

// The handler interface is a sibling base of the node (Gcp derives from both), so only a
// dynamic_cast can cross over to it. A null node, or one that handles no group protocol messages,
// gives null here and the message is silently ignored.
void GcpMessage::Dispatch(NetworkCommunicationNode* node)
{
    GcpMessageHandler* handler = dynamic_cast<GcpMessageHandler*>(node);
    if (handler != nullptr)
        handler->HandleGcpMessage(*this);
}

// Entry 0 of the address list counts as the source. Without an entry the result is address 0 with
// port 0, so callers need no separate check before reading it.
sockaddr_in GcpMessage::GetSource() const
{
    return GetAddressCount() > 0 ? GetAddress(0) : MakeIPv4Address(0, 0);
}

// ---- 1: join request ----

GcpJoinRequestMessage::GcpJoinRequestMessage() : GcpMessage(GcpMessageNumber::JoinRequest) {}

GcpJoinRequestMessage::GcpJoinRequestMessage(uint32_t joinId, const UserInfo& inviter,
                                             uint32_t furtherParticipants)
    : GcpMessage(GcpMessageNumber::JoinRequest), joinId(joinId), furtherParticipants(furtherParticipants),
      inviter(inviter)
{
}

// Replaces what an earlier call stored, since idCount starts again at 0. The order of memberIds
// must follow the order of the lists, because only the position ties an id to its list.
void GcpJoinRequestMessage::SetOtherMembers(const IceCandidateGroupList& lists, const uint32_t* memberIds,
                                            int32_t count)
{
    candidateGroupList = lists;
    idCount = 0;
    for (int32_t i = 0; i < count && i < GcpWire::MaxIds; ++i)
        ids[idCount++] = memberIds[i];
}

// The same code reads and writes, so the order of the calls is the wire form: moving or inserting
// one changes both directions at once.
void GcpJoinRequestMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU16(version);
    SerializeU32(joinId);
    SerializeString(title);
    SerializeString(description);
    SerializeU8(securityFlag);
    SerializeU32(furtherParticipants);
    SerializeObject(inviter);
    SerializeU8(mark);
    SerializeObject(candidateGroupList);
    // Must come before the array: when reading, the value just received sets how many ids are
    // taken.
    SerializeU32(idCount);
    // More than 20 ids exceed the array: the read fails.
    SerializeU32Array(ids, static_cast<int32_t>(idCount), static_cast<int32_t>(sizeof ids));
    StartDynamic();
    SerializeString(sipAddress);
    SerializeU8(sipFlag);
    SerializeU8(kind);
    EndDynamic();
}

// ---- 2: join disconnect ----

GcpJoinDisconnectMessage::GcpJoinDisconnectMessage() : GcpMessage(GcpMessageNumber::JoinDisconnect) {}

GcpJoinDisconnectMessage::GcpJoinDisconnectMessage(uint32_t joinId, uint16_t reasonCode,
                                                   const std::string& reasonText)
    : GcpMessage(GcpMessageNumber::JoinDisconnect), joinId(joinId), reasonCode(reasonCode),
      reasonText(reasonText)
{
}

// Unlike in the join request, the id count and the ids lie inside the dynamic block, after the
// fixed fields.
void GcpJoinDisconnectMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(joinId);
    SerializeU16(reasonCode);
    SerializeString(reasonText);
    StartDynamic();
    SerializeU32(idCount);
    // More than 20 ids exceed the array: the read fails.
    SerializeU32Array(ids, static_cast<int32_t>(idCount), static_cast<int32_t>(sizeof ids));
    EndDynamic();
}

// ---- 3 and 7: id and member record ----

GcpJoinRecordMessage::GcpJoinRecordMessage(uint16_t number, uint32_t joinId, const UserInfo& record)
    : GcpMessage(number), joinId(joinId), record(record)
{
}

// One layout serves both message numbers; the number passed to the constructor is what tells them
// apart.
void GcpJoinRecordMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(joinId);
    SerializeObject(record);
    StartDynamic();
    EndDynamic();
}

// ---- 4: connection addition ----

GcpConnectionAdditionMessage::GcpConnectionAdditionMessage()
    : GcpMessage(GcpMessageNumber::ConnectionAddition)
{
}

GcpConnectionAdditionMessage::GcpConnectionAdditionMessage(uint32_t joinId, uint32_t joinerId,
                                                           const UserInfo& sender, uint32_t position)
    : GcpMessage(GcpMessageNumber::ConnectionAddition), joinId(joinId), joinerId(joinerId), sender(sender),
      position(position)
{
}

// The group size on the wire is one more than the ids that follow. With count 3, groupSize is 4
// and Serialize sends 3 ids; a count of 25 is cut to 20 and gives 21, the largest size a reader
// takes. count must not be negative.
void GcpConnectionAdditionMessage::SetOtherMembers(const IceCandidateGroupList& lists,
                                                   const uint32_t* memberIds, int32_t count)
{
    candidateGroupList = lists;
    if (count > GcpWire::MaxIds)
        count = GcpWire::MaxIds;
    for (int32_t i = 0; i < count; ++i)
        ids[i] = memberIds[i];
    groupSize = static_cast<uint32_t>(count) + 1;
}

void GcpConnectionAdditionMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(joinId);
    SerializeU32(groupSize);
    SerializeU32(joinerId);
    SerializeObject(sender);
    SerializeU32(position);
    SerializeObject(candidateGroupList);
    // N - 1 ids follow; N = 0 or N > 21 exceeds the array and the read fails.
    SerializeU32Array(ids, static_cast<int32_t>(groupSize - 1), static_cast<int32_t>(sizeof ids));
    StartDynamic();
    EndDynamic();
}

// ---- one id, two ids ----

GcpOneIdMessage::GcpOneIdMessage(uint16_t number, uint32_t id) : GcpMessage(number), id(id) {}

void GcpOneIdMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(id);
    StartDynamic();
    EndDynamic();
}

GcpTwoIdMessage::GcpTwoIdMessage(uint16_t number, uint32_t first, uint32_t second)
    : GcpMessage(number), first(first), second(second)
{
}

void GcpTwoIdMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(first);
    SerializeU32(second);
    StartDynamic();
    EndDynamic();
}

// ---- 14: data transfer ----

GcpDataTransferMessage::GcpDataTransferMessage() : GcpMessage(GcpMessageNumber::DataTransfer) {}

// For derived transfers, which share the fields but travel under a number of their own.
GcpDataTransferMessage::GcpDataTransferMessage(uint16_t number) : GcpMessage(number) {}

GcpDataTransferMessage::GcpDataTransferMessage(uint32_t sender, uint32_t sequence,
                                               const RefPtr<NetMessage>& moduleMessage)
    : GcpMessage(GcpMessageNumber::DataTransfer), sender(sender), sequence(sequence),
      moduleMessage(moduleMessage)
{
}

// The delivery block is opened and closed even when nothing goes into it, so that the module
// message is found in the second block in every case.
void GcpDataTransferMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(sender);
    SerializeU32(sequence);
    StartDynamic();
    SerializeDeliveryBlock();
    EndDynamic();
    StartDynamic();
    ManagedMessageFactory factory;
    // A transfer read with an empty block carries no module message and writes none.
    if (IsReading() || moduleMessage)
        SerializeMessage(moduleMessage, factory);
    EndDynamic();
}

// ---- 16: compressed data transfer ----

GcpCompressedDataTransferMessage::GcpCompressedDataTransferMessage()
    : GcpDataTransferMessage(GcpMessageNumber::CompressedDataTransfer)
{
}

// The fields belong to the base class, so they are assigned here and cannot stand in the
// initializer list. The payload stays empty until the caller fills it.
GcpCompressedDataTransferMessage::GcpCompressedDataTransferMessage(uint32_t senderId, uint32_t sequenceNumber)
    : GcpDataTransferMessage(GcpMessageNumber::CompressedDataTransfer)
{
    sender = senderId;
    sequence = sequenceNumber;
}

// Calls NetMessage::Serialize and not that of the base class, because the layout differs: the
// packed bytes take the place of the module message, and only the delivery block follows them.
void GcpCompressedDataTransferMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(sender);
    SerializeU32(sequence);
    SerializeU8(packing);
    uint32_t count = static_cast<uint32_t>(payload.size());
    SerializeU32(count);
    if (IsReading())
    {
        // Checked against what remains before the array is allocated.
        // A count over 4000 fails below without an allocation.
        payload.clear();
        if (count <= GcpWire::PackCapacity && CheckCount(count, 1))
            payload.assign(count, 0);
    }
    // Clamping before the cast keeps a huge count from turning negative: 0xFFFFFFFF becomes 4001,
    // just over the limit, and is refused as too long.
    const int32_t length = static_cast<int32_t>(
        IsReading() ? (count <= GcpWire::PackCapacity ? count : GcpWire::PackCapacity + 1) : payload.size());
    // Reached when no buffer was allocated for a count above 0, for example 300 announced with 100
    // bytes left. The call is there to fail the read, and relies on the length being refused
    // before the null pointer is used.
    if (IsReading() && payload.size() != static_cast<size_t>(length))
    {
        SerializeBytes(nullptr, length, static_cast<int32_t>(GcpWire::PackCapacity));
        return;
    }
    SerializeBytes(payload.data(), length, static_cast<int32_t>(GcpWire::PackCapacity));
    StartDynamic();
    SerializeDeliveryBlock();
    EndDynamic();
}

// Holds up to two groups, destinations and then relay data, either of which may be absent at the
// end. deliveryGroupsRead_ keeps how many were received, so that a message read and written again
// has the same shape: one received with a destination count of 0 and no relay group writes that 0
// again and stops.
void GcpDataTransferMessage::SerializeDeliveryBlock()
{
    if (IsReading())
        deliveryGroupsRead_ = 0;
    // When writing, a relayer alone still brings out the destination group with count 0, since the
    // relay group can only be found behind it.
    if (IsReading() ? AtBlockEnd() : destinationCount == 0 && relayer == 0 && deliveryGroupsRead_ < 1)
        return;
    if (IsReading())
        deliveryGroupsRead_ = 1;
    SerializeU32(destinationCount);
    // A count beyond an array fails the read before anything is copied.
    SerializeU32Array(
        destinationIds,
        destinationCount > NetMessage::kMaxDestinations ? -1 : static_cast<int32_t>(destinationCount),
        static_cast<int32_t>(sizeof destinationIds));
    if (IsReading() ? AtBlockEnd() : relayer == 0 && deliveryGroupsRead_ < 2)
        return;
    if (IsReading())
        deliveryGroupsRead_ = 2;
    SerializeU32(relayer);
    SerializeU32(relayedCount);
    // Each relayed sender takes two numbers, so a relayedCount of 3 means 6 values. The bound is
    // tested before doubling, as 0x80000001 doubled would wrap to 2 and pass.
    SerializeU32Array(relayedSequences,
                      relayedCount > kMaxRelayedSenders ? -1 : static_cast<int32_t>(2 * relayedCount),
                      static_cast<int32_t>(sizeof relayedSequences));
}

// Gives "address:port". The port is held in network byte order and needs ntohs to read as the
// usual number.
std::string GcpAddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// May be called repeatedly and from several threads: the first call registers, and the others
// return once that is done.
void RegisterGcpMessages()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // The position is the message number less one: number 14 creates
                       // creators[13], the data transfer. Entries must stay in number order, or a
                       // received number would create the wrong class.
                       const NetMessageCreator creators[] = {
                           &Create<GcpJoinRequestMessage>,
                           &Create<GcpJoinDisconnectMessage>,
                           &Create<GcpJoinConfirmMessage>,
                           &Create<GcpConnectionAdditionMessage>,
                           &Create<GcpConnectionAdditionConfirmMessage>,
                           &Create<GcpConnectionMulticastMessage>,
                           &Create<GcpJoinAnnounceMessage>,
                           &Create<GcpLeaveAnnounceMessage>,
                           &Create<GcpLeaveRequestMessage>,
                           &Create<GcpLeaveConfirmMessage>,
                           &Create<GcpTokenForwardMessage>,
                           &Create<GcpTokenForwardConfirmMessage>,
                           &Create<GcpTokenAcknowledgeMessage>,
                           &Create<GcpDataTransferMessage>,
                           &Create<GcpDataAcknowledgeMessage>,
                           &Create<GcpCompressedDataTransferMessage>,
                       };
                       // The upper bound must equal the number of entries above; a new message
                       // needs both changed.
                       for (uint16_t number = 1; number <= 16; ++number)
                       {
                           NetMessageRegistry::Register(MakeMessageType(number, ModuleId::Gcp),
                                                        creators[number - 1]);
                       }
                   });
}
