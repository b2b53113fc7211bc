// IPv4 socket address helpers: building one and telling whether a datagram can go there.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/net_message/ipv4_endpoint.h"

// An IPv4 socket address (family 2) from a host-order address and a port.
inline sockaddr_in MakeIPv4Address(uint32_t hostOrderAddress, uint16_t port)
{
    return Ipv4Endpoint(hostOrderAddress, port).ToSockaddr();
}
// 0.0.0.0 port 0, family 2: the address of nothing known yet (never sendable).
inline sockaddr_in ZeroIPv4Address()
{
    return Ipv4Endpoint().ToSockaddr();
}

// True for an address that a datagram can be sent to: IPv4, not the any-address, not port 0.
inline bool IsSendableAddress(const sockaddr_in& address)
{
    return address.sin_family == AF_INET && Ipv4Endpoint::FromSockaddr(address).IsSendable();
}
