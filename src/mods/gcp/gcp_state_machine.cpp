// GcpStateMachine: the invitation tables, the state change and the helpers the states share.
#include "mods/gcp/gcp_state_machine.h"

#include <algorithm>
#include <string>

#include "base/debug/debug.h"
#include "base/net_message/managed_message_factory.h"

namespace
{
// Equality needs no byte order conversion, as both sides hold address and port in network order.
// Two ports on one host count as two endpoints, while the address family and padding are not
// looked at.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// In the ICE priority layout this reads as type preference 100 (0x64), local preference 0 and 255,
// which is 256 minus component 1.
constexpr uint32_t kPeerReflexivePriority = 0x640000FF;
// Reason codes of invitations the module drops itself: refused for an answer time that
// ran out ("Invitation timer has expired"), aborted because of that or because the inviter
// went silent, and aborted to make room in a full table.
constexpr uint16_t kAnswerTimeOverCode = 20;
// Same value as GcpReason::AbortedInvitationExpired. Within this module it goes into the abort
// event for both ways an invitation can expire, whereas an inviter who still waits for an answer
// is sent kAnswerTimeOverCode.
constexpr uint16_t kExpiredCode = 23;
constexpr uint16_t kAbortedCode = 22;
} // namespace

// ---- GcpInvitationTable ----

bool GcpInvitationTable::Add(uint32_t joinId, const sockaddr_in& address, int64_t nowMs)
{
    // A full table refuses the entry instead of evicting one, so a caller that wants room must
    // make it first, as ReceiveInvitation does. Duplicates are not looked for here either.
    if (Count() >= kCapacity)
        return false;
    // Both times start equal and then part: Touch moves heardMs, while listedMs stays.
    // ExpireInvitations measures the inviter's silence with the first and the total age of the
    // invitation with the second.
    entries_.push_back(Entry{joinId, address, nowMs, nowMs});
    return true;
}

// Refreshes the inviter's silence but not the age of the entry, so an inviter who keeps repeating
// a request cannot stretch the time allowed for the answer. An unknown join id changes nothing and
// returns false.
bool GcpInvitationTable::Touch(uint32_t joinId, int64_t nowMs)
{
    for (Entry& entry : entries_)
    {
        if (entry.joinId == joinId)
        {
            entry.heardMs = nowMs;
            return true;
        }
    }
    return false;
}

int GcpInvitationTable::CountFrom(const sockaddr_in& address) const
{
    int count = 0;
    for (const Entry& entry : entries_)
        count += SameEndpoint(entry.address, address) ? 1 : 0;
    return count;
}

