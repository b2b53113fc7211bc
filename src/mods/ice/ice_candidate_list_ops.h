// The ICE operations on candidate lists: ordered insertion, id texts, searches by address.
#pragma once

#include <netinet/in.h>

#include <string>

#include "member/ice_candidate.h"
#include "member/ice_candidate_list.h"

// Candidate types and priorities.
namespace IceCandidateType
{
constexpr const char* Host = "host";
constexpr const char* ServerReflexive = "srflx";
constexpr const char* PeerReflexive = "prflx";
} // namespace IceCandidateType

namespace IcePriority
{
// type preference << 24 | local preference << 8 | (256 - component 1)
constexpr uint32_t SingleHost = 0x7EFFFFFF;      // 126, 65535, 255: the only interface
constexpr uint32_t PrivateHost = 0x7EC350FF;     // 126, 50000, 255; + 2 x index + 2
constexpr uint32_t PublicHost = 0x7E9C40FF;      // 126, 40000, 255; + 2 x index + 2
constexpr uint32_t ServerReflexive = 0x4B0000FF; // 75, 0, 255
constexpr uint32_t PeerReflexive = 0x640000FF;   // 100, 0, 255
} // namespace IcePriority

// Walks the list: does nothing when an equal candidate comes first; otherwise inserts the
// candidate before the first one of lower priority, or appends it. Equal priorities keep
// their arrival order.
void InsertByPriority(IceCandidateList& list, const IceCandidate& candidate);

// Keeps the maxCount candidates of highest priority (equal priorities: the earlier one) in
// their order and removes the others; returns how many were removed (0 when the list holds
// at most maxCount).
int KeepHighestPriority(IceCandidateList& list, size_t maxCount);

// The next free id text: skips every counter value that some candidate's id text holds,
// returns the value as text and advances the counter once more.
std::string NextCandidateId(IceCandidateList& list);

// Removes every "srflx" candidate (type compared without case).
void RemoveServerReflexive(IceCandidateList& list);

// Whether a candidate has the same port and address.
bool HasAddress(const IceCandidateList& list, const sockaddr_in& endpoint);

// The address of the first private candidate; the first candidate's address when none is
// private; the list's default address when the list is empty.
sockaddr_in GetFirstPrivateAddress(const IceCandidateList& list);

// The address of the first candidate that is neither private nor special; the default
// address when there is none.
sockaddr_in GetFirstPublicAddress(const IceCandidateList& list);

// A "prflx" candidate for a peer's endpoint, with the list's next id text.
IceCandidate MakePeerReflexiveCandidate(IceCandidateList& list, const sockaddr_in& endpoint);

// A host candidate: the interface address with the own port, the netmask's address as
// the mask (host order) and the base address 0.0.0.0 port 1000.
IceCandidate MakeHostCandidate(const sockaddr_in& address, const std::string& idText, uint32_t priority,
                               const sockaddr_in& netmask, bool noHardwareAddress);
