// IcePendingMember and IcePendingMemberList: peers whose reachability is being established.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <list>

#include "member/ice_candidate_list.h"
#include "mods/ice/ice_candidate_pair.h"
#include "mods/ice/ice_connection_type_list.h"

class IceEnvironment;

// A peer's candidates (the base, with the peer's list id) and the pairs that test them.
// Lives on the ICE module's thread only.
class IcePendingMember : public IceCandidateList
{
public:
    static constexpr int32_t NoSipRequest = -1;

    // By join id (member id 0, no SIP request).
    IcePendingMember(IceEnvironment& environment, uint32_t joinId);
    // By SIP request id (join id 0, member id 0).
    static IcePendingMember ForSipRequest(IceEnvironment& environment, int32_t sipRequestId);
    // By member id and the peer's list: takes the candidates and builds the pairs.
    IcePendingMember(IceEnvironment& environment, uint32_t memberId, const IceCandidateList& peerList);

    // Replaces the candidates and the list id with the peer's; a member's list is also
    // stored in the group member table.
    void SetCandidates(const IceCandidateList& peerList);
    // Pairs every own candidate with every peer candidate, ordered, one per peer candidate.
    void BuildPairs();
    // Adds a "prflx" candidate for an endpoint the peer's list lacks and rebuilds the
    // pairs; false (nothing changed) when the list holds the endpoint.
    bool AddPeerReflexive(const sockaddr_in& endpoint);
    // Ticks the pairs; a member whose pairs all failed is finished (a waiting SIP request
    // is answered with failure).
    void Tick();
    // Clears finished and restarts every pair.
    void Restart();
    // 1 when the candidate in use lies on the own LAN, else 2.
    int GetConnectionType();
    // Moves the working candidate to the front; for a group member it also updates the
    // member table and the LAN list. Always true.
    bool MoveToFront(const IceCandidate& candidate) override;
    // A binding response matched the pair at index: the success handling of a check.
    void OnCheckAnswered(int pairIndex);

    bool IsMember() const { return isMember_; }
    void SetIsMember(bool isMember) { isMember_ = isMember; }
    uint32_t GetJoinId() const { return joinId_; }
    void SetJoinId(uint32_t joinId) { joinId_ = joinId; }
    uint32_t GetMemberId() const { return memberId_; }
    void SetMemberId(uint32_t memberId) { memberId_ = memberId; }
    // The SIP request waiting for this member's working endpoint: its id is the call's
    // contact id, which may be -1 (a call without an address-book contact), so whether one
    // waits is kept apart from the id.
    bool HasSipRequest() const { return sipRequestWaiting_; }
    int32_t GetSipRequestId() const { return sipRequestWaiting_ ? sipRequestId_ : NoSipRequest; }
    void SetSipRequestId(int32_t id)
    {
        sipRequestId_ = id;
        sipRequestWaiting_ = true;
        if (id >= 0)
        {
            sipContactId_ = id;
        }
    }
    // The contact id of the SIP address request this member served, kept after the
    // request was answered (-1: none); the invitation that follows the call names it.
    int32_t GetSipContactId() const { return sipContactId_; }
    bool IsFinished() const { return finished_; }
    // "prflx" candidates added for senders of the peer's remote-candidate messages.
    int GetRemoteCandidatesAdded() const { return remoteCandidatesAdded_; }
    void CountRemoteCandidate() { ++remoteCandidatesAdded_; }
    // Whether the refusal of further remote candidates has been logged.
    bool IsRemoteCandidateRefusalLogged() const { return remoteRefusalLogged_; }
    void SetRemoteCandidateRefusalLogged() { remoteRefusalLogged_ = true; }
    // Made by an offer or an answer of a peer nobody vouches for (no invitation, call or
    // group event names it).
    bool IsFromStranger() const { return fromStranger_; }
    void SetFromStranger(bool fromStranger) { fromStranger_ = fromStranger; }
    bool HasSucceededPair() const;
    // From a stranger, and nothing has shown it real yet: not a group member, no waiting
    // SIP request, no pair succeeded. Such a member gives way first to new peers.
    bool IsUnproven() const;
    IceConnectionsList& GetPairs() { return pairs_; }
    const IceConnectionsList& GetPairs() const { return pairs_; }
    // Stores the candidates under the member id in the group member table.
    void StoreInMemberTable();

private:
    IceEnvironment* environment_;
    bool isMember_ = false;
    uint32_t joinId_ = 0;
    IceConnectionsList pairs_;
    uint32_t memberId_ = 0;
    int32_t sipRequestId_ = NoSipRequest;
    bool sipRequestWaiting_ = false;
    int32_t sipContactId_ = NoSipRequest;
    bool finished_ = false;
    int remoteCandidatesAdded_ = 0;
    bool remoteRefusalLogged_ = false;
    bool fromStranger_ = false;
};

// The pending members in insertion order. References to stored members stay valid until
// that member is removed.
class IcePendingMemberList
{
public:
    explicit IcePendingMemberList(IceEnvironment& environment) : environment_(environment) {}
    virtual ~IcePendingMemberList() = default;

    IcePendingMember* FindByListId(uint32_t listId);
    // The pending member of a peer: by its list id; a list id of 0 is no identity (every
    // client without a host candidate sends it), so such a peer is found by its member id
    // among the members whose list id is 0, and without a member id it is none.
    IcePendingMember* FindPeer(uint32_t listId, uint32_t memberId);
    IcePendingMember* FindBySipRequest(int32_t requestId);
    IcePendingMember* FindByMemberId(uint32_t memberId);
    // The member of that peer (FindPeer) gets the member id; otherwise a new member (pairs
    // built) is appended. Returns the stored member.
    IcePendingMember* AddMember(uint32_t memberId, const IceCandidateList& peerList);
    IcePendingMember* Append(const IcePendingMember& member);
    void TickAll();
    void RestartAll();
    // Removes the first member with the join id, or every one of them.
    void RemoveFirstByJoinId(uint32_t joinId);
    void RemoveAllByJoinId(uint32_t joinId);
    void RemoveFirstByMemberId(uint32_t memberId);
    void Clear() { members_.clear(); }

    // The first pair of any member whose last check carried the id; false when none.
    bool FindPair(const StunResponseId& id, IcePendingMember*& member, int& pairIndex);

    std::list<IcePendingMember>& GetMembers() { return members_; }
    int GetCount() const { return static_cast<int>(members_.size()); }

private:
    IceEnvironment& environment_;
    std::list<IcePendingMember> members_;
};
