// Media common: the sender and relay rules, the member list, the capability bits and the
// module thread shared by the audio and video modules.
#include "mods/media_common/media_common.h"

#include <algorithm>
#include <string>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/global_timer.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"

// Checks who may send media and where it is relayed, keeps the member list, and runs a module's
// events and network messages through one queue. Receive and ReceiveNetMessage fill that queue;
// Entry empties it in the module loop, while ProcessQueued does the same work on the caller's
// thread. After each handled object UpdateTickWanted publishes whether and when the module needs
// timer ticks, and Receive uses this to discard idle ticks before they are queued. Join and leave
// events change members_ and then call the hooks of the concrete module.
bool IsAcceptedSender(MediaGroupView* view, const sockaddr_in* from, uint32_t senderId, uint32_t ownId,
                      bool relayed)
{
    // The null tests come first because *from is read after them. A direct packet must come from
    // an address known for senderId itself; a relayed one may also come from the address of any
    // member, since the relaying member's address is then the source.
    return view != nullptr && from != nullptr && senderId != 0 && senderId != ownId &&
           (view->IsKnownAddress(senderId, *from) || (relayed && view->FindMemberByAddress(*from) != 0));
}

int32_t GetRelayTargets(MediaGroupView& view, uint32_t senderId, uint32_t ownId, bool relayed,
                        uint32_t* targets, int32_t capacity)
{
    // A packet that was already relayed is not relayed again, so it cannot circulate between
    // members.
    if (relayed || view.GetClusterSize(ownId) <= 0)
        return 0;
    // count goes in as the room in targets and is read back as the number of entries. It is
    // clamped for the caller's loop: with capacity 16, -1 becomes 0 and 20 becomes 16.
    int32_t count = capacity;
    view.GetRelayTargets(senderId, ownId, targets, count);
    return std::min(std::max(count, 0), capacity);
}

void AddMembers(NetMessage& message, const uint32_t* ids, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        message.AddMember(ids[i]);
}

const sockaddr_in* SourceAddressOf(const NetMessage& message)
{
    // The last address in the message is taken as the source. The pointer refers into the message,
    // so it must not be used after the message is gone; IsAcceptedSender refuses the null returned
    // for an empty list.
    const int addresses = message.GetAddressCount();
    return addresses > 0 ? &message.GetAddress(addresses - 1) : nullptr;
}

std::vector<uint32_t> OtherMembersOf(const GcpJoinConfirmEvent& confirm, uint32_t ownId)
{
    std::vector<uint32_t> others;
    // Bounded by MaxEntries too, so a larger count in the event cannot read past the records.
    for (int32_t i = 0; i < confirm.count && i < GcpEventLimits::MaxEntries; ++i)
    {
        if (confirm.records[static_cast<size_t>(i)].GetId() != ownId)
            others.push_back(confirm.records[static_cast<size_t>(i)].GetId());
    }
    return others;
}

bool AddMemberId(std::vector<uint32_t>& members, uint32_t id, int capacity)
{
    // Zero and duplicates are refused before the capacity check, so a repeated id in a full list
    // does not raise the assertion.
    if (id == 0 || std::find(members.begin(), members.end(), id) != members.end())
        return false;
    if (static_cast<int>(members.size()) >= capacity)
    {
        DEBUG_ASSERT("%s", "userCount exceeds max group size");
        return false;
    }
    members.push_back(id);
    return true;
}

// Fills the gap with the last id instead of shifting, so the order is not kept: removing 4 from 4,
// 7, 9 leaves 9, 7.
bool RemoveMemberId(std::vector<uint32_t>& members, uint32_t id)
{
    auto found = std::find(members.begin(), members.end(), id);
    if (found == members.end())
        return false;
    *found = members.back();
    members.pop_back();
    return true;
}

void SetOwnMediaCapability(uint32_t flag, bool on)
{
    Config* config = Config::GetInstance();
    QosMediaCapabilities& media = config->BeginCapabilitiesUpdate().EditMediaCapabilities();
    // Changes only the given bits: with flags 5, switching 4 off leaves 1. The edit has to stay
    // between the Begin and End calls.
    media.SetFlags(on ? (media.GetFlags() | flag) : (media.GetFlags() & ~flag));
    config->EndCapabilitiesUpdate();
}

MediaModule::~MediaModule()
{
    GlobalTimer::WantFastTicks(this, false);
}

void MediaModule::Receive(const RefPtr<Event>& event)
{
    if (stopRequested_ || !event)
        return;
    if (event->GetTypeId() == EventId::Timer20ms)
    {
        // While the module rests, a tick passes only if work is due, and from kRestDueSlackMs
        // before its time, so that a coarser tick does not miss it by a little.
        if (!tickWanted_ && (!tickWorkDue_ || TimeDiffMs(GetTimeMs() + kRestDueSlackMs, tickWorkMs_) < 0))
            return; // nothing to do on this tick
        // exchange tests and sets in one step, so ticks cannot pile up behind a slow handler.
        if (tickPending_.exchange(true))
            return; // one tick queued at a time
    }
    queue_.Push(new EventQueueObject(event));
}

