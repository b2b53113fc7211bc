// IcePendingMember and IcePendingMemberList: pairing, ticking, success handling, LAN test.
#include "mods/ice/ice_pending_member.h"

#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_environment.h"

// Tests which of a peer's addresses can be reached by pairing them with the own candidates.
// BuildPairs makes the pairs, Tick drives their checks, and FindPair turns a response id into the
// member and index that OnCheckAnswered takes. A success is reported to the environment, answers a
// waiting SIP request and moves the working candidate to the front, where GetConnectionType reads
// it. When the pairs fail, the member is finished and the list's TickAll erases it.
IcePendingMember::IcePendingMember(IceEnvironment& environment, uint32_t joinId)
    : environment_(&environment), joinId_(joinId)
{
}

IcePendingMember IcePendingMember::ForSipRequest(IceEnvironment& environment, int32_t sipRequestId)
{
    IcePendingMember member(environment, 0u);
    member.SetSipRequestId(sipRequestId);
    return member;
}

IcePendingMember::IcePendingMember(IceEnvironment& environment, uint32_t memberId,
                                   const IceCandidateList& peerList)
    : environment_(&environment), memberId_(memberId)
{
    // The candidates must be in place before they are paired. isMember_ is still false here, so
    // nothing goes to the member table.
    SetCandidates(peerList);
    BuildPairs();
}

// The pairs stay as they were; BuildPairs must follow before the new candidates are tested.
void IcePendingMember::SetCandidates(const IceCandidateList& peerList)
{
    GetCandidates() = peerList.GetCandidates();
    SetListId(peerList.GetListId());
    if (isMember_)
        StoreInMemberTable();
}

void IcePendingMember::StoreInMemberTable()
{
    environment_->SetMemberCandidates(memberId_, *this);
}

void IcePendingMember::BuildPairs()
{
    // Earlier pairs are discarded with their check results. Two own and three peer candidates give
    // six pairs, which RemoveRedundant cuts to one per peer candidate; if either list is empty
    // there are none.
    pairs_.Clear();
    IceCandidateList own = environment_->GetOwnCandidates();
    uint32_t now = environment_->NowMs();
    for (const IceCandidate& local : own.GetCandidates())
    {
        for (const IceCandidate& remote : GetCandidates())
            pairs_.InsertByPriority(IceCandidatePair(local, remote, now));
    }
    pairs_.RemoveRedundant();
}

bool IcePendingMember::AddPeerReflexive(const sockaddr_in& endpoint)
{
    if (HasAddress(*this, endpoint))
        return false;
    InsertByPriority(*this, MakePeerReflexiveCandidate(*this, endpoint));
    BuildPairs();
    return true;
}

void IcePendingMember::Tick()
{
    int32_t state = pairs_.TickAll(GetListId(), *environment_);
    if (state != IcePairState::Failed)
        return;
    if (sipRequestWaiting_)
    {
        environment_->SendSipRequestIpResult(sipRequestId_, nullptr);
        // Dropping the flag keeps a later tick from answering the same request again.
        // sipContactId_ is left for the invitation.
        sipRequestWaiting_ = false;
        sipRequestId_ = NoSipRequest;
    }
    // The failure is reported once until Restart clears finished_. The callback must not remove
    // this member from its list, because finished_ is written after it.
    if (!finished_)
        environment_->PendingMemberFailed(*this);
    finished_ = true;
}

bool IcePendingMember::HasSucceededPair() const
{
    for (const IceCandidatePair& pair : pairs_.GetPairs())
    {
        if (pair.GetState() == IcePairState::Succeeded)
            return true;
    }
    return false;
}

bool IcePendingMember::IsUnproven() const
{
    return fromStranger_ && !isMember_ && !sipRequestWaiting_ && !HasSucceededPair();
}

// This reaches a failed member only while it is still stored, and it does not revive an answered
// SIP request.
void IcePendingMember::Restart()
{
    finished_ = false;
    pairs_.RestartAll(environment_->NowMs());
}

int IcePendingMember::GetConnectionType()
{
    if (GetCount() == 0)
        return IceConnectionType::Other; // no candidate in use
    const IceCandidate& used = GetCandidate(0);
    uint32_t peerNetwork = HostAddress(used.GetAddress()) & used.GetMask();
    bool peerPrivate = IsPrivateAddress(used.GetAddress());
    IceCandidateList own = environment_->GetOwnCandidates();
    for (const IceCandidate& candidate : own.GetCandidates())
    {
        if (candidate.GetType() != IceCandidateType::Host)
            continue;
        uint32_t ownNetwork = HostAddress(candidate.GetAddress()) & candidate.GetMask();
        if (ownNetwork != peerNetwork)
            continue;
        if (!peerPrivate)
            return IceConnectionType::SameLan;
        // A private network is the same LAN only through an interface with a hardware
        // address (not a tunnel or a virtual adapter).
        return candidate.GetNoHardwareAddress() == "yes" ? IceConnectionType::Other
                                                         : IceConnectionType::SameLan;
    }
    return IceConnectionType::Other;
}

bool IcePendingMember::MoveToFront(const IceCandidate& candidate)
{
    if (!IceCandidateList::MoveToFront(candidate) || !isMember_)
        return true;
    StoreInMemberTable();
    // Computed after the move, since it judges the candidate now in front.
    int type = GetConnectionType();
    IceConnectionTypeList& types = environment_->GetConnectionTypes();
    // The list holds a member only while it is on the same LAN. A new LAN member is added without
    // a notice, a listed one that is no longer on the LAN is removed with one, and other
    // combinations change nothing.
    if (types.IndexOf(memberId_) < 0)
    {
        if (type == IceConnectionType::SameLan)
            types.Add(memberId_, IceConnectionType::SameLan);
    }
    else if (type != IceConnectionType::SameLan)
    {
        types.Remove(memberId_);
        environment_->ConnectionTypesChanged();
    }
    return true;
}

