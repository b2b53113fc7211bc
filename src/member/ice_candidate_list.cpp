// IceCandidateList: wire form and reordering.
#include "member/ice_candidate_list.h"

// Moves a counted candidate list over the wire and lets a matching candidate be promoted to the
// front, where order decides the member's address.
IceCandidateList::IceCandidateList() : defaultAddress_(MakeIPv4Address(0, 0)) {}

void IceCandidateList::Serialize()
{
    SerializeU32(listId_);
    uint32_t count = static_cast<uint32_t>(candidates_.size());
    SerializeU32(count);
    if (!IsReading())
    {
        for (IceCandidate& candidate : candidates_)
            SerializeObject(candidate);
        return;
    }
    candidates_.clear();
    // The old candidates are already gone here, so a rejected count leaves the list empty.
    if (!CheckCount(count, IceCandidate::kMinWireBytes))
        return;
    for (uint32_t i = 0; i < count && !HasError(); ++i)
    {
        IceCandidate candidate;
        SerializeObject(candidate);
        if (!HasError())
            candidates_.push_back(candidate);
    }
}

bool IceCandidateList::MoveToFront(const IceCandidate& candidate)
{
    // A match already at the front also gives false, just like no match.
    for (size_t i = 1; i < candidates_.size(); ++i)
    {
        if (!candidates_[i].IsEqual(candidate))
            continue;
        candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
        // The given candidate goes in, not the erased one, so its mask and base address replace
        // the stored ones.
        candidates_.insert(candidates_.begin(), candidate);
        return true;
    }
    return false;
}
