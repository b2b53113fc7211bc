// Gcp: the group protocol module. Members form a group by invitation, pass a token along a ring, and
// deliver the messages of the modules above to every member in one order.
//
// This is the module's public header. What the modules above use:
//   - TrySendNetMessage / SendNetMessage (as their lower NetworkCommunicationNode): a
//     message addressed with SetBroadcast (every other member) or AddMember is delivered to
//     those members and to the own modules, in the one group order; the own copy comes back
//     with the loopback flag set (NetMessage::IsLoopback). Outside a group the message is
//     dropped. While MaxPendingDataRequests wait, a message is refused at once
//     (TrySendNetMessage returns false; SendNetMessage drops it), never waited for.
//   - the group events of gcp_events.h (GcpJoinConfirmEvent, GcpJoinNotificationLateEvent,
//     GcpLeaveNotificationEvent, GcpLeaveConfirmEvent ...) for the membership;
//   - GroupInfo (group_info.h), the member table.
// Delivered messages come up through the group demultiplexer (MessageDemultiplexer<4>).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/message_admission.h"
#include "base/queue/queue_object.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/gcp_messages.h"
#include "mods/gcp/gcp_timer.h"
#include "mods/gcp/group_info.h"

class GcpState;
class GcpStateMachine;
class GcpDataRequestEvent;
class GcpModuleServices;

// What tools and tests may read of the module.
struct GcpStatus
{
    std::string state;
    int32_t queuedMessages = 0;
    int32_t pendingDataRequests = 0;
};

class Gcp : public EventHandler, public NetworkCommunicationNode, public Thread, public GcpMessageHandler
{
public:
    static constexpr int32_t ThreadPriority = 80;
    // Received group protocol messages that may wait in the queue at once; more are
    // dropped (the senders repeat what matters), so a flood cannot grow the queue.
    static constexpr int32_t MaxQueuedMessages = 1024;
    // Data requests of the modules above that may wait at once; while this many are queued
    // a new one is refused at once, so that no caller (the GUI among them) ever waits here.
    static constexpr int32_t MaxPendingDataRequests = 512;

    Gcp();
    ~Gcp() override;

    // EventReceiver: queues the event (any thread).
    void Receive(const RefPtr<Event>& event) override;
    // NetworkCommunicationNode: group data from the modules above (any thread; never
    // waits: false, with a log line, when MaxPendingDataRequests wait already), and group
    // protocol messages from the network.
    bool TrySendNetMessage(const RefPtr<NetMessage>& message) override;
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    GcpStatus GetStatus();

    // Whether address is a candidate of the invitee of joinId whose connectivity check
    // succeeded (the ICE module knows); a join confirmation counts from the invited address
    // or from such a one. Set before the thread runs; without it only the invited address
    // counts. available tells whether checks can be made at all (the client has own
    // candidates): only then does a flood of join requests drop invitations whose inviter
    // answered no check.
    using ValidatedAddressCheck = std::function<bool(uint32_t joinId, const sockaddr_in& address)>;
    void SetValidatedAddressCheck(ValidatedAddressCheck check, std::function<bool()> available = nullptr);

    // GcpMessageHandler: a received group protocol message, on the module's thread.
    void HandleGcpMessage(GcpMessage& message) override;

protected:
    void Entry() override;

private:
    friend class GcpModuleServices;

    void HandleObject(QueueObject* object);

    void OnAppTerminate(RefPtr<Event> event);
    void OnTimer(RefPtr<Event> event);
    // Hands an event of class E to the current state's slot for it.
    template <class E, void (GcpState::*Slot)(E&)> void ToState(RefPtr<Event> event);

    void Push(QueueObject* object);
    // The next queue object, or null when none came within timeoutMs (negative: waits for one).
    QueueObject* Pop(int32_t timeoutMs);
    void PublishStatus();
    // Passes on what was held back while the last queue object was handled, in order.
    void ReleaseHeld();

    // The input queue with the deferred objects put back in front of it.
    Mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<QueueObject*> queue_ GUARDED_BY(queueLock_);
    std::deque<QueueObject*> side_; // on the module's thread only
    QueueObject* current_ = nullptr;
    bool currentDeferred_ = false;
    MessageAdmission admission_{"GCP", MaxQueuedMessages};

    // The data request chain and its bound.
    Mutex dataLock_;
    RefPtr<Event> lastDataRequest_ GUARDED_BY(dataLock_); // a GcpDataRequestEvent
    int32_t pendingDataRequests_ GUARDED_BY(dataLock_) = 0;
    bool refusing_ GUARDED_BY(dataLock_) =
        false; // refused since the last request taken (one log line each time)

    std::atomic<bool> stop_{false};
    std::atomic<std::thread::id> threadId_{};
    bool terminate_ = false;

    std::unique_ptr<GcpModuleServices> services_;
    std::unique_ptr<GcpStateMachine> machine_;
    GcpTimer timer_;

    Mutex statusLock_;
    GcpStatus status_ GUARDED_BY(statusLock_);
    // The events and the received data that the states pass up while one queue object is
    // handled go on, in their order, once the status after it is published: whoever sees an
    // event never reads an older state in GetStatus, and data keeps its place after the
    // membership events sent before it.
    struct HeldUp
    {
        RefPtr<Event> event;
        RefPtr<NetMessage> message;
    };
    bool holdUp_ = false; // on the module's thread only
    std::vector<HeldUp> heldUp_;
};
