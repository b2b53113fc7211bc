// What the audio and video modules share: the view of the member table and the LAN clusters
// they read, the rules by which a received packet is taken and relayed, the module thread with
// its queue, the member list and the own capability bits.
//
// This is the folder's public header; it depends on base and config only.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/net_message/network_communication_node.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "mods/gcp/gcp_events.h"

// The application installs a view over the group's member table and QoS's clusters; a media
// module cannot include them, being beside them in the stack.
class MediaGroupView
{
public:
    virtual ~MediaGroupView() = default;
    virtual uint32_t GetMyUserID() = 0;
    // Whether address is one of the member's known addresses.
    virtual bool IsKnownAddress(uint32_t id, const sockaddr_in& address) = 0;
    // The member (not the own one) whose addresses hold address, or 0.
    virtual uint32_t FindMemberByAddress(const sockaddr_in& address) = 0;
    // Moves the receivers in the own LAN cluster from list to cluster and keeps one head per
    // other cluster in list; a member in no cluster leaves list as it is.
    virtual void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* cluster, int32_t capacity,
                                     int32_t& clusterCount, uint32_t own) = 0;
    virtual int32_t GetClusterSize(uint32_t member) = 0;
    // The members of the own cluster that receive the sender's stream through this member.
    virtual void GetRelayTargets(uint32_t sender, uint32_t own, uint32_t* ids, int32_t& count) = 0;
    // The leading 32-bit value of every item of the first conference list of the kind (a
    // member id, or the conference mode); false when there is no such list.
    virtual bool ReadMemberList(int32_t kind, std::vector<uint32_t>& values)
    {
        (void)kind, (void)values;
        return false;
    }
};

// Whether a received packet is taken: it names a member (not 0, not the own one) and came from
// one of that member's known addresses, or, flagged as relayed, from any member of the group
// (the head of the own cluster). Without a view or a source address nothing is taken.
bool IsAcceptedSender(MediaGroupView* view, const sockaddr_in* from, uint32_t senderId, uint32_t ownId,
                      bool relayed);

// The members of the own LAN cluster a packet that came straight from its sender goes on to,
// at most capacity of them, written to targets; 0 for a relayed copy and outside a cluster.
int32_t GetRelayTargets(MediaGroupView& view, uint32_t senderId, uint32_t ownId, bool relayed,
                        uint32_t* targets, int32_t capacity);

// Adds the first count ids as destinations of message.
void AddMembers(NetMessage& message, const uint32_t* ids, int32_t count);

// The address a received message came from, which the network module appends as its last
// destination (null: none).
const sockaddr_in* SourceAddressOf(const NetMessage& message);

// The members a join confirmation lists, the own one left out, in its order.
std::vector<uint32_t> OtherMembersOf(const GcpJoinConfirmEvent& confirm, uint32_t ownId);

// A module's member list: adds id unless it is 0 or listed already; a list that holds capacity
// members already is a failed expectation and takes no more. True when id was added.
bool AddMemberId(std::vector<uint32_t>& members, uint32_t id, int capacity);
// Removes id, the last member taking its place; true when it was listed.
bool RemoveMemberId(std::vector<uint32_t>& members, uint32_t id);

// Sets or clears one bit of the own media capabilities QoS announces.
void SetOwnMediaCapability(uint32_t flag, bool on);

// The thread of a media module. Events and network messages are queued by the threads that
// deliver them and handled in the module's thread, with one 20 ms tick queued at a time. While
// the module has nothing to do on every tick (WantsTick), a tick is queued only once the work the
// module names (NextTickWork) is due, so an idle module wakes only for that; the process's
// timer ticks every 20 ms only while a module wants every tick (GlobalTimer::WantFastTicks), and
// at rest once a second, so work due at rest is taken up to kRestDueSlackMs early (PeriodDue)
// to keep a once-a-second report on every such tick. Entry starts the
// module (Start), reports it initialised or failed, handles the queue until the application ends the module,
// then calls Finish.
//
// The membership is kept here: the group protocol's join and leave events update the member
// list and call the module's hooks.
class MediaModule : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    static constexpr int kMaxMembers = 20;
    // How early a tick may come for work due at rest (the jitter of the process's 1 s ticks).
    static constexpr int32_t kRestDueSlackMs = 100;

    void Receive(const RefPtr<Event>& event) override;
    // A media module sends through its processor and the lower node only.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // Handles the queued objects in the calling thread (tests, with the thread not running).
    int ProcessQueued();
    // Starts the module as the thread does before its loop (tests).
    virtual bool Start() = 0;
    // Whether the 20 ms ticks are queued now; safe from any thread.
    bool IsTickWanted() const { return tickWanted_.load(); }

protected:
    explicit MediaModule(int32_t moduleNumber) : moduleNumber_(moduleNumber) {}
    ~MediaModule() override;

    void Entry() override;
    // What the thread does once its loop has ended.
    virtual void Finish() = 0;
    // A network message taken from the queue.
    virtual void OnNetMessage(const RefPtr<NetMessage>& message) = 0;
    // Whether every tick has work, asked after each object handled; the default: always.
    virtual bool WantsTick() const { return true; }
    // When WantsTick is false: the GetTimeMs instant from which a tick has work again (false:
    // none is due).
    virtual bool NextTickWork(uint32_t* dueMs) const
    {
        (void)dueMs;
        return false;
    }

    // Sends through the lower node, when there is one.
    void SendDown(const RefPtr<NetMessage>& message);
    // An AppTerminateEvent that names this module ends the loop after the object in hand.
    void OnAppTerminate(const Event& event);
    // The queued tick is being handled: the next one may be queued.
    void TakeTick() { tickPending_ = false; }
    // Whether work done every intervalMs, last at lastMs, is due at nowMs: exactly while the
    // module wants every tick, up to kRestDueSlackMs early at rest.
    bool PeriodDue(uint32_t nowMs, uint32_t lastMs, int32_t intervalMs) const;

    // Registers the handlers of the join and leave events (the subscription is the module's).
    void SetMembershipHandlers();
    // The members, in order of arrival (a removed one's place taken by the last).
    const std::vector<uint32_t>& Members() const { return members_; }
    // From the own join (or the group's creation) to the own leave.
    bool InConference() const { return inConference_; }
    // The view of the member table (null: none).
    virtual MediaGroupView* GroupView() const = 0;
    // The own join completed, with the own id (0 when unknown); called before the members the
    // confirmation lists are added.
    virtual void OnJoined(uint32_t ownId) = 0;
    // The own leave completed; the members were removed before.
    virtual void OnLeft() = 0;
    virtual void OnMemberAdded(uint32_t id) = 0;
    // listed: whether the member was in the list (a leave of a stranger is passed on too).
    virtual void OnMemberRemoved(uint32_t id, bool listed) = 0;

private:
    void OnJoinConfirm(RefPtr<Event> event);
    void OnJoinNotification(RefPtr<Event> event);
    void OnLeaveConfirm(RefPtr<Event> event);
    void OnLeaveNotification(RefPtr<Event> event);
    void AddMember(uint32_t id);
    void UpdateTickWanted();

    const int32_t moduleNumber_;
    SafeQueue<QueueObject> queue_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> tickPending_{false};
    std::atomic<bool> tickWanted_{true};
    std::atomic<bool> tickWorkDue_{false};
    std::atomic<uint32_t> tickWorkMs_{0};
    bool fastTicksWished_ = false; // what the process's timer was last told (module thread)
    std::vector<uint32_t> members_;
    bool inConference_ = false;
};
