// The sixteen group protocol messages of module 0x1009 and their registration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/net_message/net_message.h"
#include "member/user_info.h"

namespace GcpMessageNumber
{
constexpr uint16_t JoinRequest = 1;
constexpr uint16_t JoinDisconnect = 2;
constexpr uint16_t JoinConfirm = 3;
constexpr uint16_t ConnectionAddition = 4;
constexpr uint16_t ConnectionAdditionConfirm = 5;
constexpr uint16_t ConnectionMulticast = 6;
constexpr uint16_t JoinAnnounce = 7;
constexpr uint16_t LeaveAnnounce = 8;
constexpr uint16_t LeaveRequest = 9;
constexpr uint16_t LeaveConfirm = 10;
constexpr uint16_t TokenForward = 11;
constexpr uint16_t TokenForwardConfirm = 12;
constexpr uint16_t TokenAcknowledge = 13;
constexpr uint16_t DataTransfer = 14;
constexpr uint16_t DataAcknowledge = 15;
constexpr uint16_t CompressedDataTransfer = 16;
} // namespace GcpMessageNumber

namespace GcpWire
{
constexpr uint16_t ProtocolVersion = 8;
constexpr int32_t MaxIds = 20;        // member ids in a join request, disconnect or addition
constexpr uint32_t MaxGroupSize = 21; // the largest group size N a connection addition may carry
constexpr uint8_t RequestMark = 0xF0; // join request mark: the invitation is a request
constexpr uint8_t SipFlagSet = 52;    // join request SIP flag values
constexpr uint8_t SipFlagClear = 142;
constexpr uint8_t KindOutsideGroup = 1; // join request sending kinds
constexpr uint8_t KindFromGroup = 2;
constexpr uint8_t PackingStored = 1; // compressed data transfer packings
constexpr uint8_t PackingBzip2 = 2;
constexpr uint32_t PackCapacity = 4000; // bytes of packed module messages, unpacked
} // namespace GcpWire

// Receives the group protocol messages on the module's thread.
class GcpMessage;
class GcpMessageHandler
{
public:
    virtual ~GcpMessageHandler() = default;
    virtual void HandleGcpMessage(GcpMessage& message) = 0;
};

// The base of the sixteen: dispatching hands the message to the node's handler.
class GcpMessage : public NetMessage
{
public:
    explicit GcpMessage(uint16_t number) : NetMessage(MakeMessageType(number, ModuleId::Gcp)) {}
    void Dispatch(NetworkCommunicationNode* node) override;
    // The address the message came from (its first address), or an empty address.
    sockaddr_in GetSource() const;
};

// Message 1: an invitation.
//   order  width     field
//   1      4         type word 0x00011009
//   2      2         protocol version (8)
//   3      4         join id
//   4      var       string: title
//   5      var       string: description
//   6      1         security flag (this client sends 0)
//   7      4         further participants
//   8      var       UserInfo of the inviter (its member id set)
//   9      1         mark (0xF0: a request)
//   10     var       IceCandidateGroupList of the inviter's other members
//   11     4         n, member ids that follow (at most 20)
//   12     4 x n     member ids of the inviter's other members
//   13     4         block length
//   14     var       in the block: string, SIP address
//   15     1         in the block: SIP flag (52 set, else clear)
//   16     1         in the block: sending kind (1 outside a group, 2 from a running group)
class GcpJoinRequestMessage : public GcpMessage
{
public:
    GcpJoinRequestMessage();
    GcpJoinRequestMessage(uint32_t joinId, const UserInfo& inviter, uint32_t furtherParticipants);
    void Serialize() override;

    // Sets the candidate lists and the ids of the other members (at most 20 ids).
    void SetOtherMembers(const IceCandidateGroupList& lists, const uint32_t* ids, int32_t count);

    uint16_t version = GcpWire::ProtocolVersion;
    uint32_t joinId = 0;
    std::string title;
    std::string description;
    uint8_t securityFlag = 0;
    uint32_t furtherParticipants = 0;
    UserInfo inviter;
    uint8_t mark = 0;
    IceCandidateGroupList candidateGroupList;
    uint32_t idCount = 0;
    uint32_t ids[GcpWire::MaxIds] = {};
    std::string sipAddress;
    uint8_t sipFlag = GcpWire::SipFlagClear;
    uint8_t kind = GcpWire::KindOutsideGroup;
};

