// NetworkInfo: the process-wide record of the local UDP socket address.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/queue/shared_object.h"

// Family AF_INET, port 0 and address 0 while no socket is bound. Written by the network
// thread under the lock (held across close and open, so readers never see a half-made
// change); read by anyone.
class NetworkInfo : public SharedObject
{
public:
    // The instance, created on first use; it lives as long as the process.
    static NetworkInfo* GetInstance();

    // Take the lock (SharedObjectLocker) to make several calls one change; each call takes it too.
    void SetAddress(const sockaddr_in& address);
    void Clear();

    // Taken under the lock.
    sockaddr_in GetAddress();
    uint16_t GetPort(); // host byte order

private:
    NetworkInfo();
    sockaddr_in address_ GUARDED_BY(this);
};
