// ExpectedPeers: the addresses of peers whose connectivity is being checked, for the network thread.
#pragma once

#include <netinet/in.h>

#include <vector>

#include "base/thread/thread_annotations.h"

// The module that checks peers (ICE, above the network) publishes the candidate addresses
// of every peer it is checking; the network module asks whether a datagram's sender is one
// of them (or a group member) before it lets a stranger's traffic take that sender's room.
// Safe from any thread.
class ExpectedPeers
{
public:
    // The process-wide set.
    static ExpectedPeers& Get();

    // Replaces the whole set.
    void Set(std::vector<sockaddr_in> addresses);
    void Clear() { Set({}); }
    // Whether the address (port and IPv4 address) is in the set.
    bool Contains(const sockaddr_in& address) const;
    size_t Size() const;

    // Whether the address is in the set or is the address of a member of the own group.
    static bool IsExpected(const sockaddr_in& address);

private:
    mutable Mutex lock_;
    std::vector<sockaddr_in> addresses_ GUARDED_BY(lock_);
};