void IcePendingMember::OnCheckAnswered(int pairIndex)
{
    std::vector<IceCandidatePair>& pairs = pairs_.GetPairs();
    if (pairIndex < 0 || pairIndex >= static_cast<int>(pairs.size()))
        return;
    IceCandidatePair& pair = pairs[pairIndex];
    // Only a check in progress counts, so a repeated response neither reports success nor answers
    // the SIP request twice.
    if (pair.GetState() == IcePairState::InProgress)
    {
        pair.SetState(IcePairState::Succeeded);
        pair.SetTransmissions(IceCandidatePair::kMaxTransmissions);
        // The pair reference is used again below, so the callback must not rebuild or reorder this
        // member's pairs.
        environment_->PairSucceeded(*this, pair);
        if (sipRequestWaiting_)
        {
            sockaddr_in working = pair.GetRemote().GetAddress();
            environment_->SendSipRequestIpResult(sipRequestId_, &working);
            sipRequestWaiting_ = false;
            sipRequestId_ = NoSipRequest;
        }
        if (pairIndex != 0)
        {
            // Copied first, because the erase leaves the reference pointing at another pair or
            // past the end.
            IceCandidatePair moved = pair;
            pairs.erase(pairs.begin() + pairIndex);
            size_t at = 0;
            for (size_t i = 0; i < pairs.size(); ++i)
            {
                // The pair goes behind the last succeeded pair of higher priority, or to the front
                // if there is none. If priority 100 has succeeded, 90 is in progress and 80 now
                // succeeds, the order becomes 100, 80, 90.
                if (pairs[i].GetState() == IcePairState::Succeeded &&
                    pairs[i].GetPriority() > moved.GetPriority())
                    at = i + 1;
            }
            pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(at), moved);
        }
    }
    if (!pairs.empty())
    {
        // The front pair may differ from the one just answered, so a success of lower priority
        // does not displace a better one.
        IceCandidate best = pairs.front().GetRemote();
        MoveToFront(best);
    }
}

IcePendingMember* IcePendingMemberList::FindByListId(uint32_t listId)
{
    for (IcePendingMember& member : members_)
    {
        if (member.GetListId() == listId)
            return &member;
    }
    return nullptr;
}

IcePendingMember* IcePendingMemberList::FindPeer(uint32_t listId, uint32_t memberId)
{
    // A non-zero list id that is not found gives null, without falling back to the member id.
    if (listId != 0)
        return FindByListId(listId);
    if (memberId == 0)
        return nullptr;
    for (IcePendingMember& member : members_)
    {
        if (member.GetListId() == 0 && member.GetMemberId() == memberId)
            return &member;
    }
    return nullptr;
}

IcePendingMember* IcePendingMemberList::FindBySipRequest(int32_t requestId)
{
    for (IcePendingMember& member : members_)
    {
        // The flag is tested first because a member without a request also returns -1, which is a
        // valid id for a waiting one.
        if (member.HasSipRequest() && member.GetSipRequestId() == requestId)
            return &member;
    }
    return nullptr;
}

IcePendingMember* IcePendingMemberList::FindByMemberId(uint32_t memberId)
{
    for (IcePendingMember& member : members_)
    {
        if (member.GetMemberId() == memberId)
            return &member;
    }
    return nullptr;
}

IcePendingMember* IcePendingMemberList::AddMember(uint32_t memberId, const IceCandidateList& peerList)
{
    if (IcePendingMember* existing = FindPeer(peerList.GetListId(), memberId))
    {
        // The existing member keeps its candidates and pairs; those in peerList are not taken
        // over.
        existing->SetMemberId(memberId);
        return existing;
    }
    members_.emplace_back(environment_, memberId, peerList);
    return &members_.back();
}

IcePendingMember* IcePendingMemberList::Append(const IcePendingMember& member)
{
    members_.push_back(member);
    return &members_.back();
}

void IcePendingMemberList::TickAll()
{
    for (auto it = members_.begin(); it != members_.end();)
    {
        it->Tick();
        if (it->IsFinished())
        {
            // Pointers to this member end here, while those to other members stay valid because
            // this is a linked list.
            it = members_.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void IcePendingMemberList::RestartAll()
{
    for (IcePendingMember& member : members_)
        member.Restart();
}

void IcePendingMemberList::RemoveFirstByJoinId(uint32_t joinId)
{
    for (auto it = members_.begin(); it != members_.end(); ++it)
    {
        if (it->GetJoinId() == joinId)
        {
            members_.erase(it);
            return;
        }
    }
}

// Members made by member id or SIP request have join id 0 until it is set, so passing 0 removes
// all of those.
void IcePendingMemberList::RemoveAllByJoinId(uint32_t joinId)
{
    members_.remove_if([joinId](const IcePendingMember& member) { return member.GetJoinId() == joinId; });
}

void IcePendingMemberList::RemoveFirstByMemberId(uint32_t memberId)
{
    for (auto it = members_.begin(); it != members_.end(); ++it)
    {
        if (it->GetMemberId() == memberId)
        {
            members_.erase(it);
            return;
        }
    }
}

// On false the outputs are left untouched. The index holds only until that member's pairs are
// rebuilt or reordered.
bool IcePendingMemberList::FindPair(const StunResponseId& id, IcePendingMember*& member, int& pairIndex)
{
    for (IcePendingMember& candidate : members_)
    {
        int index = candidate.GetPairs().FindByTransactionId(id);
        if (index >= 0)
        {
            member = &candidate;
            pairIndex = index;
            return true;
        }
    }
    return false;
}
