// JoiningState: an invitation accepted; collecting one connection addition from every member.
#include <algorithm>

#include "base/debug/debug.h"
#include "mods/gcp/gcp_state_machine.h"

namespace
{
// Repeats the join confirmation until the first connection addition arrives, which fixes the group
// size, the own member id and the ids still expected. Further additions put their senders into
// m.group and strike them off that list. Once the group holds groupSize_ members, the own member
// is added last and control passes to m.waiting. The accepted invitation is the one at index 0 of
// m.incoming throughout. When time runs out or the own member cannot be added, GiveUp informs the
// inviter and the modules and returns to m.idle.
constexpr const char* kCannotConnectText = "Cannot connect to all group members.";
} // namespace

void JoiningState::Enter()
{
    retryCount_ = 0;
    // Zero means that no addition has been taken yet; TimerEvent and ConnectionAdditionMessage
    // both branch on it.
    groupSize_ = 0;
    ownMemberId_ = 0;
    expected_.clear();
    m.services.StartTimer(GcpStateMachine::kJoinRetryMs);
}

void JoiningState::TimerEvent()
{
    m.services.StartTimer(GcpStateMachine::kJoinRetryMs);
    ++retryCount_;
    if (m.incoming.IsEmpty())
    {
        ChangeState(m.idle);
        return;
    }
    const GcpInvitationTable::Entry accepted = m.incoming.At(0);
    // After the first addition the confirmation has evidently arrived, so later ticks only count
    // towards giving up.
    if (groupSize_ == 0)
    {
        m.SendTo(new GcpJoinConfirmMessage(accepted.joinId, m.services.GetOwnSettingsRecord()),
                 accepted.address);
    }
    // The product is the time waited in whole ticks since Enter, or since the inviter last
    // repeated the invitation, which sets the count back to 0.
    if (retryCount_ * static_cast<uint32_t>(GcpStateMachine::kJoinRetryMs) > GcpStateMachine::kJoinGiveUpMs)
        GiveUp(GcpReason::CannotConnect);
}

// inviterCode goes to the inviter only; the own modules get OwnAbort with a translated text,
// whatever the code.
void JoiningState::GiveUp(uint16_t inviterCode)
{
    if (m.incoming.IsEmpty())
    {
        ChangeState(m.idle);
        return;
    }
    // A copy, because the table entry is removed before the method ends.
    const GcpInvitationTable::Entry accepted = m.incoming.At(0);
    GcpJoinDisconnectMessage* disconnect = new GcpJoinDisconnectMessage(accepted.joinId, inviterCode);
    for (uint32_t id : expected_)
    {
        // Ids beyond MaxIds are left out of the message, while unansweredCount below still gives
        // their full number.
        if (disconnect->idCount < static_cast<uint32_t>(GcpWire::MaxIds))
            disconnect->ids[disconnect->idCount++] = id;
    }
    m.SendTo(disconnect, accepted.address);
    GcpJoinAbortEvent* abort =
        new GcpJoinAbortEvent(accepted.joinId, GcpReason::OwnAbort, m.services.Translate(kCannotConnectText));
    abort->groupSize = groupSize_;
    abort->unansweredCount = static_cast<uint32_t>(expected_.size());
    m.Broadcast(abort);
    // The given-up invitation leaves the table, so that it neither hides later repeats nor
    // holds one of its entries.
    m.incoming.Remove(accepted.joinId);
    ChangeState(m.idle);
}

void JoiningState::JoinRequestMessage(GcpJoinRequestMessage& message)
{
    RefPtr<NetMessage> reply;
    // A canceled invitation gets its stored reply again, or silence if none was stored.
    if (m.canceled.Find(message.joinId, reply))
    {
        if (reply)
            m.services.SendDown(reply);
        return;
    }
    if (!m.incoming.IsEmpty() && m.incoming.At(0).joinId == message.joinId)
    {
        if (message.kind != GcpWire::KindFromGroup)
        {
            m.SendTo(new GcpJoinConfirmMessage(message.joinId, m.services.GetOwnSettingsRecord()),
                     message.GetSource());
        }
        // A repeated invitation of either kind restarts the time until giving up.
        retryCount_ = 0;
        return;
    }
    Defer();
}

