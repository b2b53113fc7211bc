// IceCandidateGroupList: the candidate lists of several members, one list per member.
#pragma once

#include <vector>

#include "base/net_message/serializable.h"
#include "member/ice_candidate_list.h"

//   field   kind
//   count   u32
//   lists   count x nested IceCandidateList, in list order
class IceCandidateGroupList : public Serializable
{
public:
    void Serialize() override;

    int GetCount() const { return static_cast<int>(lists_.size()); }
    const IceCandidateList& GetList(int index) const { return lists_[index]; }
    void AddList(const IceCandidateList& list) { lists_.push_back(list); }
    void Clear() { lists_.clear(); }
    std::vector<IceCandidateList>& GetLists() { return lists_; }
    const std::vector<IceCandidateList>& GetLists() const { return lists_; }

private:
    std::vector<IceCandidateList> lists_;
};
