// IPv4 socket address helpers.
#include "mods/network/network_address.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool IsSameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

std::string AddressToString(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        std::strcpy(text, "?");
    char result[INET_ADDRSTRLEN + 8];
    std::snprintf(result, sizeof result, "%s:%u", text, static_cast<unsigned>(ntohs(address.sin_port)));
    return result;
}

bool ParseAddress(const std::string& text, sockaddr_in& address)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    const std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    if (port.size() > 5)
        return false;
    for (char c : port)
    {
        if (c < '0' || c > '9')
            return false;
    }
    const unsigned long portNumber = std::strtoul(port.c_str(), nullptr, 10);
    if (portNumber > 65535)
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(portNumber));
    address.sin_addr = parsed;
    return true;
}
