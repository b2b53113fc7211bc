// Gcp: the module thread, its one input queue with deferral, the event handlers and the entry for group data.
#include "mods/gcp/gcp.h"

#include <chrono>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "config/config.h"
#include "config/global_config.h"
#include "mods/gcp/gcp_state_machine.h"
#include "mods/gcp/gcp_timer.h"

namespace
{
// Received messages that may wait deferred at once (invitations that reach a member
// without the token, for example); more are dropped, the inviters repeat them.
constexpr int32_t kMaxDeferredMessages = 256;
// How often the incoming invitations are checked for expiry.
constexpr int32_t kInvitationCheckMs = 1000;

// A received message in the queue; it leaves the admission bound when it is first taken.
class GcpMessageQueueObject : public NetMessageQueueObject
{
public:
    using NetMessageQueueObject::NetMessageQueueObject;
    // Cleared by Entry when the message is first taken, so that one deferred and queued again does
    // not give back its admission twice.
    bool counted = true;
};
} // namespace

// The module side of the states' services.
class GcpModuleServices : public GcpServices
{
public:
    explicit GcpModuleServices(Gcp& gcp) : gcp(gcp) {}

    void SendDown(const RefPtr<NetMessage>& message) override
    {
        if (gcp.sender_ != nullptr && message)
            gcp.sender_->SendNetMessage(message);
    }
    void Broadcast(const RefPtr<Event>& event) override
    {
        // Output made while the module thread handles something waits until the handler is done
        // and the status is published, so a receiver does not see a state change half made. Events
        // and messages share one list and keep their order.
        if (Holding())
        {
            gcp.heldUp_.push_back({event, RefPtr<NetMessage>()});
        }
        else
        {
            gcp.SendEvent(event);
        }
    }
    void DeliverUp(const RefPtr<NetMessage>& message) override
    {
        if (gcp.receiver_ == nullptr || !message)
            return;
        if (Holding())
        {
            gcp.heldUp_.push_back({RefPtr<Event>(), message});
        }
        else
        {
            gcp.receiver_->ReceiveNetMessage(message);
        }
    }
    // Calls from other threads are not held back, so heldUp_ is filled by the module thread only.
    bool Holding() const { return gcp.holdUp_ && std::this_thread::get_id() == gcp.threadId_.load(); }
    void DeferCurrent() override
    {
        // Outside HandleObject there is nothing to defer, and a second call for the same object
        // must not put it into side_ twice.
        if (gcp.current_ == nullptr || gcp.currentDeferred_)
            return;
        // Only received messages are bounded; deferred events are not counted.
        if (gcp.current_->GetKind() == QueueObjectKind::NetMessage)
        {
            int32_t deferred = 0;
            for (QueueObject* object : gcp.side_)
                deferred += object->GetKind() == QueueObjectKind::NetMessage ? 1 : 0;
            if (deferred >= kMaxDeferredMessages)
            {
                if (!deferFullLogged)
                    DEBUG_INFO("deferred group messages dropped: %d wait already", kMaxDeferredMessages);
                deferFullLogged = true;
                // currentDeferred_ stays false, so Entry deletes the message after the handler
                // returns.
                return;
            }
            deferFullLogged = false;
        }
        // Tells Entry to leave the object alone: side_ owns it from here on.
        gcp.currentDeferred_ = true;
        gcp.side_.push_back(gcp.current_);
    }
    // Must run on the module thread, as side_ has no lock. The deferred objects go in front in
    // their old order: A and B deferred with C queued give A, B, C. No wake-up is needed, because
    // Pop looks at the queue before it waits.
    void RequeueDeferred() override
    {
        if (gcp.side_.empty())
            return;
        MutexLock guard(gcp.queueLock_);
        gcp.queue_.insert(gcp.queue_.begin(), gcp.side_.begin(), gcp.side_.end());
        gcp.side_.clear();
    }
    void StartTimer(int32_t ms) override { gcp.timer_.Start(ms); }
    void StopTimer() override { gcp.timer_.Stop(); }
    int64_t NowMs() override
    {
        using namespace std::chrono;
        // A steady clock, so that setting the system time neither expires invitations early nor
        // keeps them alive.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    bool IsValidatedAddress(uint32_t joinId, const sockaddr_in& address) override
    {
        // Without a check installed no address counts as validated.
        return validatedAddress && validatedAddress(joinId, address);
    }
    bool ChecksAddresses() override { return validatedAddress && checksAvailable && checksAvailable(); }
    UserInfo GetOwnSettingsRecord() override { return Config::GetInstance()->GetUserInfo(); }
    std::string GetOwnSipAddress() override { return Config::GetInstance()->GetSipAddress(); }
    std::string Translate(const std::string& english) override
    {
        return GlobalConfig::GetUi()->Translate(english);
    }
    bool IsTaken(GcpDataRequestEvent& request) override
    {
        // The lock is needed because TrySendNetMessage reads this flag on the senders' threads.
        MutexLock guard(gcp.dataLock_);
        return request.taken;
    }
    void MarkTaken(GcpDataRequestEvent& request) override
    {
        MutexLock guard(gcp.dataLock_);
        // From now on TrySendNetMessage no longer chains a new request behind this one.
        request.taken = true;
    }
    GcpDataRequestEvent* NextRequest(GcpDataRequestEvent& request) override
    {
        // The request's handle keeps the next one alive while the request is handled.
        MutexLock guard(gcp.dataLock_);
        // Read under the lock, since a sender may be setting it at this moment. Null means that
        // nothing is chained behind the request yet.
        return static_cast<GcpDataRequestEvent*>(request.next.Get());
    }

    Gcp& gcp;
    bool deferFullLogged = false;
    Gcp::ValidatedAddressCheck validatedAddress;
    std::function<bool()> checksAvailable;
};

// Builds the services before the state machine, which takes a reference to them. The message types
// and handlers are registered before the machine starts, and the first status is published last
// because it reads the machine's current state.
Gcp::Gcp() : services_(new GcpModuleServices(*this)), machine_(new GcpStateMachine(*services_)), timer_(this)
{
    RegisterGcpMessages();
    GroupInfo::SetOwnUserInfoSource([] { return Config::GetInstance()->GetUserInfo(); });
    Connect(EventId::AppTerminate, &Gcp::OnAppTerminate);
    SetHandler(EventId::GcpTimer, &Gcp::OnTimer);
    Connect(EventId::GcpJoinRequest, &Gcp::ToState<GcpJoinRequestEvent, &GcpState::JoinRequestEvent>);
    Connect(EventId::GcpJoinDisconnect,
            &Gcp::ToState<GcpJoinDisconnectEvent, &GcpState::JoinDisconnectEvent>);
    Connect(EventId::GcpJoinResponse, &Gcp::ToState<GcpJoinResponseEvent, &GcpState::JoinResponseEvent>);
    Connect(EventId::GcpJoinReject, &Gcp::ToState<GcpJoinRejectEvent, &GcpState::JoinRejectEvent>);
    Connect(EventId::GcpLeaveRequest, &Gcp::ToState<GcpLeaveRequestEvent, &GcpState::LeaveRequestEvent>);
    SetHandler(EventId::GcpDataRequest, &Gcp::ToState<GcpDataRequestEvent, &GcpState::DataRequestEvent>);
    machine_->Start();
    PublishStatus();
}

// Entry must have ended before this runs, since side_ is emptied without a lock. Disconnecting
// comes first so that the distributor brings no new events while the queues are cleared.
Gcp::~Gcp()
{
    EventReceiver::distributor_->Disconnect(this);
    timer_.Stop();
    {
        MutexLock guard(dataLock_);
        // Set under dataLock_, which TrySendNetMessage holds until it has queued its request. A
        // send under way is therefore in the queue before it is emptied, and later ones are
        // refused.
        stop_ = true;
    }
    // An object is in side_ or in queue_, not in both, because RequeueDeferred moves it; so each
    // is deleted once.
    for (QueueObject* object : side_)
        delete object;
    side_.clear();
    MutexLock guard(queueLock_);
    for (QueueObject* object : queue_)
        delete object;
    queue_.clear();
}

// Takes over the object. The lock is released before the notify, so the woken thread does not run
// straight into it.
void Gcp::Push(QueueObject* object)
{
    {
        MutexLock guard(queueLock_);
        queue_.push_back(object);
    }
    queueChanged_.notify_one();
}

// Returns the oldest object, which the caller then owns, or null when the time is up. The deadline
// is fixed once, so wake-ups without an object do not lengthen the wait.
QueueObject* Gcp::Pop(int32_t timeoutMs)
{
    // A negative timeout waits until something is queued.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    MutexLock guard(queueLock_);
    while (queue_.empty())
    {
        if (timeoutMs < 0)
        {
            guard.Wait(queueChanged_);
            continue;
        }
        // The queue is tested again after a timeout: an object that arrived at the last moment is
        // still returned.
        if (!guard.WaitUntil(queueChanged_, deadline) && queue_.empty())
            return nullptr;
    }
    QueueObject* object = queue_.front();
    queue_.pop_front();
    return object;
}

void Gcp::Receive(const RefPtr<Event>& event)
{
    // Events are not bounded in number; only received messages pass through admission_.
    if (!event || stop_)
        return;
    Push(new EventQueueObject(event));
}

void Gcp::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    // Admit comes last in the condition, so a place is taken only for a message that is really
    // queued. Entry gives it back when it takes the message.
    if (!message || stop_ || !admission_.Admit())
        return;
    Push(new GcpMessageQueueObject(message));
}

