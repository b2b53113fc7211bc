// Address tests on IPv4 endpoints.
#include "mods/ice/ice_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace
{
struct Range
{
    uint32_t low, high; // inclusive, host order
};

bool InRanges(const sockaddr_in& endpoint, const Range* ranges, size_t count)
{
    uint32_t address = HostAddress(endpoint);
    for (size_t i = 0; i < count; ++i)
    {
        if (address >= ranges[i].low && address <= ranges[i].high)
            return true;
    }
    return false;
}

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr Range kSpecialRanges[] = {
    {Ip(0, 0, 0, 0), Ip(0, 0, 0, 255)},
    {Ip(127, 0, 0, 0), Ip(127, 255, 255, 255)},
    {Ip(224, 0, 0, 0), Ip(239, 255, 255, 255)},
    {Ip(240, 0, 0, 0), Ip(255, 255, 255, 255)},
};

constexpr Range kPrivateRanges[] = {
    {Ip(192, 168, 0, 0), Ip(192, 168, 255, 255)},
    {Ip(10, 0, 0, 0), Ip(10, 255, 255, 255)},
    {Ip(172, 16, 0, 0), Ip(172, 31, 255, 255)},
    {Ip(169, 254, 0, 0), Ip(169, 254, 255, 255)},
};
} // namespace

bool IsSpecialAddress(const sockaddr_in& endpoint)
{
    return InRanges(endpoint, kSpecialRanges, sizeof(kSpecialRanges) / sizeof(kSpecialRanges[0]));
}

bool IsPrivateAddress(const sockaddr_in& endpoint)
{
    return InRanges(endpoint, kPrivateRanges, sizeof(kPrivateRanges) / sizeof(kPrivateRanges[0]));
}

bool AddressLessOrEqual(const sockaddr_in& a, const sockaddr_in& b)
{
    if (HostAddress(a) != HostAddress(b))
        return HostAddress(a) < HostAddress(b);
    return HostPort(a) <= HostPort(b);
}

bool AddressGreaterOrEqual(const sockaddr_in& a, const sockaddr_in& b)
{
    if (HostAddress(a) != HostAddress(b))
        return HostAddress(a) > HostAddress(b);
    return HostPort(a) >= HostPort(b);
}

bool IsSameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return Ipv4Endpoint::FromSockaddr(a) == Ipv4Endpoint::FromSockaddr(b);
}

StunEndpoint ToStunEndpoint(const sockaddr_in& endpoint)
{
    return Ipv4Endpoint::FromSockaddr(endpoint);
}

sockaddr_in FromStunEndpoint(const StunEndpoint& endpoint)
{
    return endpoint.ToSockaddr();
}

std::string IceEndpointText(const sockaddr_in& endpoint)
{
    return ToStunEndpoint(endpoint).ToString();
}
