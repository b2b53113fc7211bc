// IceCandidateGroupList: wire form.
#include "member/ice_candidate_group_list.h"

// Writes or reads a count and that many nested candidate lists, replacing the old contents on a
// read.
void IceCandidateGroupList::Serialize()
{
    uint32_t count = static_cast<uint32_t>(lists_.size());
    SerializeU32(count);
    if (!IsReading())
    {
        for (IceCandidateList& list : lists_)
            SerializeObject(list);
        return;
    }
    lists_.clear();
    if (!CheckCount(count, IceCandidateList::kMinWireBytes))
        return;
    for (uint32_t i = 0; i < count && !HasError(); ++i)
    {
        IceCandidateList list;
        SerializeObject(list);
        // A list that failed part way is dropped, while those read before it stay.
        if (!HasError())
            lists_.push_back(list);
    }
}
