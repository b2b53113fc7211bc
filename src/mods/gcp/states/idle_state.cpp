// IdleState: not in a group and no invitation listed; the user may invite, peers may invite.
#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

void IdleState::Enter()
{
    m.group.Reset();
    m.outgoing.Clear();
    m.lateNotifications.clear();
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
    const int32_t count = std::min<int32_t>(event.count, GcpEventLimits::MaxEntries);
    const uint32_t further = static_cast<uint32_t>(m.group.GetMemberCount() + count - 1);
    for (int32_t i = 0; i < count; ++i)
    {
        GcpJoinRequestMessage* request = m.BuildJoinRequest(event.joinIds[i], further);
        request->title = event.title;
        request->description = event.description;
        request->sipAddress = event.sipAddress;
        request->sipFlag = event.sipFlag ? GcpWire::SipFlagSet : GcpWire::SipFlagClear;
        m.outgoing.Add(event.joinIds[i], event.addresses[i]);
        m.SendTo(request, event.addresses[i]);
    }
    ChangeState(m.inviting);
}

void IdleState::JoinRejectEvent(GcpJoinRejectEvent& event)
{
    // Recorded like a rejection in the invited state, so that repeats get the same answer.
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
}

void IdleState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    if (m.ReceiveInvitation(message, true))
        ChangeState(m.invited);
}