// Message 2: an invitation refused, withdrawn or given up.
//   order  width  field
//   1      4      type word 0x00021009
//   2      4      join id
//   3      2      reason code
//   4      var    string: reason text
//   5      4      block length
//   6      4      in the block: n, member ids (at most 20)
//   7      4 x n  in the block: member ids that never answered a joining member
class GcpJoinDisconnectMessage : public GcpMessage
{
public:
    GcpJoinDisconnectMessage();
    GcpJoinDisconnectMessage(uint32_t joinId, uint16_t reasonCode,
                             const std::string& reasonText = std::string());
    void Serialize() override;

    uint32_t joinId = 0;
    uint16_t reasonCode = 0;
    std::string reasonText;
    uint32_t idCount = 0;
    uint32_t ids[GcpWire::MaxIds] = {};
};

// Messages 3 (join confirm: the sender's own record) and 7 (join announce: the record of
// the member being announced).
//   order  width  field
//   1      4      type word
//   2      4      join id
//   3      var    UserInfo
//   4      4      block, empty
class GcpJoinRecordMessage : public GcpMessage
{
public:
    GcpJoinRecordMessage(uint16_t number, uint32_t joinId, const UserInfo& record);
    void Serialize() override;

    uint32_t joinId = 0;
    UserInfo record;
};

// Messages 3 and 7 by their names.
template <uint16_t Number> class GcpNumberedJoinRecordMessage : public GcpJoinRecordMessage
{
public:
    explicit GcpNumberedJoinRecordMessage(uint32_t joinId = 0, const UserInfo& record = UserInfo())
        : GcpJoinRecordMessage(Number, joinId, record)
    {
    }
};
using GcpJoinConfirmMessage = GcpNumberedJoinRecordMessage<GcpMessageNumber::JoinConfirm>;
using GcpJoinAnnounceMessage = GcpNumberedJoinRecordMessage<GcpMessageNumber::JoinAnnounce>;

// Message 4: a member of the group being joined introduces itself to the joiner.
//   order  width        field
//   1      4            type word 0x00041009
//   2      4            join id
//   3      4            group size N (the joiner not counted), 1..21
//   4      4            member id given to the joiner
//   5      var          UserInfo of the sender
//   6      4            the sender's position in the member table
//   7      var          IceCandidateGroupList of the sender's other members
//   8      4 x (N - 1)  member ids of the sender's other members (no count on the wire)
//   9      4            block, empty
class GcpConnectionAdditionMessage : public GcpMessage
{
public:
    GcpConnectionAdditionMessage();
    GcpConnectionAdditionMessage(uint32_t joinId, uint32_t joinerId, const UserInfo& sender,
                                 uint32_t position);
    void Serialize() override;

    // Sets the other members' candidate lists and ids; N becomes count + 1.
    void SetOtherMembers(const IceCandidateGroupList& lists, const uint32_t* ids, int32_t count);

    uint32_t joinId = 0;
    uint32_t groupSize = 1;
    uint32_t joinerId = 0;
    UserInfo sender;
    uint32_t position = 0;
    IceCandidateGroupList candidateGroupList;
    uint32_t ids[GcpWire::MaxIds] = {};
};

// Messages 5, 6, 9, 11, 12 and 13: one id.
//   offset  width  field
//   0       4      type word
//   4       4      id
//   8       4      block, empty: length 4
class GcpOneIdMessage : public GcpMessage
{
public:
    GcpOneIdMessage(uint16_t number, uint32_t id);
    void Serialize() override;

    uint32_t id = 0;
};

// Messages 8, 10 and 15: two values.
//   offset  width  field
//   0       4      type word
//   4       4      first id (announcer, confirmer or acknowledging member)
//   8       4      second value (the leaving member, or the sequence acknowledged)
//   12      4      block, empty: length 4
class GcpTwoIdMessage : public GcpMessage
{
public:
    GcpTwoIdMessage(uint16_t number, uint32_t first, uint32_t second);
    void Serialize() override;

    uint32_t first = 0;
    uint32_t second = 0;
};

// The one-id and two-id messages by their names.
template <uint16_t Number> class GcpNumberedOneIdMessage : public GcpOneIdMessage
{
public:
    explicit GcpNumberedOneIdMessage(uint32_t id = 0) : GcpOneIdMessage(Number, id) {}
};
template <uint16_t Number> class GcpNumberedTwoIdMessage : public GcpTwoIdMessage
{
public:
    explicit GcpNumberedTwoIdMessage(uint32_t first = 0, uint32_t second = 0)
        : GcpTwoIdMessage(Number, first, second)
    {
    }
};
// id: the join id.
using GcpConnectionAdditionConfirmMessage =
    GcpNumberedOneIdMessage<GcpMessageNumber::ConnectionAdditionConfirm>;
