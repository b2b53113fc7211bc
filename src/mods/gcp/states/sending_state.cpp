// SendingState: the token holder waits until every destination acknowledged its data message.
#include "mods/gcp/gcp_state_machine.h"

void SendingState::Enter()
{
    resends_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void SendingState::DataAcknowledgeMessage(GcpDataAcknowledgeMessage& message)
{
    if (!m.outstanding || message.second != m.group.GetOwnSequenceCounter())
        return;
    m.outstanding->RemoveMember(message.first);
    if (m.outstanding->GetMemberIdCount() > 0)
        return;
    m.DeliverLocally(*m.outstanding);
    m.outstanding.Release();
    ChangeState(m.tokenOwned);
}

void SendingState::TimerEvent()
{
    if (!m.outstanding || m.outstanding->GetMemberIdCount() == 0)
    {
        if (m.outstanding)
            m.DeliverLocally(*m.outstanding);
        m.outstanding.Release();
        ChangeState(m.tokenOwned);
        return;
    }
    if (++resends_ > GcpStateMachine::kMaxDataResends)
    {
        const uint32_t silent = m.outstanding->GetMemberId(0);
        m.SendToOthers(new GcpLeaveAnnounceMessage(m.group.GetMyUserID(), silent));
        m.excludedMemberId = silent;
        m.DeliverLocally(*m.outstanding);
        m.outstanding.Release();
        ChangeState(m.excluding);
        return;
    }
    uint32_t remaining[NetMessage::kMaxDestinations];
    const int count = m.outstanding->GetMemberIdCount();
    for (int i = 0; i < count; ++i)
        remaining[i] = m.outstanding->GetMemberId(i);
    m.outstanding->ClearDestinations();
    for (int i = 0; i < count; ++i)
        m.outstanding->AddMember(remaining[i]);
    m.services.StartTimer(GcpStateMachine::kRetryMs);
    if (m.outstanding->GetAddressCount() > 0)
        m.services.SendDown(m.outstanding);
}
