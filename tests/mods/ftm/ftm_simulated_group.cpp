// The simulated group of file-transfer controllers: message copies through the real serializers, faults,
// ticks.
#include "mods/ftm/ftm_simulated_group.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "base/net_message/ipv4_address.h"
#include "mods/ftm/ftm_messages.h"

// Events pile up on the member record, not on the controller, so they outlive a Restart and
// EventsOf still finds them.
void FtmSimulatedGroup::Environment::SendEvent(const RefPtr<Event>& event)
{
    group_.Get(id_).events.push_back(event);
}

// An unknown member leaves kbps untouched; all members share the one configured rate.
bool FtmSimulatedGroup::Environment::GetMemberDownload(uint32_t memberId, int32_t& kbps)
{
    if (!group_.IsMember(memberId))
        return false;
    kbps = group_.downloadKbps;
    return true;
}

// AddressOf computes an address for any id, member or not, so membership has to be tested as well.
// Both address and port must match, as all members share the loopback address.
bool FtmSimulatedGroup::Environment::IsMemberAddress(uint32_t memberId, const sockaddr_in& from)
{
    const sockaddr_in known = AddressOf(memberId);
    return group_.IsMember(memberId) && known.sin_addr.s_addr == from.sin_addr.s_addr &&
           known.sin_port == from.sin_port;
}

// Fills ids in ascending order without the asking member. Killed members are still listed, because
// Kill leaves them in the map.
int FtmSimulatedGroup::Environment::GetOtherMemberIds(uint32_t* ids, int capacity)
{
    int count = 0;
    for (auto& [id, member] : group_.members_)
    {
        if (id != id_ && count < capacity)
            ids[count++] = id;
    }
    return count;
}

void FtmSimulatedGroup::Environment::SetActivity(bool uploading, bool downloading)
{
    group_.Get(id_).uploading = uploading;
    group_.Get(id_).downloading = downloading;
}

FtmSimulatedGroup::FtmSimulatedGroup(int memberCount, uint32_t seed) : random(seed)
{
    RegisterFtmMessages();
    // Remembered so that the destructor can put back whatever directory was installed before this
    // group.
    previousDirectory_ = MemberDirectory::Get();
    MemberDirectory::Install(this);
    for (uint32_t id = 1; id <= static_cast<uint32_t>(memberCount); ++id)
    {
        auto member = std::make_unique<Member>();
        member->id = id;
        // The record must be in the map before Restart, which looks it up with at() and would
        // throw otherwise.
        members_[id] = std::move(member);
        Restart(id);
    }
}

// The controllers go first, while this group is still the installed directory and every member
// record exists, so anything a controller does while being destroyed still finds them.
FtmSimulatedGroup::~FtmSimulatedGroup()
{
    for (auto& [id, member] : members_)
        member->controller.reset();
    MemberDirectory::Install(previousDirectory_);
}

// The port tells members apart: member 1 is at 20001, member 2 at 20002.
sockaddr_in FtmSimulatedGroup::AddressOf(uint32_t id)
{
    return MakeIPv4Address(INADDR_LOOPBACK, static_cast<uint16_t>(20000 + id));
}

// The old controller is destroyed before its environment is replaced, because it was built on a
// reference to it. Events and counters stay, queued messages will reach the new controller, and a
// killed member comes back to life.
void FtmSimulatedGroup::Restart(uint32_t id)
{
    Member& member = Get(id);
    member.controller.reset();
    member.environment = std::make_unique<Environment>(*this, id);
    member.controller = std::make_unique<FtmController>(*member.environment, id);
    member.alive = true;
}

bool FtmSimulatedGroup::GetMemberAddress(uint32_t id, sockaddr_in& address)
{
    if (!IsMember(id))
        return false;
    address = AddressOf(id);
    return true;
}

int FtmSimulatedGroup::GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity)
{
    // Only the controllers' own broadcasts ask this; the sender is left out when queued.
    int count = 0;
    for (auto& [id, member] : members_)
    {
        if (count >= capacity)
            break;
        ids[count] = id;
        addresses[count] = AddressOf(id);
        ++count;
    }
    return count;
}

// The receivers are the member ids listed in the message. Faults and latency apply only when it is
// not sent by the group.
void FtmSimulatedGroup::Send(uint32_t from, const RefPtr<NetMessage>& message, bool group)
{
    if (!Get(from).alive)
        return;
    for (int i = 0; i < message->GetMemberIdCount(); ++i)
    {
        const uint32_t to = message->GetMemberId(i);
        if (to != from)
            Queue(from, to, *message, !group);
    }
}

