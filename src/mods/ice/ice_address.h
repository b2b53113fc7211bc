// Address tests on IPv4 endpoints: special, private and ordered comparisons.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "mods/ice/stun_message.h"

// True for 0.0.0.0-0.0.0.255, 127.0.0.0/8, 224.0.0.0/4 (multicast) and 240.0.0.0-255.255.255.255;
// the port never changes the result.
bool IsSpecialAddress(const sockaddr_in& endpoint);

// True for 192.168.0.0/16, 10.0.0.0/8, 172.16.0.0-172.31.255.255 and 169.254.0.0/16.
bool IsPrivateAddress(const sockaddr_in& endpoint);

// Compare two endpoints by address in host byte order, then by port.
bool AddressLessOrEqual(const sockaddr_in& a, const sockaddr_in& b);
bool AddressGreaterOrEqual(const sockaddr_in& a, const sockaddr_in& b);

// Same port and same address (the family is not compared).
bool IsSameEndpoint(const sockaddr_in& a, const sockaddr_in& b);

// Conversions between the system's endpoints and the STUN kit's.
StunEndpoint ToStunEndpoint(const sockaddr_in& endpoint);
sockaddr_in FromStunEndpoint(const StunEndpoint& endpoint);

// "a.b.c.d:port", for log lines.
std::string IceEndpointText(const sockaddr_in& endpoint);

// Host-order address of an endpoint.
inline uint32_t HostAddress(const sockaddr_in& endpoint)
{
    return ntohl(endpoint.sin_addr.s_addr);
}
inline uint16_t HostPort(const sockaddr_in& endpoint)
{
    return ntohs(endpoint.sin_port);
}
