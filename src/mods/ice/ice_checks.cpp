// Ice: the offers, answers and candidate hints of peers and the STUN connectivity checks.
#include <algorithm>

#include "base/debug/debug.h"
#include "mods/ice/ice.h"
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/network/network.h"

namespace
{
// The USERNAME of a check as a 32-bit value, least significant byte first; a longer one
// ORs byte i in at bit 8 x (i mod 4).
uint32_t UsernameValue(const std::vector<uint8_t>& username)
{
    uint32_t value = 0;
    for (size_t i = 0; i < username.size(); ++i)
    {
        value |= static_cast<uint32_t>(username[i]) << (8 * (i % 4));
    }
    return value;
}

// Whether both lists hold the same candidates, in any order.
bool SameCandidates(const IceCandidateList& a, const IceCandidateList& b)
{
    if (a.GetCount() != b.GetCount())
    {
        return false;
    }
    for (const IceCandidate& candidate : a.GetCandidates())
    {
        bool found = false;
        for (const IceCandidate& other : b.GetCandidates())
        {
            if (candidate.IsEqual(other) && candidate.GetMask() == other.GetMask() &&
                candidate.GetNoHardwareAddress() == other.GetNoHardwareAddress())
            {
                found = true;
                break;
            }
        }
        if (!found)
        {
            return false;
        }
    }
    return true;
}
} // namespace

// ---- messages ----

IceCandidateList Ice::TakePeerList(const IceCandidateList& received, const sockaddr_in& senderAddress,
                                   const char* what)
{
    IceCandidateList peer = received;
    if (KeepHighestPriority(peer, MaxPeerCandidates) > 0)
    {
        DEBUG_INFO("%s from %s: candidate list %08x cut from %d to %d candidates", what,
                   IceEndpointText(senderAddress).c_str(), peer.GetListId(), received.GetCount(),
                   static_cast<int>(MaxPeerCandidates));
    }
    if (!HasAddress(peer, senderAddress))
    {
        InsertByPriority(peer, MakePeerReflexiveCandidate(peer, senderAddress));
    }
    return peer;
}

void Ice::ExpectJoinId(uint32_t joinId)
{
    if (joinId == 0 || IsExpectedJoinId(joinId))
    {
        return;
    }
    if (expectedJoinIds_.size() == MaxExpectedJoinIds)
    {
        expectedJoinIds_.erase(expectedJoinIds_.begin());
    }
    expectedJoinIds_.push_back(joinId);
}

bool Ice::IsExpectedJoinId(uint32_t joinId) const
{
    return joinId != 0 &&
           std::find(expectedJoinIds_.begin(), expectedJoinIds_.end(), joinId) != expectedJoinIds_.end();
}

bool Ice::MakeRoomForPendingMember(const char* what, const sockaddr_in& senderAddress, uint32_t joinId,
                                   bool& fromStranger)
{
    fromStranger = !IsExpectedJoinId(joinId);
    int unproven = 0;
    IcePendingMember* oldestUnproven = nullptr;
    for (IcePendingMember& member : pending_.GetMembers())
    {
        if (!member.IsUnproven())
        {
            continue;
        }
        ++unproven;
        if (oldestUnproven == nullptr)
        {
            oldestUnproven = &member; // the list runs in insertion order
        }
    }
    const bool full =
        pending_.GetCount() >= MaxPendingMembers || (fromStranger && unproven >= MaxUnprovenPendingMembers);
    if (!full)
    {
        pendingFullLogged_ = false;
        return true;
    }
    if (oldestUnproven != nullptr)
    {
        DEBUG_INFO("%s from %s: the unproven pending peer %08x gives way", what,
                   IceEndpointText(senderAddress).c_str(), oldestUnproven->GetListId());
        pending_.GetMembers().remove_if([oldestUnproven](const IcePendingMember& m)
                                        { return &m == oldestUnproven; });
        return true;
    }
    // One line per episode, not one per refused message of a flood.
    if (!pendingFullLogged_)
    {
        DEBUG_ERROR("%s from %s refused: %d peers are pending already", what,
                    IceEndpointText(senderAddress).c_str(), static_cast<int>(MaxPendingMembers));
        pendingFullLogged_ = true;
    }
    return false;
}

