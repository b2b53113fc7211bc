// InvitedState: invitations listed, none answered yet; the user accepts or rejects.
#include "mods/gcp/gcp_state_machine.h"

void InvitedState::JoinRejectEvent(GcpJoinRejectEvent& event)
{
    const GcpInvitationTable::Entry* entry = m.incoming.Find(event.joinId);
    if (event.answerFlag && entry != nullptr)
    {
        GcpJoinDisconnectMessage* refusal =
            new GcpJoinDisconnectMessage(event.joinId, event.reasonCode, event.reasonText);
        refusal->AddAddress(entry->address);
        RefPtr<NetMessage> handle(refusal);
        m.canceled.Add(event.joinId, handle);
        m.services.SendDown(handle);
    }
    else
    {
        m.canceled.Add(event.joinId, RefPtr<NetMessage>());
    }
    m.incoming.Remove(event.joinId);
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
    if (m.incoming.Remove(message.joinId))
        m.Broadcast(new GcpJoinAbortEvent(message.joinId, message.reasonCode, message.reasonText));
    if (m.incoming.IsEmpty())
        ChangeState(m.idle);
}
