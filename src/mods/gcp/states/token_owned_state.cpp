// TokenOwnedState: the member holding the token sends data, invites and leaves.
#include <algorithm>

#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

namespace
{
// Whether the message reaches no other member (then only the own modules get it).
bool HasNoOtherMember(const NetMessage& message, GroupInfo& group)
{
    if (message.IsBroadcast())
        return group.GetMemberCount() <= 1;
    return message.GetMemberIdCount() == 0;
}

// Addresses a data message like the module message it carries. One for some members only
// names them in its block, so that a member completing it after the sender vanished passes
// it to those members only.
void AddressLike(GcpDataTransferMessage& data, const NetMessage& moduleMessage)
{
    if (moduleMessage.IsBroadcast())
    {
        data.SetBroadcast();
        return;
    }
    for (int i = 0; i < moduleMessage.GetMemberIdCount(); ++i)
        data.AddMember(moduleMessage.GetMemberId(i));
    for (int i = 0; i < data.GetMemberIdCount() && i < NetMessage::kMaxDestinations; ++i)
        data.destinationIds[data.destinationCount++] = data.GetMemberId(i);
}
} // namespace

void TokenOwnedState::Enter()
{
    m.services.StartTimer(static_cast<int32_t>(m.GetTokenHoldTime()));
    m.SendJoinRequests(0);
    m.SendLateJoinNotifications();
}

void TokenOwnedState::ForwardToken()
{
    m.SendToSuccessor(new GcpTokenForwardMessage(m.group.GetMyUserID()));
    ChangeState(m.tokenConfirm);
}

void TokenOwnedState::TimerEvent()
{
    ForwardToken();
}

void TokenOwnedState::JoinRequestEvent(GcpJoinRequestEvent& event)
{
    const int32_t count = std::min<int32_t>(event.count, GcpEventLimits::MaxEntries);
    if (m.group.GetMemberCount() >= m.group.GetCapacity())
    {
        // Every invitee of the invitation is refused, not only the first.
        for (int32_t i = 0; i < count; ++i)
            m.Broadcast(new GcpJoinRefuseEvent(event.joinIds[i], GcpReason::GroupFull));
        return;
    }
    if (m.GetTokenHoldTime() <= 1)
    {
        Defer();
        ForwardToken();
        return;
    }
    m.title = event.title;
    m.description = event.description;
    m.SendInvitations(event, m.group.GetMemberCount(), true);
}

void TokenOwnedState::JoinRejectEvent(GcpJoinRejectEvent& event)
{
    m.RejectInvitation(event, false);
}

void TokenOwnedState::JoinDisconnectEvent(GcpJoinDisconnectEvent& event)
{
    m.WithdrawInvitations(event.reasonCode, event.reasonText);
}

void TokenOwnedState::LeaveRequestEvent(GcpLeaveRequestEvent&)
{
    m.SendToSuccessor(new GcpLeaveRequestMessage(m.group.GetMyUserID()));
    ChangeState(m.leaving);
}

void TokenOwnedState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    m.ReceiveInvitation(message, true);
}

void TokenOwnedState::JoinDisconnectMessage(GcpJoinDisconnectMessage& message)
{
    if (m.outgoing.Remove(message.joinId))
        m.Broadcast(new GcpJoinRefuseEvent(message.joinId, message.reasonCode, message.reasonText));
}

void TokenOwnedState::JoinConfirmMessage(GcpJoinConfirmMessage& message)
{
    if (!m.ConfirmsInvitation(message))
        return;
    const sockaddr_in source = message.GetSource();
    if (m.group.GetMemberCount() >= m.group.GetCapacity())
    {
        // The invitee is told, not left waiting for an admission that cannot come.
        m.outgoing.Remove(message.joinId);
        m.SendTo(new GcpJoinDisconnectMessage(message.joinId, GcpReason::GroupFull), source);
        m.Broadcast(new GcpJoinRefuseEvent(message.joinId, GcpReason::GroupFull));
        return;
    }
    m.TakeJoiner(message, source);
    m.SendToSuccessor(new GcpJoinAnnounceMessage(message.joinId, m.joiner.record));
    m.SendTo(
        m.BuildConnectionAddition(message.joinId, m.joiner.record.GetId(), m.group.GetMyUserInfo(), false),
        source);
    ChangeState(m.invitationCompleted);
}

