// WaitingState: a member without the token; it acknowledges and delivers data, connects joiners and confirms
// leaves.
#include <cstring>
#include <thread>

#include "base/bzip2/bzip2.h"
#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

// Takes part in the ring while another member holds the token: it acknowledges and delivers data,
// adds joiners and removes leavers. Messages that show the token to be alive call m.TouchToken,
// and TimerEvent creates a new token once the waiting time has run out. The join and connection
// handlers share joinId_, newMemberId_, pending_ and confirmed_ with TimerEvent, which repeats the
// latest joiner's addition until it is confirmed. Plain, packed and relayed transfers that are new
// to this member meet in DeliverTransfer.
void WaitingState::Enter()
{
    pending_ = false;
    confirmed_ = false;
    retries_ = 0;
    joinId_ = 0;
    newMemberId_ = 0;
    m.services.StartTimer(static_cast<int32_t>(m.GetTokenWaitTime()));
}

void WaitingState::TimerEvent()
{
    // The time is read afresh, as the token may have been touched since the timer was started:
    // with 1800 ms left, the timer is simply set for 1800.
    const uint32_t waitMs = m.GetTokenWaitTime();
    if (waitMs <= 1)
    {
        // Nobody passed the token for too long: this member creates one. It says so to
        // the others (an acknowledgement is their proof that the token lives), or the next
        // waiting member would make a second token while this one still tries to hand
        // its token to a silent successor (2533 ms at most, more than the 1250 ms by which
        // the waiting times are staggered).
        m.TouchToken();
        m.SendToOthers(new GcpTokenAcknowledgeMessage(m.group.GetMyUserID()));
        // The vanished holder's last transfer may have reached only some of its destinations:
        // it is completed before this member sends anything of its own.
        m.StartRelay();
        return;
    }
    if (pending_ && !confirmed_)
    {
        ++retries_;
        // A joiner that has left the group meanwhile gets no more additions; the plain wait below
        // goes on.
        if (m.group.IsMember(newMemberId_))
        {
            SendConnectionAddition();
            // With a limit of 5, ticks 1 to 4 use the short interval; from the fifth on, the
            // addition is repeated only when the waiting time is checked.
            m.services.StartTimer(retries_ < GcpStateMachine::kConnectionRetries
                                      ? GcpStateMachine::kJoinRetryMs
                                      : static_cast<int32_t>(waitMs));
            return;
        }
    }
    m.services.StartTimer(static_cast<int32_t>(waitMs));
}

void WaitingState::SendConnectionAddition()
{
    m.SendToMember(m.BuildConnectionAddition(joinId_, newMemberId_, m.group.GetMyUserInfo(), true),
                   newMemberId_);
}

void WaitingState::JoinAnnounceMessage(GcpJoinAnnounceMessage& message)
{
    m.TouchToken();
    // The capped copy is both stored in the group and passed on, so the next member gets the
    // shortened candidate list.
    UserInfo joiner = message.record;
    GcpStateMachine::CapCandidates(joiner);
    const uint32_t joinerId = joiner.GetId();
    if (!m.group.IsMember(joinerId))
    {
        confirmed_ = false;
        retries_ = 0;
        // A joiner the group cannot take is neither announced to the modules nor passed along the
        // ring.
        if (m.group.AddMember(static_cast<int32_t>(message.joinId), joiner, -1) == 0)
            return;
        GcpJoinNotificationEvent* notification = new GcpJoinNotificationEvent(message.joinId, joiner);
        m.StoreLateJoinNotification(*notification);
        m.Broadcast(notification);
    }
    joinId_ = message.joinId;
    newMemberId_ = joinerId;
    // On along the ring, past the joiner.
    const uint32_t successor = m.group.GetNextMemberId(0);
    // In a ring 2, 7, 4 with 4 as the joiner, member 7 skips 4 and sends to 2, while member 2
    // sends to 7 as usual.
    const sockaddr_in next =
        successor == joinerId ? m.group.GetNextMemberAddress(joinerId) : m.group.GetNextMemberAddress(0);
    m.SendTo(new GcpJoinAnnounceMessage(message.joinId, joiner), next);
    std::this_thread::yield();
    // A repeated announcement of a joiner that has confirmed is only passed on; no further
    // addition is sent.
    if (!confirmed_)
    {
        SendConnectionAddition();
        pending_ = true;
        m.services.StartTimer(GcpStateMachine::kJoinRetryMs);
    }
}

void WaitingState::ConnectionAdditionMessage(GcpConnectionAdditionMessage& message)
{
    // The own join is complete by now, so a late addition is answered with the same multicast
    // message that JoiningState sends on completion.
    m.SendToOthers(new GcpConnectionMulticastMessage(message.joinId));
}

