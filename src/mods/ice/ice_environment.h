// IceEnvironment: what candidate pairs and pending members need from the ICE module.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "member/ice_candidate_list.h"

class IceCandidatePair;
class IceConnectionTypeList;
class IcePendingMember;

// What a due check may do now: go, wait for a later pass (the pacing between checks), or
// count as sent without being sent (the address has used up its budget).
enum class IceCheckPermit
{
    Send,
    Later,
    Withhold
};

// The module implements it; tests put a recorder in its place.
class IceEnvironment
{
public:
    virtual ~IceEnvironment() = default;

    // The millisecond clock (low 32 bits; compare instants by signed difference).
    virtual uint32_t NowMs() = 0;
    // Sends one prepared STUN datagram from the client's socket to the endpoint.
    virtual void SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to) = 0;
    // Asked before each check to the address.
    virtual IceCheckPermit PermitCheck(const sockaddr_in& /*to*/) { return IceCheckPermit::Send; }
    // Called after every check sent: the pause that paces the checks starts (the module
    // holds later checks back until it has passed; it does not sleep).
    virtual void PauseAfterCheck() = 0;
    // The own candidates, a copy.
    virtual IceCandidateList GetOwnCandidates() = 0;
    // Answers the SIP module's address request: the working endpoint, or none (failure).
    virtual void SendSipRequestIpResult(int32_t requestId, const sockaddr_in* endpoint) = 0;
    // Stores a member's candidate list in the group member table.
    virtual void SetMemberCandidates(uint32_t memberId, const IceCandidateList& list) = 0;
    // The module's current list of members on the own LAN.
    virtual IceConnectionTypeList& GetConnectionTypes() = 0;
    // A member left the own LAN: publish the connection types at the next occasion.
    virtual void ConnectionTypesChanged() = 0;
    // News of the checks, for tools that show them: a pair of the member succeeded; every
    // pair of the member failed (it is removed next).
    virtual void PairSucceeded(const IcePendingMember& /*member*/, const IceCandidatePair& /*pair*/) {}
    virtual void PendingMemberFailed(const IcePendingMember& /*member*/) {}
};
