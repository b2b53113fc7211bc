// NetMessage: a serializable message that knows its module, its destinations and how it acts.
//
// This header is the message interface of the system: it also brings in the module ids,
// the node of the message stack, the message factories and the demultiplexer.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/event/ref_ptr.h"
#include "base/net_message/active_message.h"
#include "base/net_message/ipv4_address.h"
#include "base/net_message/message_factory.h"
#include "base/net_message/module_ids.h"
#include "base/net_message/network_communication_node.h"
#include "base/net_message/serializable.h"

// The base serializes only the type word; each message class calls NetMessage::Serialize
// first and then adds its own fields:
//   offset  size  field
//   0       4     type word: (message number << 16) | module id
//
// The destinations are not serialized: they tell Network and Gcp where to send. They
// are filled by the sending thread before the message is passed down and not changed
// afterwards. The id list and the address list correspond position by position.
class NetMessage : public Serializable, public ActiveMessage
{
public:
    static constexpr int kMaxDestinations = 20;

    explicit NetMessage(uint32_t type = 0);

    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;

    uint32_t GetType() const { return type_; }
    uint16_t GetModuleId() const { return ModuleIdOfType(type_); }
    uint16_t GetMessageNumber() const { return MessageNumberOfType(type_); }

    // Appends a destination address; ignored when 20 are set. An address that no datagram
    // can go to (the any-address or port 0) is refused with a log line.
    void AddAddress(const sockaddr_in& address);
    // Adds a member of the group by id, with the address of its first candidate. False
    // (and nothing changes) when 20 ids are set, the id is 0 or not a member, or the
    // member has no candidate to send to.
    bool AddMember(uint32_t id);
    // Sets the broadcast flag and replaces both lists by all other members of the group,
    // in member order; members without a candidate are left out of both lists.
    void SetBroadcast();
    // Removes the id and the address at the same position; the last entries move into
    // the freed positions.
    void RemoveMember(uint32_t id);
    // Empties both destination lists (the broadcast flag stays).
    void ClearDestinations()
    {
        addressCount_ = 0;
        memberIdCount_ = 0;
    }
    // True when both are broadcast; false when one is; otherwise the same number of
    // addresses and the same ids in the same order.
    bool HasSameDestinations(const NetMessage& other) const;

    bool IsBroadcast() const { return broadcast_; }
    int GetAddressCount() const { return addressCount_; }
    const sockaddr_in& GetAddress(int index) const { return addresses_[index]; }
    int GetMemberIdCount() const { return memberIdCount_; }
    uint32_t GetMemberId(int index) const { return memberIds_[index]; }

    // The loopback flag: set by the group protocol on a message that it hands back to
    // the sending member's own modules. Never serialized.
    bool IsLoopback() const { return loopback_; }
    void SetLoopback(bool loopback) { loopback_ = loopback; }
    // The member whose group data transfer carried this message to us (0: not known, or
    // not delivered by the group protocol). Never serialized.
    uint32_t GetGroupSender() const { return groupSender_; }
    void SetGroupSender(uint32_t memberId) { groupSender_ = memberId; }

protected:
    uint32_t type_;

private:
    sockaddr_in addresses_[kMaxDestinations];
    int32_t addressCount_ = 0;
    uint32_t memberIds_[kMaxDestinations] = {};
    int32_t memberIdCount_ = 0;
    bool broadcast_ = false;
    bool loopback_ = false;
    uint32_t groupSender_ = 0;
};

// The parts of the message interface that build on NetMessage.
#include "base/net_message/gcp_unknown_module_message.h"
#include "base/net_message/managed_message_factory.h"
#include "base/net_message/message_demultiplexer.h"
