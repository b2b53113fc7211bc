// The ICE operations on candidate lists.
#include "mods/ice/ice_candidate_list_ops.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "mods/ice/ice_address.h"

namespace
{
constexpr uint16_t kHostBasePort = 1000;

// The id text read as a base-10 number, as the C library's strtol reads it; false when
// it does not start with a number.
bool IdTextValue(const std::string& text, long long& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = strtoll(start, &end, 10);
    return end != start && errno == 0;
}
} // namespace

void InsertByPriority(IceCandidateList& list, const IceCandidate& candidate)
{
    std::vector<IceCandidate>& candidates = list.GetCandidates();
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (candidates[i].IsEqual(candidate))
            return;
        if (candidates[i].GetPriority() < candidate.GetPriority())
        {
            candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(i), candidate);
            return;
        }
    }
    candidates.push_back(candidate);
}

int KeepHighestPriority(IceCandidateList& list, size_t maxCount)
{
    std::vector<IceCandidate>& candidates = list.GetCandidates();
    if (candidates.size() <= maxCount)
        return 0;
    std::vector<size_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&candidates](size_t a, size_t b)
                     { return candidates[a].GetPriority() > candidates[b].GetPriority(); });
    std::vector<bool> keep(candidates.size(), false);
    for (size_t i = 0; i < maxCount; ++i)
        keep[order[i]] = true;
    std::vector<IceCandidate> kept;
    kept.reserve(maxCount);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (keep[i])
            kept.push_back(candidates[i]);
    }
    int removed = static_cast<int>(candidates.size() - kept.size());
    candidates = std::move(kept);
    return removed;
}

std::string NextCandidateId(IceCandidateList& list)
{
    uint32_t counter = list.GetIdCounter();
    bool taken = true;
    while (taken)
    {
        taken = false;
        for (const IceCandidate& candidate : list.GetCandidates())
        {
            long long value;
            if (IdTextValue(candidate.GetIdText(), value) && value == static_cast<long long>(counter))
            {
                ++counter;
                taken = true;
                break;
            }
        }
    }
    char text[16];
    snprintf(text, sizeof(text), "%d", static_cast<int>(counter));
    list.SetIdCounter(counter + 1);
    return text;
}

void RemoveServerReflexive(IceCandidateList& list)
{
    std::vector<IceCandidate>& candidates = list.GetCandidates();
    for (size_t i = candidates.size(); i-- > 0;)
    {
        if (strcasecmp(candidates[i].GetType().c_str(), IceCandidateType::ServerReflexive) == 0)
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool HasAddress(const IceCandidateList& list, const sockaddr_in& endpoint)
{
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (IsSameEndpoint(candidate.GetAddress(), endpoint))
            return true;
    }
    return false;
}

sockaddr_in GetFirstPrivateAddress(const IceCandidateList& list)
{
    if (list.GetCount() == 0)
        return list.GetDefaultAddress();
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (IsPrivateAddress(candidate.GetAddress()))
            return candidate.GetAddress();
    }
    return list.GetCandidate(0).GetAddress();
}

sockaddr_in GetFirstPublicAddress(const IceCandidateList& list)
{
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (!IsPrivateAddress(candidate.GetAddress()) && !IsSpecialAddress(candidate.GetAddress()))
            return candidate.GetAddress();
    }
    return list.GetDefaultAddress();
}

IceCandidate MakePeerReflexiveCandidate(IceCandidateList& list, const sockaddr_in& endpoint)
{
    return IceCandidate(endpoint, NextCandidateId(list), IcePriority::PeerReflexive,
                        IceCandidateType::PeerReflexive, MakeIPv4Address(0, 0), 1);
}

IceCandidate MakeHostCandidate(const sockaddr_in& address, const std::string& idText, uint32_t priority,
                               const sockaddr_in& netmask, bool noHardwareAddress)
{
    IceCandidate candidate(address, idText, priority, IceCandidateType::Host,
                           MakeIPv4Address(0, kHostBasePort), 1);
    candidate.SetMask(HostAddress(netmask));
    candidate.SetNoHardwareAddress(noHardwareAddress);
    return candidate;
}
