// Guards the UDP socket under a burst larger than its send buffer: when the buffer is full the
// socket waits for room and sends the rest, so no datagram of the burst is lost below the group
// layer. The interface drains at a limited rate (a token-bucket queue in a network namespace
// made by the test), so the buffer really fills.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../ice/private_network.h"
#include "mods/network/network_address.h"
#include "mods/network/posix_udp_socket.h"
#include "support/namespace_test.h"
#include "support/wait_until.h"

namespace
{

constexpr uint32_t kOwnAddress = 0x0A4D0001;  // 10.77.0.1, the namespace's interface
constexpr uint32_t kPeerAddress = 0x0A4D0009; // a neighbour known by its link address only
constexpr size_t kDatagramBytes = 1400;

// Packets the interface's queue has sent so far.
uint64_t PacketsSent()
{
    FILE* pipe = popen("/usr/sbin/tc -s qdisc show dev vt0 2>/dev/null", "r");
    if (pipe == nullptr)
        return 0;
    std::string text;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        text += chunk;
    pclose(pipe);
    unsigned long long bytes = 0;
    unsigned long long packets = 0;
    const size_t at = text.find("Sent ");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "Sent %llu bytes %llu pkt", &bytes, &packets) != 2)
        return 0;
    return packets;
}

} // namespace

using PosixUDPSocketBurst = test_netns::NamespaceTest;

TEST_F(PosixUDPSocketBurst, ABurstOfTwiceTheSendBufferLeavesWhole)
{
    // 200 Mbit/s: the buffer fills at once and drains in about half a second.
    ASSERT_TRUE(stun_test::RunQuietly({"/usr/sbin/tc", "qdisc", "add", "dev", "vt0", "root", "tbf", "rate",
                                       "200mbit", "burst", "64kb", "limit", "256mb"}));
    ASSERT_TRUE(stun_test::RunQuietly(
        {"/usr/sbin/ip", "neigh", "add", "10.77.0.9", "lladdr", "02:00:00:00:00:09", "dev", "vt0"}));
    PosixUDPSocket socket;
    ASSERT_EQ(socket.Open(MakeIPv4Address(kOwnAddress, 0)), UDPSocket::kOpened);
    const size_t bufferBytes = static_cast<size_t>(socket.SendBufferBytes());
    ASSERT_GT(bufferBytes, 0u);
    const int count = static_cast<int>(2 * bufferBytes / kDatagramBytes) + 1;

    const std::vector<uint8_t> bytes(kDatagramBytes, 0x5A);
    const sockaddr_in to = MakeIPv4Address(kPeerAddress, 9999);
    const UDPSocket::OutgoingDatagram datagram = {&to, bytes.data(), 8, bytes.data() + 8, kDatagramBytes - 8};
    const std::vector<UDPSocket::OutgoingDatagram> burst(static_cast<size_t>(count), datagram);
    const uint64_t before = PacketsSent();
    EXPECT_EQ(socket.SendBatch(burst.data(), count), count);
    EXPECT_TRUE(WaitUntil([&] { return PacketsSent() - before >= static_cast<uint64_t>(count); }, 20000))
        << PacketsSent() - before << " of " << count << " datagrams left";
}

int main(int argc, char** argv)
{
    return test_netns::RunTestsInOwnNamespace(argc, argv, stun_test::EnterPrivateNetwork);
}