void Ice::PublishExpectedPeers()
{
    std::vector<sockaddr_in> addresses;
    for (const IcePendingMember& member : pending_.GetMembers())
    {
        if (member.IsUnproven())
        {
            continue;
        }
        for (const IceCandidate& candidate : member.GetCandidates())
        {
            addresses.push_back(candidate.GetAddress());
        }
    }
    const auto same = [](const std::vector<sockaddr_in>& a, const std::vector<sockaddr_in>& b)
    {
        if (a.size() != b.size())
        {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (!IsSameEndpoint(a[i], b[i]))
            {
                return false;
            }
        }
        return true;
    };
    if (same(addresses, publishedPeers_))
    {
        return;
    }
    publishedPeers_ = addresses;
    ExpectedPeers::Get().Set(std::move(addresses));
}

void Ice::PairSucceeded(const IcePendingMember& member, const IceCandidatePair& pair)
{
    sendBudget_.Confirm(pair.GetRemote().GetAddress());
    if (checkObserver_)
    {
        checkObserver_(CheckNews{CheckNews::PairSucceeded, member.GetListId(), member.GetJoinId(),
                                 member.GetMemberId(), pair.GetRemote().GetAddress()});
    }
}

void Ice::PendingMemberFailed(const IcePendingMember& member)
{
    if (checkObserver_)
    {
        checkObserver_(CheckNews{CheckNews::MemberFailed, member.GetListId(), member.GetJoinId(),
                                 member.GetMemberId(), ZeroIPv4Address()});
    }
}

void Ice::OnIceOffer(IceOfferMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    // A repeated offer of a peer (its list id, sent from one of its endpoints) updates
    // the member it made before.
    IcePendingMember* known = nullptr;
    for (IcePendingMember& member : pending_.GetMembers())
    {
        if (member.GetListId() == message.candidates.GetListId() && HasAddress(member, senderAddress))
        {
            known = &member;
            break;
        }
    }
    bool fromStranger = false;
    if (known == nullptr && !MakeRoomForPendingMember("offer", senderAddress, message.joinId, fromStranger))
    {
        return;
    }
    if (sender_ != nullptr)
    {
        IceAnswerMessage* answer = new IceAnswerMessage();
        answer->joinId = message.joinId;
        answer->candidates = IceMyCandidateList::GetInstance().GetCopy();
        answer->memberId = 0;
        answer->AddAddress(senderAddress);
        sender_->SendNetMessage(RefPtr<NetMessage>(answer));
    }
    IceCandidateList peer = TakePeerList(message.candidates, senderAddress, "offer");
    if (known != nullptr)
    {
        known->SetJoinId(message.joinId);
        // The same candidates keep their pairs and the candidate in use.
        if (!SameCandidates(*known, peer))
        {
            known->SetCandidates(peer);
            known->BuildPairs();
            known->Tick();
        }
        return;
    }
    IcePendingMember member(*this, message.joinId);
    member.SetFromStranger(fromStranger);
    member.SetCandidates(peer);
    member.BuildPairs();
    member.Tick();
    pending_.Append(member);
}

void Ice::OnIceAnswer(IceAnswerMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    IcePendingMember* known = pending_.FindPeer(message.candidates.GetListId(), message.memberId);
    if (known != nullptr)
    {
        known->SetJoinId(message.joinId);
        return;
    }
    bool fromStranger = false;
    if (!MakeRoomForPendingMember("answer", senderAddress, message.joinId, fromStranger))
    {
        return;
    }
    IcePendingMember member(*this, message.joinId);
    member.SetFromStranger(fromStranger);
    member.SetMemberId(message.memberId);
    member.SetCandidates(TakePeerList(message.candidates, senderAddress, "answer"));
    member.BuildPairs();
    StartChecks();
    member.Tick();
    pending_.Append(member);
}

