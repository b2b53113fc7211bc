// IPv4 socket address helpers.
#include "mods/network/network_address.h"

#include "base/net_message/ipv4_endpoint.h"

// Each helper goes through Ipv4Endpoint, which holds just address and port, so the three agree on
// what makes an address.
bool IsSameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return Ipv4Endpoint::FromSockaddr(a) == Ipv4Endpoint::FromSockaddr(b);
}

std::string AddressToString(const sockaddr_in& address)
{
    return Ipv4Endpoint::FromSockaddr(address).ToString();
}

bool ParseAddress(const std::string& text, sockaddr_in& address)
{
    Ipv4Endpoint endpoint;
    if (!Ipv4Endpoint::Parse(text, endpoint))
        return false;
    // Written on success only; text that does not parse leaves the caller's value alone.
    address = endpoint.ToSockaddr();
    return true;
}
