// Host addresses and ports: name resolution and random ports.
#include "base/net_message/host_address.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "base/net_message/ipv4_endpoint.h"
#include "base/net_message/string_copy.h"
#include "base/random/random.h"

namespace
{
constexpr size_t kHostNameBufferBytes = 256;
constexpr uint32_t kLowestRandomPort = 5000;
} // namespace

int ResolveHostAddress(sockaddr_in& address, const std::string& hostName, uint16_t port)
{
    char name[kHostNameBufferBytes];
    if (ToCharBuffer(hostName, name, sizeof name) == 0 && !hostName.empty())
        return -1;
    if (name[0] == '\0')
        return -1;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return -1;
    sockaddr_in result;
    std::memcpy(&result, found->ai_addr, sizeof result);
    freeaddrinfo(found);
    address = Ipv4Endpoint(Ipv4Endpoint::FromSockaddr(result).address, port).ToSockaddr();
    return 0;
}

void InitHostAddress(sockaddr_in& address, const std::string& hostName, uint16_t port)
{
    if (!hostName.empty())
        ResolveHostAddress(address, hostName, port);
}

// Four draws of 0..32767; the first two are discarded, the third and fourth form a
// 30-bit number of which the low 16 bits are the port.
uint16_t GetRandomPort()
{
    RandomRand15();
    RandomRand15();
    const uint32_t high = static_cast<uint32_t>(RandomRand15());
    const uint32_t low = static_cast<uint32_t>(RandomRand15());
    uint32_t port = ((high << 15) | low) & 0xFFFFu;
    if (port < kLowestRandomPort)
        port += kLowestRandomPort;
    return static_cast<uint16_t>(port);
}