bool MediaModule::PeriodDue(uint32_t nowMs, uint32_t lastMs, int32_t intervalMs) const
{
    const int32_t slackMs = tickWanted_.load() ? 0 : kRestDueSlackMs;
    // Unsigned subtraction survives the wrap of the clock: from 0xFFFFFFF0 to 0x10 gives 32 ms. An
    // interval shorter than the slack becomes 0 and is always due.
    return nowMs - lastMs >= static_cast<uint32_t>(std::max(0, intervalMs - slackMs));
}

void MediaModule::SendNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "module does not handle send");
}

void MediaModule::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    if (!stopRequested_ && message)
        queue_.Push(new NetMessageQueueObject(message));
}

void MediaModule::SendDown(const RefPtr<NetMessage>& message)
{
    if (NetworkCommunicationNode* lower = GetSender())
        lower->SendNetMessage(message);
}

void MediaModule::OnAppTerminate(const Event& event)
{
    // The event names one module, so the others ignore it. The loop in Entry ends when it next
    // checks the flag.
    if (static_cast<const AppTerminateEvent&>(event).moduleNumber == moduleNumber_)
        stopRequested_ = true;
}

void MediaModule::Entry()
{
    // A failed Start ends the thread without Finish, so Start has to release whatever it had
    // already set up.
    if (!Start())
    {
        SendEvent(RefPtr<Event>(new ModuleInitFailedEvent(moduleNumber_, std::string())));
        stopRequested_ = true;
        return;
    }
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(moduleNumber_)));
    UpdateTickWanted();
    RunModuleLoop(
        queue_, *this,
        [this]
        {
            UpdateTickWanted();
            return stopRequested_.load();
        },
        [this](const RefPtr<NetMessage>& message) { OnNetMessage(message); });
    fastTicksWished_ = false;
    GlobalTimer::WantFastTicks(this, false);
    Finish();
}

int MediaModule::ProcessQueued()
{
    int handled = 0;
    while (QueueObject* object = queue_.TryPop())
    {
        HandleQueueObject(object, *this,
                          [this](const RefPtr<NetMessage>& message) { OnNetMessage(message); });
        UpdateTickWanted();
        ++handled;
    }
    return handled;
}

void MediaModule::UpdateTickWanted()
{
    uint32_t dueMs = 0;
    const bool wanted = WantsTick();
    const bool due = !wanted && NextTickWork(&dueMs);
    // The due time is stored before the flag that makes Receive look at it, and tickWanted_ last,
    // so that when full ticks end the due work is already published.
    tickWorkMs_ = dueMs;
    tickWorkDue_ = due;
    tickWanted_ = wanted;
    if (wanted != fastTicksWished_)
    {
        fastTicksWished_ = wanted;
        GlobalTimer::WantFastTicks(this, wanted);
    }
}

void MediaModule::SetMembershipHandlers()
{
    SetHandler(EventId::GcpJoinConfirm, &MediaModule::OnJoinConfirm);
    SetHandler(EventId::GcpJoinNotification, &MediaModule::OnJoinNotification);
    SetHandler(EventId::GcpJoinNotificationLate, &MediaModule::OnJoinNotification);
    SetHandler(EventId::GcpLeaveConfirm, &MediaModule::OnLeaveConfirm);
    SetHandler(EventId::GcpLeaveNotification, &MediaModule::OnLeaveNotification);
}

void MediaModule::AddMember(uint32_t id)
{
    // The hook runs only for an id that is really new, so a member named by both the confirm and a
    // notification is reported once.
    if (AddMemberId(members_, id, kMaxMembers))
        OnMemberAdded(id);
}

void MediaModule::OnJoinConfirm(RefPtr<Event> event)
{
    const auto& confirm = static_cast<const GcpJoinConfirmEvent&>(*event);
    MediaGroupView* view = GroupView();
    const uint32_t own = view != nullptr ? view->GetMyUserID() : 0;
    inConference_ = true;
    OnJoined(own);
    for (uint32_t id : OtherMembersOf(confirm, own))
        AddMember(id);
}

void MediaModule::OnJoinNotification(RefPtr<Event> event)
{
    AddMember(static_cast<const GcpJoinNotificationEvent&>(*event).member.GetId());
}

void MediaModule::OnLeaveConfirm(RefPtr<Event> /*event*/)
{
    std::vector<uint32_t> leaving;
    // The list is emptied before the hooks run, so they already see no members, while
    // inConference_ stays true until all of them have been told.
    leaving.swap(members_);
    for (uint32_t id : leaving)
        OnMemberRemoved(id, true);
    inConference_ = false;
    OnLeft();
}

void MediaModule::OnLeaveNotification(RefPtr<Event> event)
{
    const uint32_t id = static_cast<const GcpLeaveNotificationEvent&>(*event).memberId;
    const bool listed = RemoveMemberId(members_, id);
    // Called even for an id that was not in the list; the hook tells the cases apart by listed.
    OnMemberRemoved(id, listed);
}