void Gcp::SendNetMessage(const RefPtr<NetMessage>& message)
{
    // A refusal is lost here; a caller that has to know of it uses TrySendNetMessage.
    TrySendNetMessage(message);
}

// Wraps the message in a request, chains it behind the previous one and queues it. False means
// that it was not queued: no message, the module has stopped, or too many requests wait.
bool Gcp::TrySendNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return false;
    RefPtr<Event> handle(new GcpDataRequestEvent(message));
    {
        MutexLock guard(dataLock_);
        if (stop_)
            return false;
        if (pendingDataRequests_ >= MaxPendingDataRequests)
        {
            // Logged once for a run of refusals; the next accepted request arms the log again.
            if (!refusing_)
            {
                DEBUG_INFO("group data 0x%X refused: %d requests wait already", message->GetType(),
                           MaxPendingDataRequests);
            }
            refusing_ = true;
            return false;
        }
        refusing_ = false;
        auto* last = static_cast<GcpDataRequestEvent*>(lastDataRequest_.Get());
        // The chain lets the handler of an earlier request reach the later ones through
        // NextRequest. Once the last request is taken a new chain begins, as nobody may look
        // behind it any more.
        if (last != nullptr && !last->taken)
            last->next = handle;
        lastDataRequest_ = handle;
        // Entry counts it down after deleting the queue object, so a deferred request still counts
        // as waiting. Push takes queueLock_ while dataLock_ is held; code holding queueLock_ must
        // therefore not take dataLock_, or the two could deadlock.
        ++pendingDataRequests_;
        // Queued under the chain's lock, so that the queue holds the requests in chain
        // order even when several modules send at once: a request handled before the one
        // chained in front of it would find its successors packed already.
        Push(new EventQueueObject(handle));
    }
    return true;
}

