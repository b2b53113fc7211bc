// LeavingState: the own member asked its successor to announce its leave.
#include "mods/gcp/gcp_state_machine.h"

// Repeats the leave request to the successor until an announcement names the own member, then
// resets the group, confirms the leave to the modules and goes to m.idle. If the retries run out,
// the leave is confirmed without an announcement.
void LeavingState::Enter()
{
    retries_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void LeavingState::TimerEvent()
{
    m.SendToSuccessor(new GcpLeaveRequestMessage(m.group.GetMyUserID()));
    // The request goes out before the count is tested: with a limit of 3, the fourth tick still
    // sends and then ends the state.
    if (++retries_ > GcpStateMachine::kMaxLeaveRetries)
    {
        m.Broadcast(new GcpLeaveConfirmEvent());
        ChangeState(m.idle);
        return;
    }
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void LeavingState::LeaveAnnounceMessage(GcpLeaveAnnounceMessage& message)
{
    if (!m.group.IsMember(message.first) || message.second != m.group.GetMyUserID())
        return;
    m.group.Reset();
    m.Broadcast(new GcpLeaveConfirmEvent());
    ChangeState(m.idle);
}
