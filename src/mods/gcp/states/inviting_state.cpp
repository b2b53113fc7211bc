// InvitingState: invitations sent from outside a group; the inviter is the group's only member.

#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

// Repeats every invitation in m.outgoing on a timer until it is confirmed, refused or withdrawn. A
// confirmation that passes ConfirmsInvitation makes its sender the joiner and leads to
// m.invitationCompleted. When the last invitation is refused, or all are withdrawn, the own member
// leaves the group and the state returns to m.idle. An invitation crossing from an invited address
// can instead turn this inviter into an invitee.
void InvitingState::Enter()
{
    m.services.StartTimer(GcpStateMachine::kInviteRepeatMs);
}

void InvitingState::JoinRequestEvent(GcpJoinRequestEvent& event)
{
    // Open invitations are counted along with the members: 1 member and 2 open invitations pass 3.
    m.SendInvitations(event, m.group.GetMemberCount() + m.outgoing.Count(), false);
}

void InvitingState::TimerEvent()
{
    const uint32_t further = static_cast<uint32_t>(m.group.GetMemberCount());
    for (int i = 0; i < m.outgoing.Count(); ++i)
    {
        GcpJoinRequestMessage* request = m.BuildJoinRequest(m.outgoing.At(i).joinId, further);
        request->sipAddress = m.services.GetOwnSipAddress();
        m.SendTo(request, m.outgoing.At(i).address);
    }
    m.services.StartTimer(GcpStateMachine::kInviteRepeatMs);
}

void InvitingState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    // Two clients that invite each other at the same time: the one whose own invitation
    // has the lower join id answers the other's as the invitee; the other one keeps
    // inviting and drops the crossing request.
    const GcpInvitationTable::Entry* mine = m.outgoing.FindByAddress(message.GetSource());
    RefPtr<NetMessage> reply;
    if (mine == nullptr || m.canceled.Find(message.joinId, reply) ||
        message.version != GcpWire::ProtocolVersion || message.securityFlag != 0)
    {
        Defer();
        return;
    }
    if (mine->joinId > message.joinId)
        return;
    if (mine->joinId == message.joinId)
    {
        DEBUG_INFO("crossing invitations with the same join id %u: dropped", message.joinId);
        return;
    }
    DEBUG_INFO("invitation %u crosses the own invitation %u: answering it as the invitee", message.joinId,
               mine->joinId);
    // mine points into m.outgoing, so its join id is copied before the entry is removed.
    const uint32_t ownJoinId = mine->joinId;
    m.outgoing.Remove(ownJoinId);
    // The id is stored with an empty reply, so JoiningState drops a later request carrying it
    // without an answer.
    m.canceled.Add(ownJoinId, RefPtr<NetMessage>());
    m.WithdrawInvitations(GcpReason::JoinedOtherConference, std::string());
    m.group.RemoveMe();
    if (m.ReceiveInvitation(message, false))
    {
        m.AcceptInvitation(message.joinId);
    }
    else
    {
        // The own invitations are withdrawn by now and the own member has left the group, so there
        // is nothing to go back to in this state.
        ChangeState(m.idle);
    }
}

void InvitingState::JoinConfirmMessage(GcpJoinConfirmMessage& message)
{
    if (!m.ConfirmsInvitation(message))
        return;
    const sockaddr_in source = message.GetSource();
    m.TakeJoiner(message, source);
    GcpConnectionAdditionMessage* addition =
        m.BuildConnectionAddition(message.joinId, m.joiner.record.GetId(), m.group.GetMyUserInfo(), false);
    m.SendTo(addition, source);
    ChangeState(m.invitationCompleted);
}

void InvitingState::JoinDisconnectMessage(GcpJoinDisconnectMessage& message)
{
    if (!m.outgoing.Remove(message.joinId))
        return;
    m.Broadcast(new GcpJoinRefuseEvent(message.joinId, message.reasonCode, message.reasonText));
    // With invitations 5 and 6 open, the refusal of 5 stays in this state; only the refusal of 6
    // then dissolves the group.
    if (!m.outgoing.IsEmpty())
        return;
    m.group.RemoveMe();
    ChangeState(m.idle);
}

void InvitingState::JoinDisconnectEvent(GcpJoinDisconnectEvent& event)
{
    m.WithdrawInvitations(event.reasonCode, event.reasonText);
    m.group.RemoveMe();
    ChangeState(m.idle);
}
