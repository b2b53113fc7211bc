// TokenConfirmState: the token was forwarded; waiting for the successor's acknowledgement.
#include "mods/gcp/gcp_state_machine.h"

void TokenConfirmState::Enter()
{
    retries_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void TokenConfirmState::TimerEvent()
{
    const uint32_t ownId = m.group.GetMyUserID();
    if (++retries_ > GcpStateMachine::kMaxForwardRetries)
    {
        // The successor does not take the token: it is excluded.
        const uint32_t successor = m.group.GetNextMemberId(0);
        m.excludedMemberId = successor;
        m.SendToOthers(new GcpLeaveAnnounceMessage(ownId, successor));
        ChangeState(m.excluding);
        return;
    }
    m.SendToSuccessor(new GcpTokenForwardMessage(ownId));
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void TokenConfirmState::TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message)
{
    if (message.id == m.group.GetMyUserID())
        m.SendToSuccessor(new GcpTokenForwardConfirmMessage(message.id));
    m.TouchToken();
    ChangeState(m.waiting);
}