void Gcp::SetValidatedAddressCheck(ValidatedAddressCheck check, std::function<bool()> available)
{
    // Stored without a lock, so both functions have to be set before the module thread uses them.
    services_->validatedAddress = std::move(check);
    services_->checksAvailable = std::move(available);
}

GcpStatus Gcp::GetStatus()
{
    MutexLock guard(statusLock_);
    // A copy of what PublishStatus stored last, so callers on other threads do not touch the state
    // machine. Only the number of queued messages is read at the time of the call.
    GcpStatus status = status_;
    status.queuedMessages = admission_.Waiting();
    return status;
}

// Locks statusLock_ first and dataLock_ second; other code that needs both has to keep this order.
void Gcp::PublishStatus()
{
    MutexLock guard(statusLock_);
    status_.state = machine_->Current().GetName();
    MutexLock dataGuard(dataLock_);
    status_.pendingDataRequests = pendingDataRequests_;
}

void Gcp::ReleaseHeld()
{
    holdUp_ = false;
    std::vector<HeldUp> held;
    // The list is emptied before anything is delivered, so a receiver that calls back into the
    // module cannot change the list being walked.
    held.swap(heldUp_);
    for (const HeldUp& up : held)
    {
        if (up.event)
        {
            SendEvent(up.event);
        }
        else if (receiver_ != nullptr)
        {
            receiver_->ReceiveNetMessage(up.message);
        }
    }
}

// The module thread: takes one object at a time, lets the current state handle it, publishes the
// status and only then releases the held output. It ends when stop_ is set, normally once
// termination was asked for and the group is empty.
void Gcp::Entry()
{
    // Must be set before the first handler runs, since Holding compares against it.
    threadId_ = std::this_thread::get_id();
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Gcp)));
    int64_t nextExpiryMs = services_->NowMs() + kInvitationCheckMs;
    while (!stop_)
    {
        // Without an incoming invitation there is nothing to expire: the thread sleeps until
        // the next object.
        const bool checking = machine_->HasInvitationsToExpire();
        QueueObject* object = Pop(checking ? kInvitationCheckMs : -1);
        // Compared by the clock and not by a timeout of Pop, which would not occur while objects
        // keep coming. After a check at 5000 ms, objects at 5200 and 5900 cause none; one at 6100
        // does and moves the next to 7100.
        if (checking && services_->NowMs() >= nextExpiryMs)
        {
            nextExpiryMs = services_->NowMs() + kInvitationCheckMs;
            // The expiry can change state and produce output just like a handler, so it gets the
            // same hold, publish and release before the object taken is handled.
            holdUp_ = true;
            machine_->ExpireInvitations();
            PublishStatus();
            ReleaseHeld();
        }
        if (object == nullptr)
            continue;
        current_ = object;
        currentDeferred_ = false;
        if (object->GetKind() == QueueObjectKind::NetMessage)
        {
            GcpMessageQueueObject* received = static_cast<GcpMessageQueueObject*>(object);
            if (received->counted)
                admission_.Release();
            received->counted = false;
        }
        holdUp_ = true;
        HandleObject(object);
        // A deferred object now belongs to side_, or to the queue again if the handler requeued
        // it, so deleting it would leave a dangling pointer there.
        if (!currentDeferred_)
        {
            bool dataRequest = false;
            if (object->GetKind() == QueueObjectKind::Event)
            {
                const RefPtr<Event>& event = static_cast<EventQueueObject*>(object)->GetEvent();
                // Found out before the delete, because the event is reached through the object.
                dataRequest = event && event->GetTypeId() == EventId::GcpDataRequest;
            }
            delete object;
            if (dataRequest)
            {
                MutexLock guard(dataLock_);
                --pendingDataRequests_;
            }
        }
        // Between objects DeferCurrent must find nothing, least of all a deleted object.
        current_ = nullptr;
        // Termination waits for the group to empty, so leaving can take several more objects
        // through this loop.
        if (terminate_ && GroupInfo::GetInstance()->GetMemberCount() == 0)
            stop_ = true;
        // Published before the output goes out, so that a receiver asking for the status on an
        // event gets the state that belongs to it.
        PublishStatus();
        ReleaseHeld();
    }
    {
        MutexLock guard(dataLock_);
        // Set again under the lock: a sender still inside TrySendNetMessage finishes first, and
        // later ones see the stop and are refused.
        stop_ = true;
    }
    timer_.Stop();
}

