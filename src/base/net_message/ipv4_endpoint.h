// Ipv4Endpoint: an IPv4 address and a UDP port as one value, with the socket-address form.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// Address and port in host byte order (127.0.0.1 is 0x7F000001). The value of nothing
// known yet is 0.0.0.0:0. Two endpoints are equal when address and port are.
struct Ipv4Endpoint
{
    uint32_t address = 0;
    uint16_t port = 0;

    constexpr Ipv4Endpoint() = default;
    constexpr Ipv4Endpoint(uint32_t hostOrderAddress, uint16_t hostOrderPort)
        : address(hostOrderAddress), port(hostOrderPort)
    {
    }

    // The address and port of a socket address (its family is not looked at).
    static Ipv4Endpoint FromSockaddr(const sockaddr_in& socketAddress);
    // A socket address of family AF_INET, every other byte zero.
    sockaddr_in ToSockaddr() const;

    // Parses "a.b.c.d:port" (dotted IPv4 only, port 0..65535); false on anything else.
    static bool Parse(const std::string& text, Ipv4Endpoint& endpoint);
    // "a.b.c.d:port".
    std::string ToString() const;

    // Neither the any-address nor port 0: a datagram can go there.
    bool IsSendable() const { return address != 0 && port != 0; }

    bool operator==(const Ipv4Endpoint& other) const
    {
        return address == other.address && port == other.port;
    }
    bool operator!=(const Ipv4Endpoint& other) const { return !(*this == other); }
};
