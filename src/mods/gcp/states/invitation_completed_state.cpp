// InvitationCompletedState: the inviter completes the admission of an invitee that confirmed.
#include "mods/gcp/gcp_reason_codes.h"
#include "mods/gcp/gcp_state_machine.h"

// Admits m.joiner, one invitee at a time. The timer repeats the connection addition and, once per
// round, the announcement to the successor, until a ConnectionMulticastMessage with the joiner's
// join id puts the joiner into the table and the token moves on. When the rounds run out or the
// joiner disconnects, an inviter still alone abandons the new group, while an existing group goes
// through the excluding state.
void InvitationCompletedState::Enter()
{
    m.services.StartTimer(GcpStateMachine::kJoinRetryMs);
    rounds_ = 0;
    ticks_ = 0;
    confirmed_ = false;
}

void InvitationCompletedState::SendConnectionAddition(bool fromSettings)
{
    UserInfo own = m.group.GetMyUserInfo();
    if (fromSettings)
    {
        const uint32_t ownId = own.GetId();
        own = m.services.GetOwnSettingsRecord();
        // The settings record replaces the whole of own, so the id held in the group is put back.
        own.SetId(ownId);
    }
    m.SendTo(m.BuildConnectionAddition(m.joiner.joinId, m.joiner.record.GetId(), own, false),
             m.joiner.address);
}

void InvitationCompletedState::AbandonNewGroup()
{
    if (!m.outgoing.IsEmpty() && !m.terminating)
    {
        ChangeState(m.inviting);
        return;
    }
    if (m.terminating)
        m.WithdrawInvitations(GcpReason::AbortedInvitation, std::string());
    m.group.RemoveMe();
    ChangeState(m.idle);
}

void InvitationCompletedState::GiveUpJoiner()
{
    const uint32_t reserved = m.joiner.record.GetId();
    m.SendToOthers(new GcpLeaveAnnounceMessage(m.group.GetMyUserID(), reserved));
    // Set before the state change, because ExcludingState::Enter reads it. The reserved id was not
    // added to the table here, so each other member stays on the list of pending confirmations.
    m.excludedMemberId = reserved;
    m.Broadcast(new GcpJoinFailedEvent(m.joiner.joinId, GcpReason::None));
    ChangeState(m.excluding);
}

void InvitationCompletedState::TimerEvent()
{
    m.services.StartTimer(GcpStateMachine::kJoinRetryMs);
    if (!confirmed_)
        SendConnectionAddition(true);
    if (++ticks_ < GcpStateMachine::kAnnounceTicksPerRound)
        return;
    ticks_ = 0;
    ++rounds_;
    // Giving up comes at tick kAnnounceTicksPerRound * (kMaxAnnounceRounds + 1), as the last
    // repeated round still gets its full time for an answer.
    if (rounds_ <= GcpStateMachine::kMaxAnnounceRounds)
    {
        if (m.group.GetMemberCount() > 1)
            m.SendToSuccessor(new GcpJoinAnnounceMessage(m.joiner.joinId, m.joiner.record));
        m.SendJoinRequests(1);
        SendConnectionAddition(true);
        return;
    }
    if (m.group.GetMemberCount() <= 1)
    {
        AbandonNewGroup();
        return;
    }
    GiveUpJoiner();
}

void InvitationCompletedState::JoinDisconnectMessage(GcpJoinDisconnectMessage& message)
{
    // Another invitee's refusal is handled here too, without disturbing the current admission.
    if (m.outgoing.Remove(message.joinId))
        m.Broadcast(new GcpJoinRefuseEvent(message.joinId, message.reasonCode, message.reasonText));
    if (message.joinId != m.joiner.joinId)
        return;
    GcpJoinFailedEvent* failed =
        new GcpJoinFailedEvent(message.joinId, message.reasonCode, message.reasonText);
    for (uint32_t i = 0; i < message.idCount && i < static_cast<uint32_t>(GcpEventLimits::MaxEntries); ++i)
        failed->memberIds[failed->memberIdCount++] = message.ids[i];
    m.Broadcast(failed);
    if (m.group.GetMemberCount() <= 1)
    {
        AbandonNewGroup();
        return;
    }
    GiveUpJoiner();
}

void InvitationCompletedState::JoinConfirmMessage(GcpJoinConfirmMessage& message)
{
    if (message.joinId != m.joiner.joinId)
    {
        Defer();
        return;
    }
    SendConnectionAddition(false);
}

void InvitationCompletedState::ConnectionAdditionConfirmMessage(GcpConnectionAdditionConfirmMessage&)
{
    confirmed_ = true;
}

void InvitationCompletedState::ConnectionMulticastMessage(GcpConnectionMulticastMessage& message)
{
    if (message.id != m.joiner.joinId)
        return;
    // AddMember gives 0 when the table is full or the id is already a member; the state then stays
    // and the timer goes on.
    if (m.group.AddMember(static_cast<int32_t>(m.joiner.joinId), m.joiner.record, -1) == 0)
        return;
    GcpJoinConfirmEvent* confirm = new GcpJoinConfirmEvent(m.joiner.joinId);
    // Two members mean the group has just come into being, so the event carries the own record
    // ahead of the joiner's; with three or four it carries the joiner's alone.
    if (m.group.GetMemberCount() == 2)
    {
        confirm->AddRecord(m.group.GetMyUserInfo());
        confirm->groupCreatedFlag = 1;
    }
    confirm->AddRecord(m.joiner.record);
    m.Broadcast(confirm);
    // Sent after AddMember, so that the successor is taken from the ring with the joiner in it; in
    // a group of two that is the joiner.
    m.SendToSuccessor(new GcpTokenForwardMessage(m.group.GetMyUserID()));
    ChangeState(m.tokenConfirm);
}
