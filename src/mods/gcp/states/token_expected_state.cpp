// TokenExpectedState: the token's forward was acknowledged; waiting for the forwarder's confirmation.
#include "mods/gcp/gcp_state_machine.h"

// Repeats the acknowledgement to the token's forwarder until the confirmation makes this member
// the owner in m.tokenOwned. If the retries run out, the token is taken without it, while an
// incoming acknowledgement sends this member back to m.waiting.
void TokenExpectedState::Enter()
{
    retries_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void TokenExpectedState::TimerEvent()
{
    if (++retries_ > GcpStateMachine::kMaxAcknowledgeRetries)
    {
        m.TouchToken();
        ChangeState(m.tokenOwned);
        return;
    }
    m.SendToMember(new GcpTokenAcknowledgeMessage(m.group.GetPreviousMemberId(0)), m.tokenForwarderId);
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void TokenExpectedState::TokenForwardMessage(GcpTokenForwardMessage& message)
{
    // Later repeats from TimerEvent go to the latest forwarder; the retry count and the running
    // timer are left as they are.
    m.tokenForwarderId = message.id;
    m.SendToMember(new GcpTokenAcknowledgeMessage(message.id), message.id);
}

void TokenExpectedState::TokenForwardConfirmMessage(GcpTokenForwardConfirmMessage&)
{
    m.TouchToken();
    ChangeState(m.tokenOwned);
}

void TokenExpectedState::TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage&)
{
    ChangeState(m.waiting);
}
