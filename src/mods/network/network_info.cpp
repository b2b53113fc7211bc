// NetworkInfo: the local socket address under its lock.
#include "mods/network/network_info.h"

#include "base/net_message/ipv4_address.h"

NetworkInfo* NetworkInfo::GetInstance()
{
    static NetworkInfo* instance = new NetworkInfo(); // never destroyed: readers may outlive the module
    return instance;
}

NetworkInfo::NetworkInfo()
{
    Clear();
}

void NetworkInfo::SetAddress(const sockaddr_in& address)
{
    SharedObjectLocker locker(this);
    address_ = address;
    address_.sin_family = AF_INET;
}

void NetworkInfo::Clear()
{
    SharedObjectLocker locker(this);
    address_ = ZeroIPv4Address();
}

sockaddr_in NetworkInfo::GetAddress()
{
    SharedObjectLocker locker(this);
    return address_;
}

uint16_t NetworkInfo::GetPort()
{
    SharedObjectLocker locker(this);
    return ntohs(address_.sin_port);
}