void Gcp::HandleObject(QueueObject* object)
{
    switch (object->GetKind())
    {
    case QueueObjectKind::Event:
        HandleEvent(static_cast<EventQueueObject*>(object)->GetEvent());
        return;
    case QueueObjectKind::NetMessage:
    {
        const RefPtr<NetMessage>& message = static_cast<NetMessageQueueObject*>(object)->GetMessage();
        // A deferred message comes back once more; it was admitted only once.
        if (!message)
            return;
        message->Dispatch(static_cast<NetworkCommunicationNode*>(this));
        return;
    }
    default:
        DEBUG_ASSERT("Unknown safeQueue object type: %i.", object->GetKind());
        return;
    }
}

// ---- event handlers ----

void Gcp::OnAppTerminate(RefPtr<Event> event)
{
    // The event names the module it is meant for; those for other modules are ignored.
    if (static_cast<AppTerminateEvent*>(event.Get())->moduleNumber != ModuleNumber::Gcp)
        return;
    // Only notes the wish to end; Entry stops after a handler has left the group without members.
    // What follows brings that about, depending on the state.
    terminate_ = true;
    machine_->terminating = true;
    GcpState& state = machine_->Current();
    // An invitation under way is withdrawn, so that shut-down never waits for it.
    if (&state == &machine_->inviting)
    {
        machine_->WithdrawInvitations(GcpReason::AbortedInvitation, std::string());
        machine_->group.RemoveMe();
        machine_->ChangeState(machine_->idle);
        return;
    }
    if (&state == &machine_->joining)
    {
        machine_->joining.GiveUp(GcpReason::AbortedInvitation);
        return;
    }
    // Only this client is in the new group so far: the joiner is told that it came to nothing and
    // the group is given up, as there is nobody to leave.
    if (&state == &machine_->invitationCompleted && machine_->group.GetMemberCount() <= 1)
    {
        machine_->SendTo(new GcpJoinDisconnectMessage(machine_->joiner.joinId, GcpReason::AbortedInvitation),
                         machine_->joiner.address);
        machine_->invitationCompleted.AbandonNewGroup();
        return;
    }
    // An existing group is left the ordinary way, through the leave request the states handle
    // anyway. With an empty group nothing remains to be done and Entry stops right after this
    // handler.
    if (machine_->group.GetMemberCount() > 0)
        SendEvent(RefPtr<Event>(new GcpLeaveRequestEvent()));
}

void Gcp::OnTimer(RefPtr<Event> event)
{
    // A timer event can still be in the queue when the timer has been stopped or started anew. Its
    // count then differs from the timer's, and it must not reach a state that did not ask for it.
    if (static_cast<GcpTimerEvent*>(event.Get())->count != timer_.GetCount())
        return;
    machine_->Current().TimerEvent();
}

// Passes an event to one handler of the state that is current when the event is handled, not when
// it was sent. The cast is unchecked, so E must be the class that belongs to the EventId
// registered in the constructor.
template <class E, void (GcpState::*Slot)(E&)> void Gcp::ToState(RefPtr<Event> event)
{
    (machine_->Current().*Slot)(*static_cast<E*>(event.Get()));
}

// ---- messages ----

void Gcp::HandleGcpMessage(GcpMessage& message)
{
    machine_->HandleMessage(message);
}
