// InvitedState: invitations listed, none answered yet; the user accepts or rejects.
#include "mods/gcp/gcp_state_machine.h"

void InvitedState::JoinRejectEvent(GcpJoinRejectEvent& event)
{
    m.RejectInvitation(event, true);
    if (m.incoming.IsEmpty())
        ChangeState(m.idle);
}

void InvitedState::JoinResponseEvent(GcpJoinResponseEvent& event)
{
    m.AcceptInvitation(event.joinId);
}

void InvitedState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    m.ReceiveInvitation(message, false);
}

void InvitedState::JoinDisconnectMessage(GcpJoinDisconnectMessage& message)
{
    // The modules hear of an abort only if the join id was still in the table.
    if (m.incoming.Remove(message.joinId))
        m.Broadcast(new GcpJoinAbortEvent(message.joinId, message.reasonCode, message.reasonText));
    if (m.incoming.IsEmpty())
        ChangeState(m.idle);
}
