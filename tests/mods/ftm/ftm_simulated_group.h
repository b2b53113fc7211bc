// FtmSimulatedGroup: file-transfer controllers of several members in one process, joined by a simulated
// network with loss, corruption and dying members, on a simulated clock.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/net_message/member_directory.h"
#include "base/timer/timer_clock.h"
#include "mods/ftm/ftm_controller.h"
#include "mods/ftm/real_file.h"

class FtmSimulatedGroup : public MemberDirectory
{
public:
    struct Member;

    // What the network does to one direct message; true keeps it.
    using Fault = std::function<bool(uint32_t from, uint32_t to, NetMessage& message)>;

    class Environment : public FtmEnvironment
    {
    public:
        Environment(FtmSimulatedGroup& group, uint32_t id) : group_(group), id_(id) {}
        uint32_t NowMs() override { return group_.nowMs; }
        void SendDirect(const RefPtr<NetMessage>& message) override { group_.Send(id_, message, false); }
        void SendGroup(const RefPtr<NetMessage>& message) override { group_.Send(id_, message, true); }
        void SendEvent(const RefPtr<Event>& event) override;
        bool IsInMyCluster(uint32_t memberId) override { return group_.lan && group_.IsMember(memberId); }
        bool GetMemberDownload(uint32_t memberId, int32_t& kbps) override;
        bool IsMember(uint32_t memberId) override { return group_.IsMember(memberId); }
        bool IsMemberAddress(uint32_t memberId, const sockaddr_in& from) override;
        int GetOtherMemberIds(uint32_t* ids, int capacity) override;
        void SetActivity(bool uploading, bool downloading) override;

    private:
        FtmSimulatedGroup& group_;
        uint32_t id_;
    };

    struct Member
    {
        uint32_t id = 0;
        bool alive = true;
        std::unique_ptr<Environment> environment;
        std::unique_ptr<FtmController> controller;
        std::vector<RefPtr<Event>> events;
        bool uploading = false;
        bool downloading = false;
        uint64_t fragmentsReceived = 0;
        uint64_t fragmentBytesReceived = 0; // data bytes as they travelled
    };

    explicit FtmSimulatedGroup(int memberCount, uint32_t seed = 1);
    ~FtmSimulatedGroup() override;

    Member& Get(uint32_t id) { return *members_.at(id); }
    static sockaddr_in AddressOf(uint32_t id);

    // Replaces a member's controller by a fresh one, as a restarted client (the old one is
    // destroyed without telling anybody).
    void Restart(uint32_t id);
    // The member stops: nothing it sends or is sent arrives, it gets no ticks.
    void Kill(uint32_t id) { Get(id).alive = false; }

    // Hands every queued message to its receiver, including what that causes.
    void Deliver();
    // One tick of 100 ms for every living member, then delivery.
    void Tick();
    // Ticks until done() holds or maxTicks passed; true when it held.
    bool RunUntil(const std::function<bool()>& done, int maxTicks);
    // Advances the clock millisecond by millisecond, as the module threads run: delivers
    // the direct messages whose latency has passed, wakes a member whose request is overdue
    // (ReaskOverdue) and ticks every member every 100 ms.
    void Step(int32_t ms);
    // Steps until done() holds or maxMs passed; true when it held.
    bool StepUntil(const std::function<bool()>& done, int32_t maxMs);

    // The events of a member of one type id, in order.
    template <class T> std::vector<T*> EventsOf(uint32_t id, int32_t typeId)
    {
        std::vector<T*> found;
        for (const RefPtr<Event>& event : Get(id).events)
        {
            if (event->GetTypeId() == typeId)
                found.push_back(static_cast<T*>(event.Get()));
        }
        return found;
    }

    // MemberDirectory
    bool IsMember(uint32_t id) override { return members_.count(id) != 0; }
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override;
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) override;
    int GetGroupSize() override { return static_cast<int>(members_.size()); }

    uint32_t nowMs = GetTimeMs(); // the estimators start on the process clock
    bool lan = true;
    int32_t downloadKbps = 100000; // what every member announces as usable download
    Fault fault;                   // applied to direct messages only; the group road is reliable
    int32_t latencyMs = 0;         // one-way delay of direct messages under Step
    std::mt19937 random;
    uint64_t directSent = 0;
    uint64_t directDropped = 0;

private:
    struct Pending
    {
        uint32_t from;
        uint32_t to;
        RefPtr<NetMessage> message;
        uint32_t dueMs;
    };
    void DeliverOne(const Pending& next);
    void WakeOverdue();
    void Send(uint32_t from, const RefPtr<NetMessage>& message, bool group);
    void Queue(uint32_t from, uint32_t to, NetMessage& message, bool applyFault);

    std::map<uint32_t, std::unique_ptr<Member>> members_;
    std::deque<Pending> pending_;
    int32_t sinceTickMs_ = 0;
    MemberDirectory* previousDirectory_;
};
