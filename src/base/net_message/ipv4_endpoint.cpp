// Ipv4Endpoint: conversions to and from socket addresses and the "a.b.c.d:port" text.
#include "base/net_message/ipv4_endpoint.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Ipv4Endpoint Ipv4Endpoint::FromSockaddr(const sockaddr_in& socketAddress)
{
    return Ipv4Endpoint(ntohl(socketAddress.sin_addr.s_addr), ntohs(socketAddress.sin_port));
}

sockaddr_in Ipv4Endpoint::ToSockaddr() const
{
    sockaddr_in socketAddress;
    std::memset(&socketAddress, 0, sizeof socketAddress);
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(address);
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

bool Ipv4Endpoint::Parse(const std::string& text, Ipv4Endpoint& endpoint)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    const std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    if (portText.size() > 5)
        return false;
    for (char c : portText)
    {
        if (c < '0' || c > '9')
            return false;
    }
    const unsigned long portNumber = std::strtoul(portText.c_str(), nullptr, 10);
    if (portNumber > 65535)
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    endpoint = Ipv4Endpoint(ntohl(parsed.s_addr), static_cast<uint16_t>(portNumber));
    return true;
}

std::string Ipv4Endpoint::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu, static_cast<unsigned>(port));
    return text;
}
