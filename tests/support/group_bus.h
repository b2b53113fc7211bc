// GroupBus: an in-process stand-in for the group protocol that delivers every message to its members in one
// order.
#pragma once

#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "base/net_message/ipv4_address.h"
#include "base/net_message/member_directory.h"
#include "base/net_message/net_message.h"
#include "mods/dlm/dlist_group_view.h"

// Use: AddMember for each client (each gets a member table view, a lower node to send
// through and the group demultiplexer its modules register at), Join to put it into the
// group, then Send through Lower(id) and Deliver. Delivery takes the oldest sent message
// and hands it to every member in the group that it is addressed to (a broadcast: all but
// the sender) as a copy rebuilt from its bytes, with the sender's id as the group sender,
// and to the sender itself as the same object with the loopback flag set: one total
// order, the sender included, as the group protocol gives it.
//
// The bus is also the process's member directory (so that NetMessage::AddMember and
// SetBroadcast find the members); install it with MemberDirectory::Install.
class GroupBus : public MemberDirectory
{
public:
    struct Member;

    class View : public DListGroupView
    {
    public:
        View(GroupBus& bus, uint32_t id) : bus_(bus), id_(id) {}
        bool IsMember(uint32_t id) override { return bus_.InGroup(id_) && bus_.InGroup(id); }
        uint32_t GetMyUserID() override { return bus_.InGroup(id_) ? id_ : 0; }
        int GetMemberIds(uint32_t* ids, int capacity) override
        {
            if (!bus_.InGroup(id_))
                return 0;
            int count = 0;
            for (uint32_t id : bus_.order_)
            {
                if (count < capacity)
                    ids[count++] = id;
            }
            return count;
        }
        bool GetUserInfo(uint32_t id, UserInfo& record) override
        {
            if (!IsMember(id))
                return false;
            record = bus_.members_.at(id)->record;
            return true;
        }

    private:
        GroupBus& bus_;
        uint32_t id_;
    };

    class Lower : public NetworkCommunicationNode
    {
    public:
        Lower(GroupBus& bus, uint32_t id) : bus_(bus), id_(id) {}
        void SendNetMessage(const RefPtr<NetMessage>& message) override { bus_.Send(id_, message); }
        void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}

    private:
        GroupBus& bus_;
        uint32_t id_;
    };

    struct Member
    {
        Member(GroupBus& bus, uint32_t id) : id(id), view(bus, id), lower(bus, id) { record.SetId(id); }
        uint32_t id;
        UserInfo record;
        View view;
        Lower lower;
        MessageDemultiplexer<4> upper;
    };

    Member& AddMember(uint32_t id, uint32_t capabilityFlags = 0)
    {
        auto member = std::make_unique<Member>(*this, id);
        member->record.EditCapabilities().SetFlags(capabilityFlags);
        Member& added = *member;
        members_[id] = std::move(member);
        return added;
    }
    Member& Get(uint32_t id) { return *members_.at(id); }

    void Join(uint32_t id) { order_.push_back(id); }
    void Leave(uint32_t id) { order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end()); }
    bool InGroup(uint32_t id) const { return std::find(order_.begin(), order_.end(), id) != order_.end(); }

    void Send(uint32_t sender, const RefPtr<NetMessage>& message)
    {
        if (message)
            queue_.push_back({sender, message});
        ++sentCount;
    }

    // Delivers the oldest message; false when none waits.
    bool DeliverOne()
    {
        if (queue_.empty())
            return false;
        Pending next = queue_.front();
        queue_.pop_front();
        if (!InGroup(next.sender))
            return true; // a member that left sends nothing more
        std::vector<uint8_t> bytes(1 << 17);
        uint8_t* end = next.message->WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (end == nullptr)
        {
            ++unwritable;
            return true;
        }
        const auto length = static_cast<int32_t>(end - bytes.data());
        const std::vector<uint32_t> order = order_;
        for (uint32_t id : order)
        {
            if (!InGroup(id))
                continue;
            if (id == next.sender)
            {
                next.message->SetLoopback(true);
                members_.at(id)->upper.ReceiveNetMessage(next.message);
                continue;
            }
            if (!Addressed(*next.message, id))
                continue;
            RefPtr<NetMessage> copy;
            ManagedMessageFactory().Create(copy, bytes.data(), length, 0);
            if (!copy || copy->GetPassLength() != length)
            {
                ++unreadable;
                continue;
            }
            copy->SetGroupSender(next.sender);
            members_.at(id)->upper.ReceiveNetMessage(copy);
        }
        return true;
    }

    size_t Waiting() const { return queue_.size(); }

    // MemberDirectory
    bool IsMember(uint32_t id) override { return InGroup(id); }
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override
    {
        if (!InGroup(id))
            return false;
        address = MakeIPv4Address(INADDR_LOOPBACK, static_cast<uint16_t>(20000 + id));
        return true;
    }
    int GetOtherMembers(uint32_t*, sockaddr_in*, int) override { return 0; }
    int GetGroupSize() override { return static_cast<int>(order_.size()); }

    int sentCount = 0;
    int unwritable = 0;
    int unreadable = 0;

private:
    struct Pending
    {
        uint32_t sender;
        RefPtr<NetMessage> message;
    };

    static bool Addressed(const NetMessage& message, uint32_t id)
    {
        if (message.IsBroadcast())
            return true;
        for (int i = 0; i < message.GetMemberIdCount(); ++i)
        {
            if (message.GetMemberId(i) == id)
                return true;
        }
        return false;
    }

    std::map<uint32_t, std::unique_ptr<Member>> members_;
    std::vector<uint32_t> order_;
    std::deque<Pending> queue_;
};
