// NetMessage: the type word and the destination lists.
#include "base/net_message/net_message.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/debug/debug.h"
#include "base/net_message/member_directory.h"

NetMessage::NetMessage(uint32_t type) : type_(type)
{
    std::memset(addresses_, 0, sizeof addresses_);
}

void NetMessage::Serialize()
{
    SerializeU32(type_);
}

void NetMessage::Dispatch(NetworkCommunicationNode* /*node*/) {}

void NetMessage::AddAddress(const sockaddr_in& address)
{
    if (addressCount_ >= kMaxDestinations)
        return;
    if (!IsSendableAddress(address))
    {
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        DEBUG_INFO("destination %s:%u refused: no datagram can be sent there", text,
                   static_cast<unsigned>(ntohs(address.sin_port)));
        return;
    }
    addresses_[addressCount_++] = address;
}

bool NetMessage::AddMember(uint32_t id)
{
    if (memberIdCount_ >= kMaxDestinations || addressCount_ >= kMaxDestinations || id == 0)
        return false;
    MemberDirectory* directory = MemberDirectory::Get();
    if (directory == nullptr || !directory->IsMember(id))
        return false;
    sockaddr_in address;
    if (!directory->GetMemberAddress(id, address) || !IsSendableAddress(address))
    {
        DEBUG_INFO("member %u has no address to send to", id);
        return false;
    }
    addresses_[addressCount_++] = address;
    memberIds_[memberIdCount_++] = id;
    return true;
}

void NetMessage::SetBroadcast()
{
    broadcast_ = true;
    addressCount_ = 0;
    memberIdCount_ = 0;
    MemberDirectory* directory = MemberDirectory::Get();
    if (directory == nullptr)
        return;
    uint32_t ids[kMaxDestinations];
    sockaddr_in addresses[kMaxDestinations];
    const int count = directory->GetOtherMembers(ids, addresses, kMaxDestinations);
    for (int i = 0; i < count && i < kMaxDestinations; ++i)
    {
        if (!IsSendableAddress(addresses[i]))
        {
            DEBUG_INFO("member %u has no address to send to", ids[i]);
            continue;
        }
        addresses_[addressCount_++] = addresses[i];
        memberIds_[memberIdCount_++] = ids[i];
    }
}

void NetMessage::RemoveMember(uint32_t id)
{
    for (int i = 0; i < memberIdCount_; ++i)
    {
        if (memberIds_[i] != id)
            continue;
        memberIds_[i] = memberIds_[--memberIdCount_];
        if (i < addressCount_)
            addresses_[i] = addresses_[--addressCount_];
        return;
    }
}

bool NetMessage::HasSameDestinations(const NetMessage& other) const
{
    if (broadcast_ && other.broadcast_)
        return true;
    if (broadcast_ != other.broadcast_)
        return false;
    if (addressCount_ != other.addressCount_ || memberIdCount_ != other.memberIdCount_)
        return false;
    for (int i = 0; i < memberIdCount_; ++i)
    {
        if (memberIds_[i] != other.memberIds_[i])
            return false;
    }
    return true;
}