void JoiningState::ConnectionAdditionMessage(GcpConnectionAdditionMessage& message)
{
    if (m.incoming.IsEmpty() || m.incoming.At(0).joinId != message.joinId)
        return;
    // Every member of the group names the same joiner id, gives its own slot inside the group
    // and its own id; an addition that does not is dropped (it cannot place the joiner).
    const uint32_t size = groupSize_ != 0 ? groupSize_ : message.groupSize;
    if (message.joinerId == 0 || (groupSize_ != 0 && message.joinerId != ownMemberId_))
    {
        DEBUG_INFO("connection addition of join %u names the joiner %u (known: %u): dropped", message.joinId,
                   message.joinerId, ownMemberId_);
        return;
    }
    // A first addition with groupSize 0 is dropped here too, since no position is below 0.
    if (message.position >= size || message.sender.GetId() == message.joinerId)
    {
        DEBUG_INFO("connection addition of join %u from member %u at slot %u of %u: dropped", message.joinId,
                   message.sender.GetId(), message.position, size);
        return;
    }
    const uint32_t joinId = message.joinId;
    // The two addresses can differ: additions come from each member, and the inviter is known only
    // from the table.
    const sockaddr_in inviter = m.incoming.At(0).address;
    const sockaddr_in source = message.GetSource();
    UserInfo sender = message.sender;
    GcpStateMachine::CapCandidates(sender);
    GcpStateMachine::AddSeenAddress(sender, source);
    GcpStateMachine::CapCandidates(message.candidateGroupList);

    const uint32_t others = message.groupSize - 1;
    if (groupSize_ == 0)
    {
        groupSize_ = message.groupSize;
        // The sender itself is not awaited any more: with groupSize 4, the 3 ids listed are the
        // members still to answer.
        expected_.assign(message.ids, message.ids + others);
        ownMemberId_ = message.joinerId;
    }
    else
    {
        // The order of expected_ does not matter, so the last id fills the gap: 7, 8, 9 without 7
        // becomes 9, 8.
        auto found = std::find(expected_.begin(), expected_.end(), sender.GetId());
        if (found != expected_.end())
        {
            *found = expected_.back();
            expected_.pop_back();
        }
    }

    // Only a member that was really added is announced to the modules, so a repeated addition
    // raises no second event.
    if (m.group.AddMember(static_cast<int32_t>(joinId), sender, static_cast<int>(message.position)) != 0)
    {
        GcpConnectionAdditionEvent* added = new GcpConnectionAdditionEvent(sender, source);
        added->candidateGroupList = message.candidateGroupList;
        const int32_t ids = std::min<int32_t>(static_cast<int32_t>(others), GcpEventLimits::MaxEntries);
        for (int32_t i = 0; i < ids; ++i)
            added->memberIds[i] = message.ids[i];
        added->memberIdCount = ids;
        m.Broadcast(added);
    }
    // Sent even if the member was not added again, because a sender that missed the first
    // confirmation keeps repeating its addition.
    m.SendTo(new GcpConnectionAdditionConfirmMessage(joinId), source);

    // groupSize_ does not include the joiner: with 3, all 3 members must be in place before AddMe
    // brings in the fourth.
    if (m.group.GetMemberCount() < static_cast<int>(groupSize_))
        return;
    m.SendTo(new GcpConnectionMulticastMessage(joinId), inviter);
    m.SendToOthers(new GcpConnectionMulticastMessage(joinId));
    if (m.group.AddMe(ownMemberId_) == 0)
    {
        DEBUG_ERROR("the own member %u cannot be added to the group of join %u", ownMemberId_, joinId);
        GiveUp(GcpReason::CannotConnect);
        return;
    }
    // The entry stays until AddMe has succeeded, because GiveUp needs it to reach the inviter.
    m.incoming.Remove(joinId);
    GcpJoinConfirmEvent* confirm = new GcpJoinConfirmEvent(joinId);
    confirm->ownJoinFlag = 1;
    for (int i = 0; i < m.group.GetMemberCount(); ++i)
        confirm->AddRecord(m.group.GetMemberInfoAt(i));
    m.Broadcast(confirm);
    m.TouchToken();
    ChangeState(m.waiting);
}