bool GcpInvitationTable::Remove(uint32_t joinId)
{
    for (size_t i = 0; i < entries_.size(); ++i)
    {
        if (entries_[i].joinId == joinId)
        {
            // Later entries move down one place and keep their order. Loops that remove while
            // walking must therefore look at the same index again, as ExpireInvitations does.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// The pointer leads into the table's own storage, and an Add or Remove can invalidate it. Callers
// copy what they need before changing the table.
const GcpInvitationTable::Entry* GcpInvitationTable::Find(uint32_t joinId) const
{
    for (const Entry& entry : entries_)
    {
        if (entry.joinId == joinId)
            return &entry;
    }
    return nullptr;
}

// When one address has sent several invitations, the one listed first is returned.
const GcpInvitationTable::Entry* GcpInvitationTable::FindByAddress(const sockaddr_in& address) const
{
    for (const Entry& entry : entries_)
    {
        if (SameEndpoint(entry.address, address))
            return &entry;
    }
    return nullptr;
}

// ---- GcpCanceledInvitationList ----

void GcpCanceledInvitationList::Add(uint32_t joinId, const RefPtr<NetMessage>& reply)
{
    RefPtr<NetMessage> ignored;
    // The first answer recorded for a join id stands: a second Add neither replaces the reply nor
    // moves the entry to a newer place.
    if (Find(joinId, ignored))
        return;
    entries_[position_].joinId = joinId;
    entries_[position_].reply = reply;
    // The array is a ring. Once position_ wraps to 0, each new entry overwrites the oldest one, so
    // a refusal is remembered for the next kCapacity - 1 additions and then forgotten.
    position_ = (position_ + 1) % kCapacity;
}

// True with a null reply is a valid result: the invitation was cancelled without an answer, and
// ReceiveInvitation then drops its repeats silently. Callers must test the reply apart from the
// return value.
bool GcpCanceledInvitationList::Find(uint32_t joinId, RefPtr<NetMessage>& reply) const
{
    for (const Entry& entry : entries_)
    {
        if (entry.joinId == joinId)
        {
            reply = entry.reply;
            return true;
        }
    }
    return false;
}

// ---- GcpState ----

void GcpState::ChangeState(GcpState& next)
{
    m.ChangeState(next);
}

void GcpState::Defer()
{
    m.Defer();
}

// ---- GcpStateMachine ----

GcpStateMachine::GcpStateMachine(GcpServices& services) : services(services), group(*GroupInfo::GetInstance())
{
    joiner.address = MakeIPv4Address(0, 0);
}

// ---- completing a vanished holder's last transfer ----

namespace
{
// The largest module message a transfer carries (what the network reassembles).
constexpr size_t kMaxKeptMessageBytes = 65536;

bool Later(uint32_t sequence, uint32_t than)
{
    // The unsigned difference read as signed keeps the order right across the wrap to 0. Sequence
    // 2 against 0xFFFFFFFE gives 4, so 2 is later; equal numbers give 0 and are not. This holds
    // while the two are less than 2^31 apart.
    return static_cast<int32_t>(sequence - than) > 0;
}
} // namespace

// Saves a self-contained copy of the transfer, so that this node can pass it on through BuildRelay
// if its sender disappears. A single transfer is held at a time, the newest replacing the one
// before.
void GcpStateMachine::KeepTransfer(const GcpDataTransferMessage& message)
{
    // Noted ahead of the early returns below: the sequence counts as taken even when the module
    // message is absent or cannot be written, in which case the previously kept transfer stays.
    takenSequences[message.sender] = message.sequence;
    KeptTransfer copy;
    copy.sender = message.sender;
    copy.sequence = message.sequence;
    if (message.GetMessageNumber() == GcpMessageNumber::CompressedDataTransfer)
    {
        const auto& pack = static_cast<const GcpCompressedDataTransferMessage&>(message);
        copy.packed = true;
        copy.packing = pack.packing;
        // The payload is copied as it arrived, with its packing byte, so a relay needs no
        // unpacking and repacking.
        copy.bytes = pack.payload;
    }
    else
    {
        // Written now, before the module message is handed up to a thread that may change it.
        if (!message.moduleMessage)
            return;
        // The buffer is a member so that its 64 KB are reused from one transfer to the next; the
        // copy below takes just the bytes written.
        keepBuffer_.resize(kMaxKeptMessageBytes);
        uint8_t* end =
            message.moduleMessage->WriteTo(keepBuffer_.data(), static_cast<int32_t>(keepBuffer_.size()));
        if (end == nullptr)
            return;
        copy.bytes.assign(keepBuffer_.data(), end);
    }
    if (message.destinationCount > 0)
    {
        // The count is a field of a received message, so it is limited to the array's size before
        // it is used as a length.
        const uint32_t count = std::min<uint32_t>(message.destinationCount, NetMessage::kMaxDestinations);
        copy.destinations.assign(message.destinationIds, message.destinationIds + count);
    }
    else
    {
        // An empty delivery block means every other member of the sender. That is resolved to ids
        // now, because membership may differ by the time of a relay. With own id 3, sender 7 and
        // other members 7 and 9, the list becomes 3, 9.
        uint32_t ids[GroupInfo::kCapacity];
        int count = GroupInfo::kCapacity;
        group.GetOtherMemberIds(ids, count);
        copy.destinations.push_back(group.GetMyUserID());
        for (int i = 0; i < count; ++i)
        {
            if (ids[i] != message.sender)
                copy.destinations.push_back(ids[i]);
        }
    }
    // The copy is built aside and moved in as the last step, so an early return cannot leave a
    // half-filled kept transfer behind.
    kept = std::move(copy);
}

// Rebuilds the kept transfer under its original sender and sequence, so receivers can recognise
// one they already have, and marks this node as the relayer. The result is null when the kept
// bytes cannot be turned back into a message.
RefPtr<NetMessage> GcpStateMachine::BuildRelay()
{
    const uint32_t own = group.GetMyUserID();
    GcpDataTransferMessage* relay = nullptr;
    // Sender 0 means nothing is kept. An empty stored pack is then sent in its place, which still
    // tells the others how far this node got with each member; TakeRelayed answers Known for it.
    if (kept.sender == 0 || kept.packed)
    {
        auto* pack = new GcpCompressedDataTransferMessage(kept.sender, kept.sequence);
        pack->packing = kept.sender == 0 ? GcpWire::PackingStored : kept.packing;
        pack->payload = kept.bytes;
        relay = pack;
    }
    else
    {
        // A plain transfer carries a message object, not bytes, so the kept bytes go through the
        // message factory again.
        RefPtr<NetMessage> moduleMessage;
        ManagedMessageFactory factory;
        factory.Create(moduleMessage, kept.bytes.data(), static_cast<int32_t>(kept.bytes.size()), 0);
        if (!moduleMessage)
        {
            DEBUG_ERROR("kept transfer %u of member %u cannot be read back: not passed on", kept.sequence,
                        kept.sender);
            return RefPtr<NetMessage>();
        }
        relay = new GcpDataTransferMessage(kept.sender, kept.sequence, moduleMessage);
    }
    // The handle takes ownership here; the raw pointer is used below to fill in the fields and
    // stays valid as long as the handle does.
    RefPtr<NetMessage> handle(relay);
    relay->relayer = own;
    std::vector<uint32_t> destinations = kept.destinations;
    if (kept.sender == 0)
    {
        uint32_t ids[GroupInfo::kCapacity];
        int count = GroupInfo::kCapacity;
        group.GetOtherMemberIds(ids, count);
        // With nothing kept there is no original destination list, so the state report is
        // addressed to every other member.
        destinations.assign(ids, ids + count);
    }
    for (uint32_t id : destinations)
    {
        if (relay->destinationCount >= NetMessage::kMaxDestinations)
            break;
        relay->destinationIds[relay->destinationCount++] = id;
        // The list on the wire and the real recipients differ. With destinations 3, 9 and 12, own
        // id 3 and member 12 gone, all three ids are written but the message is addressed to 9
        // alone. Receivers use the list to see whether the transfer was meant for them.
        if (id != own && id != kept.sender && group.IsMember(id))
            relay->AddMember(id);
    }
    // How far the relayer got with the kept transfer's sender (first), and with each member.
    auto note = [relay](uint32_t id, uint32_t sequence)
    {
        // The block has room for kMaxRelayedSenders pairs, and further members are left out
        // without notice.
        if (relay->relayedCount >= GcpDataTransferMessage::kMaxRelayedSenders)
            return;
        relay->relayedSequences[2 * relay->relayedCount] = id;
        relay->relayedSequences[2 * relay->relayedCount + 1] = sequence;
        ++relay->relayedCount;
    };
    // Written first so that the limit of four pairs cannot push out the pair for the kept
    // transfer's own sender.
    if (kept.sender != 0)
        note(kept.sender, kept.sequence);
    for (const auto& taken : takenSequences)
    {
        if (taken.first != kept.sender && group.IsMember(taken.first))
            note(taken.first, taken.second);
    }
    return handle;
}

// Passes the kept transfer on and waits in the sending state as for a transfer of this node's own.
// With no message or no member to address, the token is simply taken as owned.
void GcpStateMachine::StartRelay()
{
    RefPtr<NetMessage> relay = BuildRelay();
    if (!relay || relay->GetMemberIdCount() == 0)
    {
        ChangeState(tokenOwned);
        return;
    }
    // Both fields are set before ChangeState, because that call runs the Enter of the sending
    // state before it returns.
    outstanding = relay;
    relaying = true;
    // Member ids and addresses are counted separately. When ids are present but no address is,
    // nothing goes down, yet the sending state is entered with the relay outstanding.
    if (relay->GetAddressCount() > 0)
        services.SendDown(relay);
    ChangeState(sending);
}

// Sorts a relayed transfer into three cases: Known for one already taken, NewForMe when this node
// is among its destinations, and New when it is fresh but meant for others.
GcpStateMachine::Relayed GcpStateMachine::TakeRelayed(const GcpDataTransferMessage& message)
{
    const uint32_t own = group.GetMyUserID();
    // Sender 0 is the relayer's bare state report, and a transfer of this node's own holds nothing
    // new to it.
    if (message.sender == 0 || message.sender == own)
        return Relayed::Known;
    bool fresh = false;
    if (group.IsMember(message.sender))
    {
        const int check = group.CheckSequenceNumber(message.sender, message.sequence);
        fresh = check == GroupInfo::kSequenceInOrder || check == GroupInfo::kSequenceSkipped;
    }
    else
    {
        // The group checks sequences for its members. For a sender no longer in the table, the
        // last sequence noted by KeepTransfer decides, and a sender without a note counts as
        // fresh.
        auto taken = takenSequences.find(message.sender);
        fresh = taken == takenSequences.end() || Later(message.sequence, taken->second);
    }
    if (!fresh)
        return Relayed::Known;
    // Kept even when this node is not a destination, so that it can continue the relay if the
    // relayer vanishes too.
    KeepTransfer(message);
    const uint32_t count = std::min<uint32_t>(message.destinationCount, NetMessage::kMaxDestinations);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (message.destinationIds[i] == own)
            return Relayed::NewForMe;
    }
    return Relayed::New;
}

// Tells whether this node holds a transfer that the relayer has not seen, judged by the pairs the
// relayer sent along. Nothing kept, or a kept transfer that came from the relayer itself, gives
// false.
bool GcpStateMachine::RelayerLacksKept(const GcpDataTransferMessage& relayed) const
{
    if (kept.sender == 0 || kept.sender == relayed.relayer)
        return false;
    uint32_t theirs = 0;
    const uint32_t count = std::min(relayed.relayedCount, GcpDataTransferMessage::kMaxRelayedSenders);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (relayed.relayedSequences[2 * i] == kept.sender)
            theirs = relayed.relayedSequences[2 * i + 1];
    }
    // No pair for the sender leaves theirs at 0 and counts as lacking. With kept sequence 8, a
    // reported 7 gives true and a reported 8 gives false.
    return theirs == 0 || Later(kept.sequence, theirs);
}

void GcpStateMachine::ForgetTransfers()
{
    // Sequences go together with the kept copy: notes left from an earlier group would make
    // TakeRelayed judge fresh transfers of a former member as already known.
    kept = KeptTransfer();
    takenSequences.clear();
    relaying = false;
}

void GcpStateMachine::Start()
{
    // There is no state to leave yet, so this does the work of ChangeState without requeueing
    // deferred messages.
    current_ = &idle;
    services.StopTimer();
    idle.Enter();
}

void GcpStateMachine::ChangeState(GcpState& next)
{
    // The order matters. Deferred messages are handed back for the next state, current_ is set
    // before Enter so that calls made from there see the new state, and the old timer is stopped
    // first so that one started by Enter survives.
    services.RequeueDeferred();
    current_ = &next;
    services.StopTimer();
    next.Enter();
}

void GcpStateMachine::Send(NetMessage* message)
{
    // Takes ownership of a freshly created message, so one without an address is released on
    // return. Callers must not use the raw pointer after this call unless they hold a reference of
    // their own.
    RefPtr<NetMessage> handle(message);
    if (handle->GetAddressCount() == 0)
        return; // no member left to send to
    services.SendDown(handle);
}

void GcpStateMachine::SendTo(NetMessage* message, const sockaddr_in& address)
{
    message->AddAddress(address);
    Send(message);
}

void GcpStateMachine::SendToMember(NetMessage* message, uint32_t memberId)
{
    message->AddMember(memberId);
    Send(message);
}

void GcpStateMachine::SendToOthers(NetMessage* message)
{
    message->SetBroadcast();
    Send(message);
}

void GcpStateMachine::SendToSuccessor(NetMessage* message)
{
    SendTo(message, group.GetNextMemberAddress(0));
}

void GcpStateMachine::Broadcast(Event* event)
{
    services.Broadcast(RefPtr<Event>(event));
}

uint32_t GcpStateMachine::GetTokenHoldTime()
{
    // The circuit time is shared equally: with four members each may hold the token for a quarter
    // of kTokenCircuitMs from lastTokenTimeMs. The lower bound of 1 prevents a division by zero in
    // an empty group.
    const int64_t count = std::max(1, group.GetMemberCount());
    const int64_t remaining = lastTokenTimeMs + kTokenCircuitMs / count - services.NowMs();
    // A deadline already passed becomes 1 ms, since the negative value cast to unsigned would turn
    // into a wait of weeks.
    return remaining < 0 ? 1 : static_cast<uint32_t>(remaining);
}

uint32_t GcpStateMachine::GetTokenWaitTime()
{
    // Waits are staggered by table position so that members do not all react to a lost token at
    // once: index 0 waits kWaitBaseMs and index 2 waits two steps of kWaitPerIndexMs longer. A
    // negative index is treated as 0.
    const int64_t index = std::max(0, group.GetMyIndex());
    const int64_t remaining = lastTokenTimeMs + kWaitPerIndexMs * index + kWaitBaseMs - services.NowMs();
    return remaining < 0 ? 1 : static_cast<uint32_t>(remaining);
}

GcpJoinRequestMessage* GcpStateMachine::BuildJoinRequest(uint32_t joinId, uint32_t furtherParticipants)
{
    GcpJoinRequestMessage* request =
        new GcpJoinRequestMessage(joinId, group.GetMyUserInfo(), furtherParticipants);
    request->title = title;
    request->description = description;
    IceCandidateGroupList lists;
    uint32_t ids[GcpWire::MaxIds];
    // The count goes in as the room available and comes back as the number of ids filled in; the
    // lists and ids must describe the same members in the same order.
    int count = GroupInfo::kCapacity;
    group.GetOtherCandidateLists(lists, ids, count);
    request->SetOtherMembers(lists, ids, count);
    return request;
}

void GcpStateMachine::SendJoinRequests(int firstIndex)
{
    // Counts everybody but the invitee who reads the request: 3 open invitations and a group of 2
    // give 3 + 2 - 1 = 4. The whole table is counted even when firstIndex skips the invitations
    // sent earlier.
    const uint32_t further = static_cast<uint32_t>(outgoing.Count() + group.GetMemberCount() - 1);
    for (int i = firstIndex; i < outgoing.Count(); ++i)
    {
        GcpJoinRequestMessage* request = BuildJoinRequest(outgoing.At(i).joinId, further);
        request->sipAddress = services.GetOwnSipAddress();
        request->sipFlag = GcpWire::SipFlagSet;
        request->kind = GcpWire::KindFromGroup;
        SendTo(request, outgoing.At(i).address);
    }
}

void GcpStateMachine::SendInvitations(const GcpJoinRequestEvent& event, int32_t othersCounted,
                                      bool withRequestMark)
{
    // Limits the event's count to the size of its arrays. The total below uses the limited value:
    // with 2 others counted and 3 invitees, each is told of 4 further participants.
    const int32_t count = std::min<int32_t>(event.count, GcpEventLimits::MaxEntries);
    const uint32_t further = static_cast<uint32_t>(othersCounted + count - 1);
    for (int32_t i = 0; i < count; ++i)
    {
        GcpJoinRequestMessage* request = BuildJoinRequest(event.joinIds[i], further);
        request->title = event.title;
        request->description = event.description;
        request->sipAddress = event.sipAddress;
        request->sipFlag = event.sipFlag ? GcpWire::SipFlagSet : GcpWire::SipFlagClear;
        // Without this flag the mark keeps its default of 0, which receivers read as no request.
        if (withRequestMark)
            request->mark = event.requestFlag ? GcpWire::RequestMark : 0;
        // Listed so that the later confirmation is recognised: ConfirmsInvitation looks the join
        // id up here and compares the address.
        outgoing.Add(event.joinIds[i], event.addresses[i]);
        SendTo(request, event.addresses[i]);
    }
}

GcpConnectionAdditionMessage* GcpStateMachine::BuildConnectionAddition(uint32_t joinId, uint32_t joinerId,
                                                                       const UserInfo& ownRecord,
                                                                       bool withoutLast)
{
    GcpConnectionAdditionMessage* addition = new GcpConnectionAdditionMessage(
        joinId, joinerId, ownRecord, static_cast<uint32_t>(std::max(0, group.GetMyIndex())));
    IceCandidateGroupList lists;
    uint32_t ids[GcpWire::MaxIds];
    int count = GroupInfo::kCapacity;
    group.GetOtherCandidateLists(lists, ids, count);
    // Relies on the joiner being the last member in the table. The ids are shortened through the
    // count and the lists by removing their last element, so both must shrink together to stay
    // matched.
    if (withoutLast && count > 0)
    {
        // The joiner itself was just appended: it learns of everybody but itself.
        --count;
        lists.GetLists().pop_back();
    }
    addition->SetOtherMembers(lists, ids, count);
    return addition;
}

bool GcpStateMachine::IsInviteeAddress(const GcpInvitationTable::Entry& invitee, const sockaddr_in& source)
{
    // An invitee may answer from another address than the one invited, for example through another
    // network path. That is accepted when a connectivity check has validated the address for this
    // very join id.
    if (SameEndpoint(invitee.address, source) || services.IsValidatedAddress(invitee.joinId, source))
        return true;
    DEBUG_INFO("join confirmation of %u from %s ignored: not the invited address nor a validated candidate",
               invitee.joinId, GcpAddressText(source).c_str());
    return false;
}

bool GcpStateMachine::ConfirmsInvitation(const GcpJoinConfirmMessage& message)
{
    const GcpInvitationTable::Entry* invitee = outgoing.Find(message.joinId);
    return invitee != nullptr && IsInviteeAddress(*invitee, message.GetSource());
}

void GcpStateMachine::TakeJoiner(const GcpJoinConfirmMessage& message, const sockaddr_in& source)
{
    joiner.address = source;
    joiner.joinId = message.joinId;
    joiner.record = message.record;
    // The record comes from the network, so its candidates are limited before the address actually
    // seen is put in front of them.
    CapCandidates(joiner.record);
    AddSeenAddress(joiner.record, source);
    // Replaces whatever id the joiner sent with one reserved by this node, so that the joiner
    // cannot choose an id already in use.
    joiner.record.SetId(group.ReserveMemberId());
    // Once removed, a repeated confirmation no longer passes ConfirmsInvitation.
    outgoing.Remove(message.joinId);
}

void GcpStateMachine::RefuseInvitation(const GcpJoinRequestMessage& message, const sockaddr_in& source,
                                       bool requestFlag)
{
    // The version decides first: a request that has both a different version and the security flag
    // is refused as incompatible.
    const bool incompatible = message.version != GcpWire::ProtocolVersion;
    // Beyond the limit for one address there is neither an answer nor an indication, so a stream
    // of unacceptable requests cannot flood the user or be turned into traffic towards that
    // address.
    if (!NoteAutomaticRefusal(source))
    {
        // Logs the first drop and then one in 64, when the counter stands at 0, 64, 128 and so on.
        // The same counter serves the other refusals of invitations.
        if (refusedInvitations_++ % 64 == 0)
        {
            DEBUG_INFO("invitation %u from %s dropped: that address was refused %d times lately (%u such so "
                       "far)",
                       message.joinId, GcpAddressText(source).c_str(), kMaxInvitationsPerAddress,
                       refusedInvitations_);
        }
        return;
    }
    // Recorded with its answer, so that the inviter's repeats get the same refusal and
    // no new indication.
    GcpJoinDisconnectMessage* refusal = new GcpJoinDisconnectMessage(
        message.joinId, incompatible ? GcpReason::IncompatibleVersion : GcpReason::SecurityNotSupported);
    // The address is set on the message itself, because the recorded object is sent again as it is
    // when the request is repeated.
    refusal->AddAddress(source);
    RefPtr<NetMessage> handle(refusal);
    canceled.Add(message.joinId, handle);
    services.SendDown(handle);
    GcpJoinIndicationEvent* indication = new GcpJoinIndicationEvent(message.joinId, source);
    // The two flags give the cause: 0 and 0 for a different version, 1 and 1 for a request that
    // asks for security.
    indication->compatibleFlag = incompatible ? 0 : 1;
    indication->securityFlag = incompatible ? 0 : 1;
    indication->title = message.title;
    indication->description = message.description;
    if (requestFlag)
        indication->requestFlag = 1;
    Broadcast(indication);
}

void GcpStateMachine::IndicateInvitation(const GcpJoinRequestMessage& message, const sockaddr_in& source,
                                         bool requestMark)
{
    GcpJoinIndicationEvent* indication = new GcpJoinIndicationEvent(message.joinId, source);
    indication->inviter = message.inviter;
    CapCandidates(indication->inviter);
    indication->furtherParticipants = message.furtherParticipants;
    indication->title = message.title;
    indication->description = message.description;
    indication->requestFlag = requestMark ? 1 : 0;
    indication->candidateGroupList = message.candidateGroupList;
    CapCandidates(indication->candidateGroupList);
    const int32_t ids = std::min<int32_t>(static_cast<int32_t>(message.idCount), GcpEventLimits::MaxEntries);
    for (int32_t i = 0; i < ids; ++i)
        indication->memberIds[i] = message.ids[i];
    indication->memberIdCount = ids;
    indication->sipAddress = message.sipAddress;
    indication->sipFlag = message.sipFlag == GcpWire::SipFlagSet ? 1 : 0;
    Broadcast(indication);
}

// Returns true just for an invitation newly listed and indicated to the user. Refusals, repeats
// and drops return false, so the calling state need not react to them.
bool GcpStateMachine::ReceiveInvitation(GcpJoinRequestMessage& message, bool setRequestFlagOnRefusal)
{
    RefPtr<NetMessage> reply;
    // Asked before all other checks, so a repeat of an invitation already answered gets the
    // recorded answer instead of being listed anew.
    if (canceled.Find(message.joinId, reply))
    {
        if (reply)
            services.SendDown(reply);
        return false;
    }
    const sockaddr_in source = message.GetSource();
    const bool requestMark = message.mark == GcpWire::RequestMark;
    if (message.version != GcpWire::ProtocolVersion || message.securityFlag == 1)
    {
        RefuseInvitation(message, source, setRequestFlagOnRefusal && requestMark);
        return false;
    }
    const int64_t nowMs = services.NowMs();
    if (const GcpInvitationTable::Entry* listed = incoming.Find(message.joinId))
    {
        // A repeat keeps the invitation alive only from the inviter's own address: the same
        // join id from elsewhere is a stranger's copy and refreshes nothing.
        if (SameEndpoint(listed->address, source))
        {
            incoming.Touch(message.joinId, nowMs);
        }
        else if (refusedInvitations_++ % 64 == 0)
        {
            DEBUG_INFO("invitation %u from %s ignored: it is listed from %s (%u such so far)", message.joinId,
                       GcpAddressText(source).c_str(), GcpAddressText(listed->address).c_str(),
                       refusedInvitations_);
        }
        return false;
    }
    // The join id already belongs to the group, so this is a request that arrived after the join
    // it asked for.
    if (group.HasJoinId(static_cast<int32_t>(message.joinId)))
        return false;
    // Without this check an invitation that just gave way would return with its next repeat and
    // push out another, and the user would see the same ones come and go.
    if (WasDropped(message.joinId, nowMs))
    {
        pressureUntilMs_ = nowMs + kPressureMs;
        if (refusedInvitations_++ % 64 == 0)
        {
            DEBUG_INFO(
                "invitation %u from %s not listed: it gave way in a full table lately (%u such so far)",
                message.joinId, GcpAddressText(source).c_str(), refusedInvitations_);
        }
        return false;
    }
    // Tested before the table's capacity, so that an address which has used up its share cannot
    // force out the invitations of others.
    if (incoming.CountFrom(source) >= kMaxInvitationsPerAddress)
    {
        if (refusedInvitations_++ % 64 == 0)
        {
            DEBUG_INFO("invitation %u from %s not listed: that address holds %d already (%u such so far)",
                       message.joinId, GcpAddressText(source).c_str(), kMaxInvitationsPerAddress,
                       refusedInvitations_);
        }
        return false;
    }
    if (incoming.Count() >= GcpInvitationTable::kCapacity)
    {
        // Pressure is noted even when room can be made. While it lasts, ExpireInvitations drops
        // unconfirmed invitations early.
        pressureUntilMs_ = nowMs + kPressureMs;
        if (!MakeRoomForInvitation(message.joinId, source, nowMs))
            return false;
    }
    // Space is certain at this point. The entry is listed before the indication goes out, so that
    // the user's answer finds it.
    incoming.Add(message.joinId, source, nowMs);
    IndicateInvitation(message, source, requestMark);
    return true;
}

bool GcpStateMachine::WasDropped(uint32_t joinId, int64_t nowMs) const
{
    for (const auto& dropped : droppedInvitations_)
    {
        // Old notes are not cleared away here; they stop counting after kDroppedHoldMs and leave
        // the list when newer ones need the space.
        if (dropped.first == joinId && nowMs - dropped.second < kDroppedHoldMs)
            return true;
    }
    return false;
}

bool GcpStateMachine::MakeRoomForInvitation(uint32_t joinId, const sockaddr_in& source, int64_t nowMs)
{
    // The invitation whose inviter was heard least recently goes, so that requests nobody
    // repeats cannot keep new ones out; one whose inviter answered a check stays.
    const GcpInvitationTable::Entry* stalest = nullptr;
    for (int i = 0; i < incoming.Count(); ++i)
    {
        const GcpInvitationTable::Entry& entry = incoming.At(i);
        if (services.IsValidatedAddress(entry.joinId, entry.address))
            continue;
        // The strict comparison keeps the entry listed earlier when two were last heard at the
        // same time.
        if (stalest == nullptr || entry.heardMs < stalest->heardMs)
            stalest = &entry;
    }
    if (stalest == nullptr)
    {
        if (refusedInvitations_++ % 64 == 0)
        {
            DEBUG_INFO(
                "invitation %u from %s not listed: the table holds %d confirmed inviters (%u such so far)",
                joinId, GcpAddressText(source).c_str(), GcpInvitationTable::kCapacity, refusedInvitations_);
        }
        return false;
    }
    DropInvitation(*stalest, nowMs, "for a new one in the full table");
    return true;
}

void GcpStateMachine::DropInvitation(const GcpInvitationTable::Entry& entry, int64_t nowMs, const char* why)
{
    // The caller's reference may point into the table, where Remove would erase it or shift
    // another entry into its place, so everything below works on a copy.
    const GcpInvitationTable::Entry dropped = entry;
    DEBUG_INFO("invitation %u from %s dropped %s", dropped.joinId, GcpAddressText(dropped.address).c_str(),
               why);
    incoming.Remove(dropped.joinId);
    if (droppedInvitations_.size() >= kMaxDroppedInvitations)
        droppedInvitations_.erase(droppedInvitations_.begin());
    droppedInvitations_.emplace_back(dropped.joinId, nowMs);
    // Local listeners learn of the drop through this event; the inviter is sent nothing.
    Broadcast(new GcpJoinAbortEvent(dropped.joinId, kAbortedCode));
}

bool GcpStateMachine::NoteAutomaticRefusal(const sockaddr_in& source)
{
    const int64_t nowMs = services.NowMs();
    int recent = 0;
    for (const auto& refused : automaticRefusals_)
        recent += SameEndpoint(refused.first, source) && nowMs - refused.second < kInviterSilentMs ? 1 : 0;
    // A refusal over the limit is not recorded, so a persistent sender does not prolong its own
    // block: it is answered again once enough recorded refusals are older than kInviterSilentMs.
    if (recent >= kMaxInvitationsPerAddress)
        return false;
    if (automaticRefusals_.size() >= static_cast<size_t>(GcpInvitationTable::kCapacity))
        automaticRefusals_.erase(automaticRefusals_.begin());
    automaticRefusals_.emplace_back(source, nowMs);
    return true;
}

// Removes invitations for three reasons: no validated address during a flood, no answer from the
// user in time, or an inviter who fell silent. Each removal broadcasts an abort event.
void GcpStateMachine::ExpireInvitations()
{
    // While joining, the table holds the accepted invitation put back by AcceptInvitation, and
    // that one must not time out here.
    if (current_ == &joining)
        return;
    const int64_t nowMs = services.NowMs();
    // Early dropping needs address checks to be running; without them no inviter could be
    // validated and every invitation would look unconfirmed.
    const bool pressed = nowMs < pressureUntilMs_ && services.ChecksAddresses();
    for (int i = 0; i < incoming.Count();)
    {
        const GcpInvitationTable::Entry entry = incoming.At(i);
        if (pressed && nowMs - entry.listedMs >= kConfirmMs &&
            !services.IsValidatedAddress(entry.joinId, entry.address))
        {
            DropInvitation(entry, nowMs, "under a flood: its inviter answered no check");
            // The index stays, because the removal moved the next entry into this place.
            continue;
        }
        const bool unanswered = nowMs - entry.listedMs >= kInvitationAnswerMs;
        if (!unanswered && nowMs - entry.heardMs < kInviterSilentMs)
        {
            ++i;
            continue;
        }
        // An inviter who fell silent is sent no refusal; just the one still waiting for an answer
        // gets it.
        if (unanswered)
        {
            // Refused as the user's answer timer refuses, and recorded so that repeats of
            // the request get the same answer.
            GcpJoinDisconnectMessage* refusal =
                new GcpJoinDisconnectMessage(entry.joinId, kAnswerTimeOverCode);
            refusal->AddAddress(entry.address);
            RefPtr<NetMessage> handle(refusal);
            canceled.Add(entry.joinId, handle);
            services.SendDown(handle);
        }
        DEBUG_INFO("invitation %u from %s expired: %s", entry.joinId, GcpAddressText(entry.address).c_str(),
                   unanswered ? "not answered in time" : "the inviter stopped repeating it");
        incoming.Remove(entry.joinId);
        Broadcast(new GcpJoinAbortEvent(entry.joinId, kExpiredCode));
    }
    // Checked once after the loop, so the change of state cannot interfere with the walk through
    // the table.
    if (current_ == &invited && incoming.IsEmpty())
        ChangeState(idle);
}

void GcpStateMachine::AcceptInvitation(uint32_t joinId)
{
    const GcpInvitationTable::Entry* entry = incoming.Find(joinId);
    if (entry == nullptr)
        return;
    // The entry pointer does not outlive the Remove below, so the address is copied first.
    const sockaddr_in inviter = entry->address;
    SendTo(new GcpJoinConfirmMessage(joinId, services.GetOwnSettingsRecord()), inviter);
    // Taking the accepted invitation out lets the loop below tell every remaining inviter that
    // this client joined elsewhere, without having to skip one.
    incoming.Remove(joinId);
    while (!incoming.IsEmpty())
    {
        const GcpInvitationTable::Entry other = incoming.At(0);
        SendTo(new GcpJoinDisconnectMessage(other.joinId, GcpReason::JoinedOtherConference), other.address);
        incoming.Remove(other.joinId);
    }
    // Put back as the sole entry with fresh times, so that the joining state finds the invitation
    // it is working on.
    incoming.Add(joinId, inviter, services.NowMs());
    ChangeState(joining);
}

void GcpStateMachine::RejectInvitation(const GcpJoinRejectEvent& event, bool recordUnlisted)
{
    const GcpInvitationTable::Entry* entry = incoming.Find(event.joinId);
    // A listed invitation that is to be answered gets a refusal, which is recorded for repeats.
    // One that is not to be answered is recorded without a reply. One to be answered but not
    // listed is recorded only if recordUnlisted is set.
    if (event.answerFlag && entry != nullptr)
    {
        GcpJoinDisconnectMessage* refusal =
            new GcpJoinDisconnectMessage(event.joinId, event.reasonCode, event.reasonText);
        refusal->AddAddress(entry->address);
        RefPtr<NetMessage> handle(refusal);
        canceled.Add(event.joinId, handle);
        services.SendDown(handle);
    }
    else if (!event.answerFlag || recordUnlisted)
    {
        canceled.Add(event.joinId, RefPtr<NetMessage>());
    }
    incoming.Remove(event.joinId);
}

void GcpStateMachine::WithdrawInvitations(uint16_t code, const std::string& text)
{
    for (int i = 0; i < outgoing.Count(); ++i)
    {
        GcpJoinDisconnectMessage* withdrawal =
            new GcpJoinDisconnectMessage(outgoing.At(i).joinId, code, text);
        withdrawal->AddAddress(outgoing.At(i).address);
        RefPtr<NetMessage> handle(withdrawal);
        // Recorded under its join id with the address already set, so the same withdrawal can be
        // found and sent again.
        canceled.Add(outgoing.At(i).joinId, handle);
        services.SendDown(handle);
    }
    outgoing.Clear();
}

void GcpStateMachine::NoteSender(const GcpMessage& message)
{
    const uint32_t member = group.FindMemberByAddress(message.GetSource());
    const uint16_t number = message.GetMessageNumber();
    if (number == GcpMessageNumber::DataTransfer || number == GcpMessageNumber::CompressedDataTransfer)
    {
        const auto& data = static_cast<const GcpDataTransferMessage&>(message);
        // Sending data takes the token, so the sender is the holder; for a relayed transfer it is
        // the relayer, as the original sender may be gone. This is set even if the source address
        // belongs to no member.
        tokenHolderId_ = data.relayer != 0 ? data.relayer : data.sender;
    }
    if (member == 0)
        return;
    if (number == GcpMessageNumber::TokenAcknowledge)
        tokenHolderId_ = member;
    NoteHeard(member);
}

void GcpStateMachine::NoteHeard(uint32_t member)
{
    const int64_t nowMs = services.NowMs();
    for (auto& heard : heardMs_)
    {
        if (heard.first == member)
        {
            heard.second = nowMs;
            return;
        }
    }
    // Ids of members gone are replaced first: a table holds at most four.
    if (heardMs_.size() >= 2 * static_cast<size_t>(GroupInfo::kCapacity))
    {
        auto gone = std::find_if(heardMs_.begin(), heardMs_.end(),
                                 [this](const std::pair<uint32_t, int64_t>& heard)
                                 { return !group.IsMember(heard.first); });
        // When every noted id is still a member, the note added first goes, which need not be the
        // one heard least recently.
        heardMs_.erase(gone != heardMs_.end() ? gone : heardMs_.begin());
    }
    heardMs_.emplace_back(member, nowMs);
}

// Decides whether to believe that a member leaves. The cases run from certain to doubtful, and the
// last one refuses when the member itself was heard within kAliveMemberMs.
bool GcpStateMachine::MayAnnounceLeave(uint32_t announcer, uint32_t announced)
{
    const uint32_t ownId = group.GetMyUserID();
    // This node's own removal is accepted from the token holder it knows of, or from anybody while
    // no holder is known.
    if (announced == ownId)
        return tokenHolderId_ == 0 || tokenHolderId_ == announcer;
    if (!group.IsMember(announced))
        return true; // a joiner this member has not added: nothing to remove
    for (const RefPtr<Event>& late : lateNotifications)
    {
        if (static_cast<GcpJoinNotificationLateEvent*>(late.Get())->member.GetId() == announced)
            return true; // a joiner whose admission did not complete
    }
    if (announced == tokenHolderId_ && group.GetNextMemberId(announced) == announcer)
        return true; // the holder asked its successor to let it leave
    const int64_t nowMs = services.NowMs();
    for (const auto& heard : heardMs_)
    {
        if (heard.first == announced && nowMs - heard.second < kAliveMemberMs)
            return false;
    }
    return true;
}

bool GcpStateMachine::MayRequestLeave(uint32_t requester)
{
    // Leave requests go from a member to its successor, so the one to believe is the direct
    // predecessor. The test for 0 keeps an empty id from matching.
    return requester != 0 && requester == group.GetPreviousMemberId(0);
}

void GcpStateMachine::StoreLateJoinNotification(const GcpJoinNotificationEvent& notification)
{
    if (static_cast<int>(lateNotifications.size()) >= kMaxLateNotifications)
    {
        DEBUG_ERROR("late join notification of member %u not stored: %d are held",
                    notification.member.GetId(), kMaxLateNotifications);
        return;
    }
    lateNotifications.push_back(
        RefPtr<Event>(new GcpJoinNotificationLateEvent(notification.joinId, notification.member)));
}

void GcpStateMachine::SendLateJoinNotification(uint32_t joinId)
{
    for (size_t i = 0; i < lateNotifications.size(); ++i)
    {
        if (static_cast<GcpJoinNotificationLateEvent*>(lateNotifications[i].Get())->joinId != joinId)
            continue;
        // The reference is taken before the slot is overwritten by the last element. That closes
        // the gap without shifting, so the held notifications do not keep their order.
        RefPtr<Event> event = lateNotifications[i];
        lateNotifications[i] = lateNotifications.back();
        lateNotifications.pop_back();
        services.Broadcast(event);
        return;
    }
}

void GcpStateMachine::SendLateJoinNotifications()
{
    std::vector<RefPtr<Event>> held;
    // The list is emptied before anything is broadcast, so a notification stored meanwhile waits
    // for the next call and cannot disturb this loop.
    held.swap(lateNotifications);
    for (RefPtr<Event>& notification : held)
        services.Broadcast(notification);
}

void GcpStateMachine::DropLateJoinNotification(uint32_t memberId)
{
    for (size_t i = 0; i < lateNotifications.size(); ++i)
    {
        if (static_cast<GcpJoinNotificationLateEvent*>(lateNotifications[i].Get())->member.GetId() !=
            memberId)
            continue;
        lateNotifications[i] = lateNotifications.back();
        lateNotifications.pop_back();
        return;
    }
}

void GcpStateMachine::DeliverLocally(NetMessage& outstandingMessage)
{
    // Any number other than 14 is treated as the compressed form below, so callers may pass those
    // two kinds and no others.
    if (outstandingMessage.GetMessageNumber() == GcpMessageNumber::DataTransfer)
    {
        RefPtr<NetMessage> moduleMessage =
            static_cast<GcpDataTransferMessage&>(outstandingMessage).moduleMessage;
        if (moduleMessage)
        {
            // The marks are set before the message goes up, as receivers tell by them that it is
            // this client's own message returning.
            moduleMessage->SetLoopback(true);
            moduleMessage->SetGroupSender(group.GetMyUserID());
            services.DeliverUp(moduleMessage);
        }
        return;
    }
    // Uses the message objects held since packing, not the payload bytes. A relayed pack has none
    // and so delivers nothing here.
    for (RefPtr<NetMessage>& moduleMessage :
         static_cast<GcpCompressedDataTransferMessage&>(outstandingMessage).packed)
    {
        moduleMessage->SetLoopback(true);
        moduleMessage->SetGroupSender(group.GetMyUserID());
        services.DeliverUp(moduleMessage);
    }
}

void GcpStateMachine::CapCandidates(IceCandidateList& list)
{
    std::vector<IceCandidate>& candidates = list.GetCandidates();
    if (static_cast<int>(candidates.size()) <= kMaxPeerCandidates)
        return;
    // The highest priorities stay, in their order (equal priorities: the earlier one).
    std::vector<size_t> order(candidates.size());
    // Sorts positions instead of candidates, so the survivors can be copied in their original
    // order. With priorities 5, 9, 5, 7 and a limit of 3, the order is 1, 3, 0, 2 and the result
    // is 5, 9, 7.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     { return candidates[a].GetPriority() > candidates[b].GetPriority(); });
    std::vector<bool> keep(candidates.size(), false);
    for (int i = 0; i < kMaxPeerCandidates; ++i)
        keep[order[i]] = true;
    std::vector<IceCandidate> kept;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (keep[i])
            kept.push_back(candidates[i]);
    }
    DEBUG_INFO("candidate list %u cut from %zu to %d candidates", list.GetListId(), candidates.size(),
               kMaxPeerCandidates);
    candidates.swap(kept);
}

