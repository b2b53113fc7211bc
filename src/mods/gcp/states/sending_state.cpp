// SendingState: the token holder waits until every destination acknowledged its data message (or
// the relayed copy of a vanished holder's last transfer that a new token's maker passes on).
#include "mods/gcp/gcp_state_machine.h"

void SendingState::Enter()
{
    resends_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
}

void SendingState::Finish()
{
    // A relayed transfer was delivered here when it was taken, or was not for this member.
    if (m.outstanding && !m.relaying)
        m.DeliverLocally(*m.outstanding);
    m.relaying = false;
    m.outstanding.Release();
    ChangeState(m.tokenOwned);
}

void SendingState::DataAcknowledgeMessage(GcpDataAcknowledgeMessage& message)
{
    if (!m.outstanding)
        return;
    const uint32_t expected = m.relaying ? static_cast<GcpDataTransferMessage&>(*m.outstanding).GetSequence()
                                         : m.group.GetOwnSequenceCounter();
    if (message.second != expected)
        return;
    m.outstanding->RemoveMember(message.first);
    if (m.outstanding->GetMemberIdCount() > 0)
        return;
    Finish();
}

void SendingState::DataTransferMessage(GcpDataTransferMessage& message)
{
    TakeAnswer(message);
}

void SendingState::CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message)
{
    TakeAnswer(message);
}

void SendingState::TakeAnswer(GcpDataTransferMessage& message)
{
    // Outside a relay data messages are ignored here: their senders repeat them.
    if (!m.relaying || message.relayer == 0 || !m.group.IsMember(message.relayer))
        return;
    const GcpStateMachine::Relayed taken = m.TakeRelayed(message);
    if (taken == GcpStateMachine::Relayed::Known)
        return;
    if (taken == GcpStateMachine::Relayed::NewForMe)
        m.waiting.DeliverTransfer(message);
    // The later transfer is the one to complete now.
    RefPtr<NetMessage> relay = m.BuildRelay();
    if (!relay || relay->GetMemberIdCount() == 0)
    {
        m.outstanding.Release();
        Finish();
        return;
    }
    m.outstanding = relay;
    resends_ = 0;
    m.services.StartTimer(GcpStateMachine::kRetryMs);
    if (relay->GetAddressCount() > 0)
        m.services.SendDown(relay);
}

void SendingState::TimerEvent()
{
    if (!m.outstanding || m.outstanding->GetMemberIdCount() == 0)
    {
        Finish();
        return;
    }
    if (++resends_ > GcpStateMachine::kMaxDataResends)
    {
        const uint32_t silent = m.outstanding->GetMemberId(0);
        m.SendToOthers(new GcpLeaveAnnounceMessage(m.group.GetMyUserID(), silent));
        m.excludedMemberId = silent;
        if (!m.relaying)
            m.DeliverLocally(*m.outstanding);
        m.relaying = false;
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
