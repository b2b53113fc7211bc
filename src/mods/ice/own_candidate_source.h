// OwnCandidateSource: where a module reads the own address candidates without knowing the ICE
// module that keeps them.
#pragma once

#include "member/ice_candidate_list.h"

// The ICE module keeps the own candidates and offers them through this interface, which comes
// with its public header; SIP puts them into its call bodies. The module table hands SIP the
// ICE module through this interface, so SIP needs nothing else of ICE's.
class OwnCandidateSource
{
public:
    virtual ~OwnCandidateSource() = default;
    // A copy of the own candidate list as it is now; safe from any thread.
    virtual IceCandidateList GetOwnCandidates() = 0;
};
