// Test support: a network namespace of the test's own, so that the tests' STUN servers,
// nodes and candidates live on addresses that reach nothing outside the process's world.
#pragma once

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "stun_test_support.h"

namespace stun_test
{
// The address of the namespace's one network interface (a veth end); 127.0.0.1 and
// 127.0.0.2 are its loopback addresses.
constexpr const char* kPrivateInterfaceAddress = "10.77.0.1";

using test_netns::RunQuietly;

// Moves the calling process into a new network namespace with loopback up and one veth
// pair, 10.77.0.1/24 on its first end. Call before any thread exists: threads made later
// inherit the namespace. False (with the reason) where the machine does not allow it.
inline bool EnterPrivateNetwork(std::string& why)
{
    if (unshare(CLONE_NEWNET) != 0)
    {
        why = std::string("cannot make a network namespace: ") + strerror(errno);
        return false;
    }
    const std::vector<std::vector<std::string>> steps = {
        {"/usr/sbin/ip", "link", "set", "lo", "up"},
        {"/usr/sbin/ip", "link", "add", "vt0", "type", "veth", "peer", "name", "vt1"},
        {"/usr/sbin/ip", "addr", "add", std::string(kPrivateInterfaceAddress) + "/24", "dev", "vt0"},
        {"/usr/sbin/ip", "link", "set", "vt0", "up"},
        {"/usr/sbin/ip", "link", "set", "vt1", "up"},
    };
    for (const std::vector<std::string>& step : steps)
    {
        if (!RunQuietly(step))
        {
            why = "setting up the private network failed at: " + step[1] + " " + step[2] + " " + step[3];
            return false;
        }
    }
    return true;
}
// Moves the calling process into a new network namespace whose only interface is loopback
// (up): a machine without any address besides 127.0.0.0/8. Call before any thread exists.
// False (with the reason) where the machine does not allow it.
inline bool EnterLoopbackOnlyNetwork(std::string& why)
{
    if (unshare(CLONE_NEWNET) != 0)
    {
        why = std::string("cannot make a network namespace: ") + strerror(errno);
        return false;
    }
    if (!RunQuietly({"/usr/sbin/ip", "link", "set", "lo", "up"}))
    {
        why = "setting up the loopback-only network failed at: link set lo up";
        return false;
    }
    return true;
}
} // namespace stun_test