// Serializing once per receiver gives each its own object, so a fault that alters one copy does
// not touch the others. A failed ASSERT returns from here and nothing is queued.
void FtmSimulatedGroup::Queue(uint32_t from, uint32_t to, NetMessage& message, bool applyFault)
{
    // Every copy crosses the real writer and reader, as it would on the wire.
    std::vector<uint8_t> bytes(4096);
    uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_NE(end, nullptr) << "message 0x" << std::hex << message.GetType() << " does not serialize";
    ModuleMessageFactory factory(ModuleId::Ftm);
    RefPtr<NetMessage> copy;
    factory.Create(copy, bytes.data(), static_cast<int32_t>(end - bytes.data()), 0);
    ASSERT_TRUE(copy) << "message 0x" << std::hex << message.GetType() << " does not read back";
    if (applyFault)
    {
        // Counts every direct message, including those dropped just below.
        ++directSent;
        if (fault && !fault(from, to, *copy))
        {
            ++directDropped;
            return;
        }
    }
    copy->AddAddress(AddressOf(from)); // the address the datagram came from
    // With the clock at 1000 and a latency of 20, a direct message is due at 1020 and a group
    // message at 1000.
    pending_.push_back(
        Pending{from, to, copy, applyFault ? nowMs + static_cast<uint32_t>(latencyMs) : nowMs});
}

void FtmSimulatedGroup::DeliverOne(const Pending& next)
{
    auto it = members_.find(next.to);
    // Life is checked again on arrival, so a message still under way is lost if either its sender
    // or its receiver has been killed meanwhile.
    if (it == members_.end() || !it->second->alive || !Get(next.from).alive)
        return;
    if (next.message->GetMessageNumber() == FtmMessageNumber::Fragment)
    {
        ++it->second->fragmentsReceived;
        it->second->fragmentBytesReceived += static_cast<FtmFragmentMessage*>(next.message.Get())->length;
    }
    it->second->controller->HandleMessage(next.message);
}

// Ignores due times and goes on until the queue is empty, answers included. The entry is copied
// and popped before delivery because handling it may append to the queue.
void FtmSimulatedGroup::Deliver()
{
    while (!pending_.empty())
    {
        Pending next = pending_.front();
        pending_.pop_front();
        DeliverOne(next);
    }
}

void FtmSimulatedGroup::Step(int32_t ms)
{
    for (int32_t i = 0; i < ms; ++i)
    {
        ++nowMs;
        // What is due now, and what that causes without latency (the group road).
        for (size_t left = pending_.size(); left > 0 && !pending_.empty(); --left)
        {
            Pending next = pending_.front();
            pending_.pop_front();
            // Not due yet: due at 1020 with the clock at 1010 leaves 10, so it goes to the back
            // and is looked at again next millisecond.
            if (TimeDiffMs(next.dueMs, nowMs) > 0)
            {
                pending_.push_back(next);
                continue;
            }
            DeliverOne(next);
        }
        // Comes after the deliveries, so data arriving in this very millisecond counts before a
        // request is taken as overdue.
        WakeOverdue();
        // The counter carries over between calls: two calls of Step(60) give one tick, at the
        // 100th millisecond, and leave 20 for the next.
        if (++sinceTickMs_ >= 100)
        {
            sinceTickMs_ = 0;
            for (auto& [id, member] : members_)
            {
                if (member->alive)
                    member->controller->OnTick();
            }
        }
    }
}

// The condition is tested before each step and once more after the last, so success in the final
// millisecond counts.
bool FtmSimulatedGroup::StepUntil(const std::function<bool()>& done, int32_t maxMs)
{
    for (int32_t i = 0; i < maxMs; ++i)
    {
        if (done())
            return true;
        Step(1);
    }
    return done();
}

void FtmSimulatedGroup::Tick()
{
    nowMs += 100;
    for (auto& [id, member] : members_)
    {
        if (member->alive)
            member->controller->OnTick();
    }
    Deliver();
    // What the ticks sent has arrived (no latency here): then a request still outstanding
    // is overdue, as the module thread finds when it wakes.
    WakeOverdue();
    Deliver();
}

// A wait of 0 marks an overdue request. Whatever the controllers send in reply is only queued, so
// the member map does not change during the loop.
void FtmSimulatedGroup::WakeOverdue()
{
    for (auto& [id, member] : members_)
    {
        if (member->alive && member->controller->GetMsUntilReask() == 0)
            member->controller->ReaskOverdue();
    }
}

// Each round moves the clock by 100 ms, so maxTicks of 50 allows five simulated seconds.
bool FtmSimulatedGroup::RunUntil(const std::function<bool()>& done, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i)
    {
        if (done())
            return true;
        Tick();
    }
    return done();
}
