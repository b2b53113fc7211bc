// InviteAddress: reading "host[:port]" for an invitation, and telling an invitation to oneself.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

constexpr uint16_t kDefaultInvitePort = 5530;

struct InviteAddress
{
    std::string host; // the text before the first ':' (the whole text without one)
    uint16_t port = kDefaultInvitePort;
    // Whether the host is plain 7-bit text that may be looked up.
    bool lookable = false;
};

// An absent, unreadable or zero port becomes 5530.
InviteAddress ParseInviteAddress(const std::string& text);

// The own addresses an invitation must not go to.
struct OwnAddresses
{
    sockaddr_in publicAddress{};
    sockaddr_in localAddress{};
    uint16_t ownPort = 0; // the profile's port
};

// Whether an invitation of host (resolved to address, port in it) reaches the own client:
// the public or local address with its port, or "localhost" / "127.x" with the own port.
bool IsSelfInvitation(const InviteAddress& target, const sockaddr_in& resolved, const OwnAddresses& own);

// Whether a SIP contact address is the own SIP address (the own one trimmed and lowered).
bool IsOwnSipAddress(const std::string& contactAddress, const std::string& ownSipAddress, bool sipActive);