void WaitingState::ConnectionAdditionConfirmMessage(GcpConnectionAdditionConfirmMessage& message)
{
    // A late confirmation of an earlier join carries another id and does not stop the repeats for
    // the current joiner.
    if (message.id == joinId_)
        confirmed_ = true;
}

void WaitingState::ConnectionMulticastMessage(GcpConnectionMulticastMessage& message)
{
    m.SendLateJoinNotification(message.id);
}

void WaitingState::LeaveAnnounceMessage(GcpLeaveAnnounceMessage& message)
{
    if (!m.group.IsMember(message.first))
        return;
    if (!m.MayAnnounceLeave(message.first, message.second))
    {
        DEBUG_INFO(
            "leave announcement of member %u by %u from %s ignored: that member is alive and %u may not "
            "let it leave",
            message.second, message.first, GcpAddressText(message.GetSource()).c_str(), message.first);
        return;
    }
    m.TouchToken();
    const uint32_t ownId = m.group.GetMyUserID();
    // This also happens without an own leave request, when another member excludes this one as
    // silent; the modules get the same confirmation.
    if (message.second == ownId)
    {
        m.lateNotifications.clear();
        m.Broadcast(new GcpLeaveConfirmEvent());
        ChangeState(m.idle);
        return;
    }
    // Sent whether or not the member is still in the group, so a repeated announcement is answered
    // too, while the modules are notified only on the actual removal.
    m.SendToMember(new GcpLeaveConfirmMessage(ownId, message.second), message.first);
    if (m.group.RemoveMember(message.second))
    {
        m.DropLateJoinNotification(message.second);
        m.Broadcast(new GcpLeaveNotificationEvent(message.second));
    }
    m.TouchToken();
    // If an addition is pending, clearing the flag makes TimerEvent send it again, provided that
    // the joiner is still a member.
    confirmed_ = false;
    m.services.StartTimer(static_cast<int32_t>(m.GetTokenWaitTime()));
}

void WaitingState::LeaveRequestMessage(GcpLeaveRequestMessage& message)
{
    if (!m.group.IsMember(message.id))
        return;
    if (!m.MayRequestLeave(message.id))
    {
        DEBUG_INFO("leave request of member %u from %s ignored: only the predecessor asks this member",
                   message.id, GcpAddressText(message.GetSource()).c_str());
        return;
    }
    // The leaver takes the same way through m.excluding as a member that SendingState or
    // TokenConfirmState found silent.
    m.excludedMemberId = message.id;
    m.SendToOthers(new GcpLeaveAnnounceMessage(m.group.GetMyUserID(), message.id));
    ChangeState(m.excluding);
}

void WaitingState::TokenForwardMessage(GcpTokenForwardMessage& message)
{
    // TokenExpectedState addresses its repeated acknowledgements to this id, so it is set before
    // the change of state.
    m.tokenForwarderId = message.id;
    // Goes to all others, not just to the forwarder: waiting members see that the token lives, and
    // a second holder gives way.
    m.SendToOthers(new GcpTokenAcknowledgeMessage(message.id));
    ChangeState(m.tokenExpected);
}

void WaitingState::TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message)
{
    m.TouchToken();
    // The own id means that the successor still acknowledges a forward this member made, although
    // TokenConfirmState was left already: the confirmation is sent again.
    if (message.id == m.group.GetMyUserID())
        m.SendTo(new GcpTokenForwardConfirmMessage(message.id), message.GetSource());
}

// Returns true only for data to be delivered now. An old number is acknowledged again, since the
// first acknowledgement may have been lost, but yields false so that the data is not delivered
// twice.
bool WaitingState::AcceptData(const GcpDataTransferMessage& message)
{
    m.TouchToken();
    const int check = m.group.CheckSequenceNumber(message.GetSender(), message.GetSequence());
    if (check == GroupInfo::kSequenceNoMember)
        return false;
    if (check == GroupInfo::kSequenceOutOfWindow)
    {
        // Not acknowledged: a real sender repeats it and is taken then.
        if (outOfWindow_++ % 64 == 0)
        {
            DEBUG_INFO(
                "data %u of member %u held back: the number is far from the last one taken (%u such so "
                "far)",
                message.GetSequence(), message.GetSender(), outOfWindow_);
        }
        return false;
    }
    m.SendToMember(new GcpDataAcknowledgeMessage(m.group.GetMyUserID(), message.GetSequence()),
                   message.GetSender());
    return check != GroupInfo::kSequenceOld;
}

