// IceCandidateList: a member's address candidates in order, as exchanged with peers.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "base/net_message/serializable.h"
#include "member/ice_candidate.h"

//   field        kind
//   list id      u32
//   count        u32
//   candidates   count x nested IceCandidate, in list order
//
// The order matters: the first candidate is the member's address for the group.
class IceCandidateList : public Serializable
{
public:
    // Bytes of the shortest list on the wire (no candidates).
    static constexpr uint32_t kMinWireBytes = 8;

    IceCandidateList();

    void Serialize() override;

    // Looks for a candidate equal to the given one from the second position on; when
    // found, removes it, puts the given candidate at the front and returns true.
    virtual bool MoveToFront(const IceCandidate& candidate);

    uint32_t GetListId() const { return listId_; }
    void SetListId(uint32_t id) { listId_ = id; }
    int GetCount() const { return static_cast<int>(candidates_.size()); }
    const IceCandidate& GetCandidate(int index) const { return candidates_[index]; }
    void AddCandidate(const IceCandidate& candidate) { candidates_.push_back(candidate); }
    void Clear() { candidates_.clear(); }
    std::vector<IceCandidate>& GetCandidates() { return candidates_; }
    const std::vector<IceCandidate>& GetCandidates() const { return candidates_; }

    // Local only: the counter for candidate id texts and the address that searches return
    // when they find nothing (0.0.0.0 port 0).
    uint32_t GetIdCounter() const { return idCounter_; }
    void SetIdCounter(uint32_t counter) { idCounter_ = counter; }
    const sockaddr_in& GetDefaultAddress() const { return defaultAddress_; }

private:
    uint32_t listId_ = 0;
    std::vector<IceCandidate> candidates_;
    uint32_t idCounter_ = 1;
    sockaddr_in defaultAddress_;
};