void TokenOwnedState::TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage&)
{
    // Another member holds the token too: this one gives way.
    ChangeState(m.waiting);
}

void TokenOwnedState::DataTransferMessage(GcpDataTransferMessage& message)
{
    YieldToOtherHolder(message);
}

void TokenOwnedState::CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message)
{
    YieldToOtherHolder(message);
}

void TokenOwnedState::YieldToOtherHolder(GcpDataTransferMessage& message)
{
    // Another member sends data, so it holds a token too: this one gives way and takes the
    // data as a waiting member. Not for a number a waiting member would hold back (one
    // forged datagram would take the group's token away); the real holder repeats it.
    const int check = m.group.PeekSequenceNumber(message.GetSender(), message.GetSequence());
    if (check == GroupInfo::kSequenceNoMember || check == GroupInfo::kSequenceOutOfWindow)
        return;
    Defer();
    m.TouchToken();
    ChangeState(m.waiting);
}

void TokenOwnedState::DataRequestEvent(GcpDataRequestEvent& request)
{
    if (m.GetTokenHoldTime() <= 1)
    {
        Defer();
        ForwardToken();
        return;
    }
    if (m.services.IsTaken(request) || !request.message)
        return;
    if (HasNoOtherMember(*request.message, m.group))
    {
        m.services.MarkTaken(request);
        request.message->SetLoopback(true);
        request.message->SetGroupSender(m.group.GetMyUserID());
        m.services.DeliverUp(request.message);
        return;
    }
    if (m.group.IsMultiTransferSupported())
    {
        SendMultiDataTransferMessage(request);
    }
    else
    {
        SendDataTransferMessage(request);
    }
    ChangeState(m.sending);
}

void TokenOwnedState::SendDataTransferMessage(GcpDataRequestEvent& request)
{
    if (m.services.IsTaken(request))
        return;
    m.services.MarkTaken(request);
    GcpDataTransferMessage* data =
        new GcpDataTransferMessage(m.group.GetMyUserID(), m.group.NextOwnSequence(), request.message);
    AddressLike(*data, *request.message);
    m.outstanding = RefPtr<NetMessage>(data);
    if (data->GetAddressCount() > 0)
        m.services.SendDown(m.outstanding);
}

void TokenOwnedState::SendMultiDataTransferMessage(GcpDataRequestEvent& request)
{
    // A request that went out already (in a pack, or handled before its predecessor) ends
    // a run: packing it again would deliver it twice.
    GcpDataRequestEvent* next = m.services.NextRequest(request);
    if (!next || !next->message || m.services.IsTaken(*next) ||
        !request.message->HasSameDestinations(*next->message))
    {
        SendDataTransferMessage(request);
        return;
    }
    uint8_t* end = request.message->WriteTo(packBuffer_.data(), static_cast<int32_t>(GcpWire::PackCapacity));
    if (end == nullptr)
    {
        // Larger than a pack: it goes on its own, the network splits it.
        SendDataTransferMessage(request);
        return;
    }
    GcpCompressedDataTransferMessage* pack =
        new GcpCompressedDataTransferMessage(m.group.GetMyUserID(), m.group.NextOwnSequence());
    RefPtr<NetMessage> handle(pack);
    pack->packed.push_back(request.message);
    m.services.MarkTaken(request);
    uint32_t written = static_cast<uint32_t>(end - packBuffer_.data());
    // The last request of a run is never packed: it stays queued for a later run.
    GcpDataRequestEvent* current = next;
    while (current)
    {
        GcpDataRequestEvent* after = m.services.NextRequest(*current);
        if (!after || !after->message || m.services.IsTaken(*after) ||
            !current->message->HasSameDestinations(*after->message))
            break;
        uint8_t* at = packBuffer_.data() + written;
        end = current->message->WriteTo(at, static_cast<int32_t>(GcpWire::PackCapacity - written));
        if (end == nullptr)
        {
            DEBUG_ERROR("GCP message could not be serialized!");
            break;
        }
        pack->packed.push_back(current->message);
        m.services.MarkTaken(*current);
        written += static_cast<uint32_t>(end - at);
        current = after;
    }
    packer_.Pack(packBuffer_.data(), written, pack->packing, pack->payload);
    AddressLike(*pack, *request.message);
    m.outstanding = handle;
    if (pack->GetAddressCount() > 0)
        m.services.SendDown(handle);
}