using GcpConnectionMulticastMessage = GcpNumberedOneIdMessage<GcpMessageNumber::ConnectionMulticast>;
// id: the sender's member id.
using GcpLeaveRequestMessage = GcpNumberedOneIdMessage<GcpMessageNumber::LeaveRequest>;
using GcpTokenForwardMessage = GcpNumberedOneIdMessage<GcpMessageNumber::TokenForward>;
using GcpTokenForwardConfirmMessage = GcpNumberedOneIdMessage<GcpMessageNumber::TokenForwardConfirm>;
using GcpTokenAcknowledgeMessage = GcpNumberedOneIdMessage<GcpMessageNumber::TokenAcknowledge>;
// first: the announcer or the confirmer; second: the leaving member.
using GcpLeaveAnnounceMessage = GcpNumberedTwoIdMessage<GcpMessageNumber::LeaveAnnounce>;
using GcpLeaveConfirmMessage = GcpNumberedTwoIdMessage<GcpMessageNumber::LeaveConfirm>;
// first: the acknowledging member; second: the sequence acknowledged.
using GcpDataAcknowledgeMessage = GcpNumberedTwoIdMessage<GcpMessageNumber::DataAcknowledge>;

// Message 14: one module message delivered to the group.
//   order  width  field
//   1      4      type word 0x000E1009
//   2      4      sender's member id
//   3      4      sequence number (all bits set in a fresh message)
//   4      4      block (the delivery block below): length 4 when empty
//   5      4      second block length
//   6      var    in the second block: the module message, its own type word first
//
// The delivery block (here and in message 16) is empty in a transfer that its sender
// addresses to every other member. Otherwise, in order (a reader that meets the block's end
// takes the rest as absent):
//   4          destination count k (0: every other member of the sender), then k member ids
//   4          relayer: the member passing on another member's transfer (0: none)
//   4          n, then n pairs (member id, last sequence the relayer took from that member)
// A relayed transfer is the kept copy of the last transfer of a member that may have died
// before all its destinations had it; see GcpStateMachine::StartRelay.
class GcpDataTransferMessage : public GcpMessage
{
public:
    static constexpr uint32_t kMaxRelayedSenders = 4;

    GcpDataTransferMessage();
    GcpDataTransferMessage(uint32_t sender, uint32_t sequence, const RefPtr<NetMessage>& moduleMessage);
    void Serialize() override;

    uint32_t GetTypeWord() const { return GetType(); }
    uint32_t GetSender() const { return sender; }
    uint32_t GetSequence() const { return sequence; }

    uint32_t sender = 0;
    uint32_t sequence = 0xFFFFFFFFu;
    RefPtr<NetMessage> moduleMessage;

    // The delivery block.
    uint32_t destinationCount = 0;
    uint32_t destinationIds[NetMessage::kMaxDestinations] = {};
    uint32_t relayer = 0;
    uint32_t relayedCount = 0;
    uint32_t relayedSequences[2 * kMaxRelayedSenders] = {}; // (member id, sequence) pairs

protected:
    explicit GcpDataTransferMessage(uint16_t number);
    // The fields of the delivery block, inside its StartDynamic/EndDynamic.
    void SerializeDeliveryBlock();

private:
    // How many of the block's field groups the last read found (0 none, 1 the destinations,
    // 2 also the relayer's): a message read with them writes them again even when they are 0,
    // so the bytes behind them in the block keep their place.
    int deliveryGroupsRead_ = 0;
};

// Message 16: a run of module messages packed, stored or compressed with bzip2.
//   order  width  field
//   1      4      type word 0x00101009
//   2      4      sender's member id
//   3      4      sequence number
//   4      1      packing: 1 stored, 2 bzip2
//   5      4      byte count of the payload (at most 4000)
//   6      var    payload: serialized module messages one after the other, unpacked at most 4000 bytes
//   7      4      the delivery block (see message 14): length 4 when empty
class GcpCompressedDataTransferMessage : public GcpDataTransferMessage
{
public:
    GcpCompressedDataTransferMessage();
    GcpCompressedDataTransferMessage(uint32_t sender, uint32_t sequence);
    void Serialize() override;

    uint8_t packing = 0;
    std::vector<uint8_t> payload;
    // Sending side only: the module messages packed into the payload, in pack order.
    std::vector<RefPtr<NetMessage>> packed;
};

// HOST:PORT of an IPv4 socket address, for log lines.
std::string GcpAddressText(const sockaddr_in& address);

// Registers the sixteen classes with the message registry (idempotent).
void RegisterGcpMessages();