void GcpStateMachine::CapCandidates(UserInfo& record)
{
    CapCandidates(record.EditCandidateList());
}

void GcpStateMachine::CapCandidates(IceCandidateGroupList& lists)
{
    std::vector<IceCandidateList>& all = lists.GetLists();
    if (static_cast<int>(all.size()) > kMaxGroupLists)
    {
        DEBUG_INFO("candidate group list cut from %zu to %d lists", all.size(), kMaxGroupLists);
        all.resize(kMaxGroupLists);
    }
    for (IceCandidateList& list : all)
        CapCandidates(list);
}

// Makes the address a peer was really heard from its first candidate, since it may lie behind an
// address translator and not know that address itself. An unsendable or already listed address
// changes nothing.
void GcpStateMachine::AddSeenAddress(UserInfo& record, const sockaddr_in& seen)
{
    if (!IsSendableAddress(seen))
        return;
    IceCandidateList& list = record.EditCandidateList();
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (SameEndpoint(candidate.GetAddress(), seen))
            return;
    }
    CapCandidates(list);
    // A full list gives up its last candidate, whatever its priority, so that the insertion below
    // keeps it at the limit.
    if (list.GetCount() >= kMaxPeerCandidates)
        list.GetCandidates().pop_back();
    // Candidate ids are decimal numbers unique within their list: one above the largest.
    uint64_t largestId = 0;
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        const std::string& text = candidate.GetIdText();
        // Ids come from the peer. Skipping anything but 1 to 10 digits keeps stoull from throwing,
        // and 9999999999 still fits 64 bits. Ids 1, 7 and abc give the new id 8; with no usable id
        // it is 1.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
            continue;
        largestId = std::max<uint64_t>(largestId, std::stoull(text));
    }
    const std::string id = std::to_string(largestId + 1);
    IceCandidate candidate(seen, id, kPeerReflexivePriority, "prflx", MakeIPv4Address(0, 1000), 1);
    list.GetCandidates().insert(list.GetCandidates().begin(), candidate);
}