void WaitingState::DataTransferMessage(GcpDataTransferMessage& message)
{
    if (message.relayer != 0)
    {
        RelayedTransfer(message);
        return;
    }
    // AcceptData runs first, so a transfer without a module message is still acknowledged.
    if (!AcceptData(message) || !message.moduleMessage)
        return;
    m.KeepTransfer(message);
    DeliverTransfer(message);
}

void WaitingState::RelayedTransfer(GcpDataTransferMessage& message)
{
    m.TouchToken();
    if (!m.group.IsMember(message.relayer))
        return;
    // TakeRelayed stands in for AcceptData here, because a relayed copy is acknowledged to the
    // relayer and not to the original sender.
    if (m.TakeRelayed(message) == GcpStateMachine::Relayed::NewForMe)
        DeliverTransfer(message);
    if (m.RelayerLacksKept(message))
    {
        // This member took a later transfer than the relayer: it answers with its copy (no
        // acknowledgement), and the relayer, repeating, gets it until it has taken it.
        RefPtr<NetMessage> answer = m.BuildRelay();
        // Without a copy to offer, the relayer gets the plain acknowledgement below.
        if (answer)
        {
            // The copy is meant for the relayer alone, so the destinations it was built with are
            // cleared.
            answer->ClearDestinations();
            answer->AddMember(message.relayer);
            if (answer->GetAddressCount() > 0)
                m.services.SendDown(answer);
            return;
        }
    }
    m.SendToMember(new GcpDataAcknowledgeMessage(m.group.GetMyUserID(), message.GetSequence()),
                   message.relayer);
}

void WaitingState::CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message)
{
    if (message.relayer != 0)
    {
        RelayedTransfer(message);
        return;
    }
    if (!AcceptData(message))
        return;
    m.KeepTransfer(message);
    DeliverTransfer(message);
}

void WaitingState::DeliverTransfer(GcpDataTransferMessage& transfer)
{
    if (transfer.GetMessageNumber() != GcpMessageNumber::CompressedDataTransfer)
    {
        if (!transfer.moduleMessage)
            return;
        transfer.moduleMessage->SetGroupSender(transfer.GetSender());
        m.services.DeliverUp(transfer.moduleMessage);
        return;
    }
    // The cast relies on the message number tested above; both kinds of transfer arrive as the
    // base type.
    auto& message = static_cast<GcpCompressedDataTransferMessage&>(transfer);
    // Passed in as the room in the buffer; after expansion it holds the number of bytes to read.
    uint32_t length = GcpWire::PackCapacity;
    if (message.packing == GcpWire::PackingBzip2)
    {
        Bzip2 bzip2;
        if (!bzip2.Decompress(packBuffer_.data(), length, message.payload.data(),
                              static_cast<uint32_t>(message.payload.size())))
        {
            DEBUG_ERROR("pack %u of member %u dropped: it does not expand into %u bytes",
                        message.GetSequence(), message.GetSender(), GcpWire::PackCapacity);
            return;
        }
    }
    else
    {
        if (message.payload.size() > GcpWire::PackCapacity)
        {
            DEBUG_ERROR("pack %u of member %u dropped: %zu stored bytes exceed the %u of a pack",
                        message.GetSequence(), message.GetSender(), message.payload.size(),
                        GcpWire::PackCapacity);
            return;
        }
        length = static_cast<uint32_t>(message.payload.size());
        // An empty payload may have a null data pointer, which memcpy must not be given.
        if (length > 0)
            std::memcpy(packBuffer_.data(), message.payload.data(), length);
    }
    ManagedMessageFactory factory;
    int32_t position = 0;
    int32_t rest = static_cast<int32_t>(length);
    // With 100 bytes holding messages of 40 and 60, position runs 0, 40, 100 and rest runs 100,
    // 60, 0.
    while (rest > 0)
    {
        RefPtr<NetMessage> packed;
        factory.Create(packed, packBuffer_.data() + position, rest, 0);
        const int32_t used = packed ? packed->GetPassLength() : 0;
        // A length of 0 would keep the loop from advancing, and one above rest would carry
        // position past the end of the pack.
        if (!packed || used <= 0 || used > rest)
        {
            // An unreadable message, or one of a module this program does not know (it uses
            // no bytes), ends the pack; what was read before stays delivered.
            DEBUG_ERROR("pack %u of member %u: the message at byte %d cannot be read; the rest of the pack "
                        "is dropped",
                        message.GetSequence(), message.GetSender(), position);
            return;
        }
        // The messages inside a pack get their group sender from the pack that carried them.
        packed->SetGroupSender(message.GetSender());
        m.services.DeliverUp(packed);
        position += used;
        rest -= used;
    }
}
