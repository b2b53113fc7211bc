// ExcludingState: a member's leave was announced; collecting the other members' confirmations.
#include "mods/gcp/gcp_state_machine.h"

// Collects the other members' confirmations that excludedMemberId leaves, then takes it out of the
// table. Enter lists the pending ids but sends nothing to them, so the first announcement goes out
// before the change to this state; LeaveConfirmMessage strikes ids off and TimerEvent repeats the
// announcement to the rest. The state ends in tokenOwned, or in idle when the own member is left
// alone.
void ExcludingState::Enter()
{
    listSize_ = GroupInfo::kCapacity;
    m.group.GetOtherMemberIds(pending_, listSize_);
    pendingCount_ = listSize_;
    for (int32_t i = 0; i < listSize_; ++i)
    {
        if (pending_[i] == m.excludedMemberId)
        {
            pending_[i] = 0;
            --pendingCount_;
        }
    }
    ticks_ = 0;
    if (pendingCount_ > 0)
    {
        m.services.StartTimer(GcpStateMachine::kRetryMs);
        return;
    }
    // No other member remains.
    m.group.Reset();
    m.Broadcast(new GcpLeaveNotificationEvent(m.excludedMemberId));
    m.Broadcast(new GcpLeaveConfirmEvent());
    ChangeState(m.idle);
}

void ExcludingState::RemoveExcluded()
{
    const uint32_t excluded = m.excludedMemberId;
    // The id need not be in the table: a joiner given up before AddMember has only a reserved id,
    // and then no leave notification is broadcast.
    const bool removed = m.group.RemoveMember(excluded);
    m.DropLateJoinNotification(excluded);
    if (removed)
        m.Broadcast(new GcpLeaveNotificationEvent(excluded));
}

void ExcludingState::LeaveConfirmMessage(GcpLeaveConfirmMessage& message)
{
    if (message.second == 0 || message.second != m.excludedMemberId)
        return;
    for (int32_t i = 0; i < listSize_; ++i)
    {
        // A struck-off entry is 0, so a repeated confirmation finds no match and counts once.
        if (pending_[i] != 0 && pending_[i] == message.first)
        {
            pending_[i] = 0;
            --pendingCount_;
            break;
        }
    }
    if (pendingCount_ > 0)
        return;
    RemoveExcluded();
    if (m.group.GetMemberCount() <= 1)
    {
        m.group.RemoveMe();
        m.Broadcast(new GcpLeaveConfirmEvent());
        ChangeState(m.idle);
        return;
    }
    ChangeState(m.tokenOwned);
}

void ExcludingState::TimerEvent()
{
    const uint32_t ownId = m.group.GetMyUserID();
    if (++ticks_ <= GcpStateMachine::kMaxAnnounceTicks)
    {
        for (int32_t i = 0; i < listSize_; ++i)
        {
            if (pending_[i] != 0)
                m.SendToMember(new GcpLeaveAnnounceMessage(ownId, m.excludedMemberId), pending_[i]);
        }
        m.services.StartTimer(GcpStateMachine::kRetryMs);
        return;
    }
    // A member did not confirm: it is excluded in turn.
    RemoveExcluded();
    uint32_t silent = 0;
    for (int32_t i = 0; i < listSize_ && silent == 0; ++i)
        silent = pending_[i];
    m.excludedMemberId = silent;
    m.SendToOthers(new GcpLeaveAnnounceMessage(ownId, silent));
    // The list is rebuilt from the smaller table: with B excluded and C silent, C now leaves and D
    // must confirm again, even if it had confirmed B.
    Enter();
}