// ---- received messages ----

bool GcpStateMachine::IsFromKnownSender(GcpMessage& message)
{
    const sockaddr_in source = message.GetSource();
    uint32_t named = 0;
    bool anyMember = false;
    // Finds which member the message claims to come from. Most numbers carry that id; those that
    // do not are accepted from any member's address, and invitations pass without a check.
    switch (message.GetMessageNumber())
    {
    case GcpMessageNumber::LeaveAnnounce:
    case GcpMessageNumber::LeaveConfirm:
    case GcpMessageNumber::DataAcknowledge:
        named = static_cast<GcpTwoIdMessage&>(message).first;
        break;
    case GcpMessageNumber::LeaveRequest:
    case GcpMessageNumber::TokenForwardConfirm:
        named = static_cast<GcpOneIdMessage&>(message).id;
        break;
    case GcpMessageNumber::TokenForward:
        named = static_cast<GcpOneIdMessage&>(message).id;
        // The token travels around the ring, so it is taken from the direct predecessor and from
        // nobody else, even if the named member is known.
        if (named != group.GetPreviousMemberId(0))
            return false;
        break;
    case GcpMessageNumber::DataTransfer:
    case GcpMessageNumber::CompressedDataTransfer:
    {
        // A relayed transfer comes from the member that passes it on.
        const auto& data = static_cast<GcpDataTransferMessage&>(message);
        named = data.relayer != 0 ? data.relayer : data.sender;
        break;
    }
    case GcpMessageNumber::TokenAcknowledge:
    case GcpMessageNumber::JoinAnnounce:
        anyMember = true;
        break;
    case GcpMessageNumber::ConnectionAdditionConfirm:
    case GcpMessageNumber::ConnectionMulticast:
    {
        // From a member, or from the joiner being admitted.
        if (SameEndpoint(joiner.address, source))
            return true;
        anyMember = true;
        break;
    }
    default:
        return true; // invitations and their answers name no member
    }
    // An own id of 0 means this client is not yet in a group and has no table to compare the
    // source with.
    if (anyMember)
        return group.GetMyUserID() == 0 || group.FindMemberByAddress(source) != 0;
    // A member that is no longer (or not yet) in the table is left to the states.
    if (!group.IsMember(named))
        return true;
    return group.IsKnownAddress(named, source);
}

