// IdleState: not in a group and no invitation listed; the user may invite, peers may invite.
#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

void IdleState::Enter()
{
    m.group.Reset();
    m.outgoing.Clear();
    m.lateNotifications.clear();
    m.ForgetSenders();
    m.ForgetTransfers();
}

void IdleState::JoinRequestEvent(GcpJoinRequestEvent& event)
{
    if (m.group.GetMemberCount() != 0)
        DEBUG_ASSERT("wrong group size (%d)", m.group.GetMemberCount());
    if (m.group.AddMe(0) == 0)
    {
        DEBUG_ERROR("Couldn't add me to group");
        return;
    }
    m.title = event.title;
    m.description = event.description;
    // The event's request flag is not used outside a group.
    m.SendInvitations(event, m.group.GetMemberCount(), false);
    ChangeState(m.inviting);
}

void IdleState::JoinRejectEvent(GcpJoinRejectEvent& event)
{
    // Recorded like a rejection in the invited state, so that repeats get the same answer.
    m.RejectInvitation(event, true);
}

void IdleState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    if (m.ReceiveInvitation(message, true))
        ChangeState(m.invited);
}
