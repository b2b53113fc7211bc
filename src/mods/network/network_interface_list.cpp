// NetworkInterfaceList: the interface table from getifaddrs().
#include "mods/network/network_interface_list.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "base/debug/debug.h"
#include "base/net_message/ipv4_address.h"

namespace
{

// Builds the table in two passes over one getifaddrs() list: the first maps interface names to
// their AF_PACKET entries, the second makes a row for each IPv4 entry and finds its hardware
// address by name. The map points into the system's list, so the list is freed after the second
// pass.
constexpr size_t kMaxNameChars = 256;
constexpr size_t kMaxDescriptionChars = 128;

// A null or non-IPv4 source, such as an absent netmask, gives the zero address.
sockaddr_in PortlessCopy(const sockaddr* source)
{
    if (!source || source->sa_family != AF_INET)
        return ZeroIPv4Address();
    return Ipv4Endpoint(Ipv4Endpoint::FromSockaddr(*reinterpret_cast<const sockaddr_in*>(source)).address, 0)
        .ToSockaddr();
}

} // namespace

bool NetworkInterfaceList::Refresh()
{
    interfaces.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        DEBUG_ERROR("getifaddrs failed %d", errno);
        return false;
    }
    // Hardware addresses come from the AF_PACKET entries of the same interface.
    std::map<std::string, const sockaddr_ll*> hardware;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET)
            hardware[entry->ifa_name] = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    }
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        // getifaddrs() may list an entry with a null address, so the pointer is tested before the
        // family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        NetworkInterface item;
        item.name = std::string(entry->ifa_name).substr(0, kMaxNameChars);
        item.description = item.name.substr(0, kMaxDescriptionChars);
        item.address = PortlessCopy(entry->ifa_addr);
        item.netmask = PortlessCopy(entry->ifa_netmask);
        std::memset(item.hardwareAddress, 0, sizeof item.hardwareAddress);
        auto found = hardware.find(entry->ifa_name);
        // A hardware address shorter than six bytes is not copied and the zeros stay.
        if (found != hardware.end() && found->second->sll_halen >= 6)
            std::memcpy(item.hardwareAddress, found->second->sll_addr, 6);
        item.loopback =
            (entry->ifa_flags & IFF_LOOPBACK) != 0 || (ntohl(item.address.sin_addr.s_addr) >> 24) == 127;
        interfaces.push_back(item);
    }
    freeifaddrs(list);
    return true;
}