void Ice::OnIceRemoteCandidate(IceRemoteCandidateMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    IcePendingMember* member = pending_.FindPeer(message.listId, 0);
    if (member == nullptr || HasAddress(*member, senderAddress))
    {
        return;
    }
    if (member->GetRemoteCandidatesAdded() >= MaxPeerCandidates)
    {
        if (!member->IsRemoteCandidateRefusalLogged())
        {
            DEBUG_ERROR("remote candidate %s for list %08x refused: %d added already",
                        IceEndpointText(senderAddress).c_str(), message.listId,
                        static_cast<int>(MaxPeerCandidates));
            member->SetRemoteCandidateRefusalLogged();
        }
        return;
    }
    if (member->AddPeerReflexive(senderAddress))
    {
        member->CountRemoteCandidate();
    }
}

void Ice::OnStunIncoming(StunIncomingMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    const std::vector<uint8_t>& bytes = message.GetData();
    StunMessage stun;
    std::string reason;
    if (!StunParseMessage(bytes.data(), bytes.size(), stun, &reason))
    {
        DEBUG_INFO("STUN datagram from %s dropped: %s", IceEndpointText(senderAddress).c_str(),
                   reason.c_str());
        return;
    }
    if (stun.type == kStunBindingRequest)
    {
        // A peer's check: answered only when it names this client's list id.
        if (!stun.hasUsername ||
            UsernameValue(stun.username) != IceMyCandidateList::GetInstance().GetListId())
        {
            return;
        }
        StunMessage answer;
        if (!StunBuildBindingAnswer(stun, ToStunEndpoint(senderAddress), serverDescription_, answer))
        {
            return;
        }
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(answer, buffer, sizeof(buffer));
        if (length == 0)
        {
            DEBUG_INFO("answer to the check from %s does not fit", IceEndpointText(senderAddress).c_str());
            return;
        }
        SendStunDatagram(buffer, length, senderAddress);
        // The peer checks this client: its address may be checked back at its pace.
        sendBudget_.Credit(senderAddress, GetTimeMs());
        return;
    }
    if (stun.type != kStunBindingResponse)
    {
        return;
    }
    StunEndpoint mapped;
    const StunEndpoint* mappedPointer = stun.GetMappedEndpoint(mapped) ? &mapped : nullptr;
    StunResponseId responseId = stun.GetResponseId();
    if (mode_ == ModeWaitingForStun)
    {
        if (stunServers_->OnBindingResponse(responseId, mappedPointer, senderAddress))
        {
            StartChecks();
        }
        return;
    }
    IcePendingMember* member = nullptr;
    int pairIndex = -1;
    bool matched = pending_.FindPair(responseId, member, pairIndex);
    if (matched)
    {
        // The answer carries the transaction id sent there: the address is real.
        sendBudget_.Confirm(senderAddress);
        member->OnCheckAnswered(pairIndex);
    }
    stunServers_->OnBindingResponse(responseId, mappedPointer, senderAddress);
    if (matched || stunServers_->IsServerAddress(senderAddress))
    {
        return;
    }
    // A peer answered a check that no pair waits for: tell it the own list id, so that it
    // adds the endpoint this message comes from and tests it.
    if (sender_ == nullptr || !MaySendTo(senderAddress, "candidate hint"))
    {
        return;
    }
    IceRemoteCandidateMessage* hint = new IceRemoteCandidateMessage();
    hint->listId = IceMyCandidateList::GetInstance().GetListId();
    hint->AddAddress(senderAddress);
    sender_->SendNetMessage(RefPtr<NetMessage>(hint));
}
