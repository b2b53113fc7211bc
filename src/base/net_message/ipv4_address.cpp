// IPv4 socket address helpers.
#include "base/net_message/ipv4_address.h"

#include <arpa/inet.h>

#include <cstring>

sockaddr_in MakeIPv4Address(uint32_t hostOrderAddress, uint16_t port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostOrderAddress);
    address.sin_port = htons(port);
    return address;
}

bool IsSendableAddress(const sockaddr_in& address)
{
    return address.sin_family == AF_INET && address.sin_addr.s_addr != 0 && address.sin_port != 0;
}
