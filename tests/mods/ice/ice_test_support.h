// Small builders of the ICE tests: endpoints from dotted text, candidates, and endpoints as text.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "member/ice_candidate.h"
#include "mods/ice/ice_candidate_list_ops.h"

namespace ice_test
{

inline sockaddr_in Endpoint(const char* dotted, uint16_t port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &address.sin_addr);
    address.sin_port = htons(port);
    return address;
}

// A candidate with the base address 0.0.0.0:1000 and component 1.
inline IceCandidate Candidate(const char* dotted, uint16_t port, const char* id, uint32_t priority,
                              const char* type = IceCandidateType::Host, uint32_t mask = 0xFFFFFFFF,
                              bool noHardware = false)
{
    IceCandidate candidate(Endpoint(dotted, port), id, priority, type, Endpoint("0.0.0.0", 1000), 1);
    candidate.SetMask(mask);
    candidate.SetNoHardwareAddress(noHardware);
    return candidate;
}

// "a.b.c.d:port".
inline std::string Text(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace ice_test