void GcpStateMachine::HandleMessage(GcpMessage& message)
{
    if (!IsFromKnownSender(message))
    {
        // One line for the first refusal of each message number, then one per 64.
        uint32_t& refused = refusedSenders_[message.GetMessageNumber() % 17];
        // Message numbers 1 to 16 each get their own counter through the remainder by 17, so a
        // flood of one kind does not hide the first refusal of another.
        if (refused++ % 64 == 0)
        {
            DEBUG_INFO("group message %u from %s ignored: not from a known address of the member it names "
                       "(%u such so far)",
                       message.GetMessageNumber(), GcpAddressText(message.GetSource()).c_str(), refused);
        }
        return;
    }
    // Runs before the dispatch, because the state's handler may ask MayAnnounceLeave, which relies
    // on the token holder and the times noted here.
    NoteSender(message);
    // The state current on arrival handles the message, even if its handler changes the state
    // along the way.
    GcpState& state = Current();
    // The casts rely on each message number being created as its matching class; a new number
    // needs its class, its registration and a case here, and one in IsFromKnownSender if it names
    // a member.
    switch (message.GetMessageNumber())
    {
    case GcpMessageNumber::JoinRequest:
        state.JoinRequestMessage(static_cast<GcpJoinRequestMessage&>(message));
        break;
    case GcpMessageNumber::JoinDisconnect:
        state.JoinDisconnectMessage(static_cast<GcpJoinDisconnectMessage&>(message));
        break;
    case GcpMessageNumber::JoinConfirm:
        state.JoinConfirmMessage(static_cast<GcpJoinConfirmMessage&>(message));
        break;
    case GcpMessageNumber::ConnectionAddition:
        state.ConnectionAdditionMessage(static_cast<GcpConnectionAdditionMessage&>(message));
        break;
    case GcpMessageNumber::ConnectionAdditionConfirm:
        state.ConnectionAdditionConfirmMessage(static_cast<GcpConnectionAdditionConfirmMessage&>(message));
        break;
    case GcpMessageNumber::ConnectionMulticast:
        state.ConnectionMulticastMessage(static_cast<GcpConnectionMulticastMessage&>(message));
        break;
    case GcpMessageNumber::JoinAnnounce:
        state.JoinAnnounceMessage(static_cast<GcpJoinAnnounceMessage&>(message));
        break;
    case GcpMessageNumber::LeaveAnnounce:
        state.LeaveAnnounceMessage(static_cast<GcpLeaveAnnounceMessage&>(message));
        break;
    case GcpMessageNumber::LeaveRequest:
        state.LeaveRequestMessage(static_cast<GcpLeaveRequestMessage&>(message));
        break;
    case GcpMessageNumber::LeaveConfirm:
        state.LeaveConfirmMessage(static_cast<GcpLeaveConfirmMessage&>(message));
        break;
    case GcpMessageNumber::TokenForward:
        state.TokenForwardMessage(static_cast<GcpTokenForwardMessage&>(message));
        break;
    case GcpMessageNumber::TokenForwardConfirm:
        state.TokenForwardConfirmMessage(static_cast<GcpTokenForwardConfirmMessage&>(message));
        break;
    case GcpMessageNumber::TokenAcknowledge:
        state.TokenAcknowledgeMessage(static_cast<GcpTokenAcknowledgeMessage&>(message));
        break;
    case GcpMessageNumber::DataTransfer:
        state.DataTransferMessage(static_cast<GcpDataTransferMessage&>(message));
        break;
    case GcpMessageNumber::DataAcknowledge:
        state.DataAcknowledgeMessage(static_cast<GcpDataAcknowledgeMessage&>(message));
        break;
    case GcpMessageNumber::CompressedDataTransfer:
        state.CompressedDataTransferMessage(static_cast<GcpCompressedDataTransferMessage&>(message));
        break;
    default:
        break;
    }
    // A member the message made known (a joiner's or the group's connection addition) is
    // heard from now on.
    const uint32_t member = group.FindMemberByAddress(message.GetSource());
    if (member != 0)
        NoteHeard(member);
}
