// MemberDirectory: the look-ups of the group member table that messages and records need.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/net_message/ipv4_address.h"

class IceCandidateList;

// The message layer and ICE sit below the group protocol, so they reach the member table
// through this interface; the table (GroupInfo) installs itself when it is created. While none is
// installed there is no group: no member is known and the group size is 0.
class MemberDirectory
{
public:
    virtual ~MemberDirectory() = default;

    // Whether id is a member of the table.
    virtual bool IsMember(uint32_t id) = 0;
    // The address of the member's first candidate; false when the id is 0, not a member,
    // or the member has no candidate.
    virtual bool GetMemberAddress(uint32_t id, sockaddr_in& address) = 0;
    // The members other than the own one, in member order, with their first-candidate
    // addresses (an empty address for a member without a candidate), at most capacity of
    // them; both lists come from one consistent view of the table. Returns the number.
    virtual int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) = 0;
    // Number of members of the own group; 0 while the own member is not in a group.
    virtual int GetGroupSize() = 0;
    // The own member's id; 0 while the own member is not in a group (the default: a
    // directory that only answers look-ups).
    virtual uint32_t GetOwnId() { return 0; }
    // Replaces the member's candidate list with a copy (what ICE learned of the member);
    // nothing when the id is not a member (the default: a read-only directory).
    virtual void SetCandidateList(uint32_t /*id*/, const IceCandidateList& /*list*/) {}

    // The installed table, or null.
    static MemberDirectory* Get();
    // Installs the table (null removes it).
    static void Install(MemberDirectory* directory);
};
