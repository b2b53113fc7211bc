// Guards the UDP socket: wake-ups counted one per signal and served before datagrams,
// a port in use failing to open, buffers sized for bursts, and datagrams over loopback
// arriving whole or dropped.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "mods/network/network_address.h"
#include "mods/network/posix_udp_socket.h"
#include "support/log_capture.h"

namespace
{

sockaddr_in Loopback(uint16_t port)
{
    return MakeIPv4Address(INADDR_LOOPBACK, port);
}

// Opens a socket on an ephemeral loopback port and returns its address.
sockaddr_in OpenOnFreePort(PosixUDPSocket& socket)
{
    EXPECT_EQ(socket.Open(Loopback(0)), UDPSocket::kOpened);
    sockaddr_in bound{};
    EXPECT_TRUE(socket.GetLocalAddress(bound));
    EXPECT_NE(bound.sin_port, 0);
    return bound;
}

TEST(PosixUDPSocketTest, EverySignalGivesOneWakeUp)
{
    PosixUDPSocket socket;
    socket.Signal();
    socket.Signal();
    socket.Signal();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(socket.WaitForSignals(), UDPSocket::kWokenUp) << i;

    // No wake-up left: a signal from another thread ends the next wait.
    std::atomic<bool> waited{false};
    std::thread signaller(
        [&]
        {
            while (!waited)
                std::this_thread::yield();
            socket.Signal();
        });
    waited = true;
    EXPECT_EQ(socket.WaitForSignals(), UDPSocket::kWokenUp);
    signaller.join();
}

TEST(PosixUDPSocketTest, WakeUpIsReportedBeforeAPendingDatagram)
{
    PosixUDPSocket receiver;
    PosixUDPSocket sender;
    const sockaddr_in to = OpenOnFreePort(receiver);
    OpenOnFreePort(sender);
    ASSERT_TRUE(sender.SendTo(to, "x", 1));
    // Loopback delivers at once: the receiver reports the datagram ...
    EXPECT_EQ(receiver.WaitForSignals(), UDPSocket::kReadable);
    // ... but a wake-up raised now comes first, and the datagram is still there after it.
    receiver.Signal();
    EXPECT_EQ(receiver.WaitForSignals(), UDPSocket::kWokenUp);
    EXPECT_EQ(receiver.WaitForSignals(), UDPSocket::kReadable);
    char buffer[16];
    size_t size = sizeof buffer;
    sockaddr_in from{};
    ASSERT_TRUE(receiver.ReceiveFrom(from, buffer, size));
    EXPECT_EQ(size, 1u);
    sockaddr_in senderAddress{};
    ASSERT_TRUE(sender.GetLocalAddress(senderAddress));
    EXPECT_TRUE(IsSameAddress(from, senderAddress));
}

TEST(PosixUDPSocketTest, PortInUseFailsToBindAndLeavesTheSocketClosed)
{
    PosixUDPSocket first;
    const sockaddr_in taken = OpenOnFreePort(first);
    PosixUDPSocket second;
    EXPECT_EQ(second.Open(taken), UDPSocket::kBindFailed);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.SendTo(taken, "x", 1));
    sockaddr_in unused{};
    EXPECT_FALSE(second.GetLocalAddress(unused));

    // Once the port is free again it opens.
    first.Close();
    EXPECT_EQ(second.Open(taken), UDPSocket::kOpened);
    EXPECT_TRUE(second.IsOpen());
}

// The buffers the socket gets: the whole request where the process may pass the system's
// limit, else the limit (net.core.rmem_max / wmem_max), far beyond the default either way
// when the limit allows.
TEST(PosixUDPSocketTest, BuffersAreSizedForBurstsUpToWhatTheSystemAllows)
{
    const auto limit = [](const char* path)
    {
        std::ifstream file(path);
        long bytes = 0;
        file >> bytes;
        return bytes;
    };
    // Whether this process may pass the limit: try it on a scratch socket.
    const int scratch = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(scratch, 0);
    int size = PosixUDPSocket::kBufferBytes;
    const bool forced = ::setsockopt(scratch, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0;
    ::close(scratch);
    const auto expected = [&](const char* path)
    {
        const long allowed = forced ? PosixUDPSocket::kBufferBytes : limit(path);
        return allowed < PosixUDPSocket::kBufferBytes ? allowed : long{PosixUDPSocket::kBufferBytes};
    };

    PosixUDPSocket socket;
    EXPECT_EQ(socket.ReceiveBufferBytes(), 0); // closed
    OpenOnFreePort(socket);
    // The system reports twice the usable size.
    EXPECT_GE(socket.ReceiveBufferBytes() / 2, expected("/proc/sys/net/core/rmem_max"));
    EXPECT_GE(socket.SendBufferBytes() / 2, expected("/proc/sys/net/core/wmem_max"));
}

TEST(PosixUDPSocketTest, CloseIsIdempotent)
{
    PosixUDPSocket socket;
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    OpenOnFreePort(socket);
    socket.Close();
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    char buffer[4];
    size_t size = sizeof buffer;
    sockaddr_in from{};
    EXPECT_FALSE(socket.ReceiveFrom(from, buffer, size));
}

TEST(PosixUDPSocketTest, LargeDatagramArrivesWholeAndAnOversizedOneIsDropped)
{
    PosixUDPSocket receiver;
    PosixUDPSocket sender;
    const sockaddr_in to = OpenOnFreePort(receiver);
    OpenOnFreePort(sender);

    std::vector<unsigned char> data(60000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(sender.SendTo(to, data.data(), data.size()));
    ASSERT_EQ(receiver.WaitForSignals(), UDPSocket::kReadable);
    std::vector<unsigned char> buffer(65532);
    size_t size = buffer.size();
    sockaddr_in from{};
    ASSERT_TRUE(receiver.ReceiveFrom(from, buffer.data(), size));
    ASSERT_EQ(size, data.size());
    EXPECT_EQ(0, std::memcmp(buffer.data(), data.data(), size));

    // Into a smaller buffer the same datagram is refused rather than cut.
    ASSERT_TRUE(sender.SendTo(to, data.data(), data.size()));
    ASSERT_EQ(receiver.WaitForSignals(), UDPSocket::kReadable);
    LogCapture log;
    size = 1000;
    EXPECT_FALSE(receiver.ReceiveFrom(from, buffer.data(), size));
    EXPECT_TRUE(log.Contains("longer than"));
}

// Datagrams sent in one batch, each a head and a body, arrive in order and whole; a batch
// read takes every waiting one, marks one too long for its slot as unusable, and reads
// nothing from an empty socket. More datagrams than one system call takes go out as well.
TEST(PosixUDPSocketTest, BatchesSendHeadAndBodyAsOneDatagramAndReadManyAtOnce)
{
    PosixUDPSocket receiver;
    PosixUDPSocket sender;
    const sockaddr_in to = OpenOnFreePort(receiver);
    const sockaddr_in from = OpenOnFreePort(sender);

    const int count = PosixUDPSocket::kBatchCount + 6;
    std::vector<std::vector<uint8_t>> bodies;
    const uint8_t head[3] = {'H', 'D', ':'};
    std::vector<UDPSocket::OutgoingDatagram> out;
    for (int i = 0; i < count; ++i)
        bodies.push_back(std::vector<uint8_t>(static_cast<size_t>(10 + i), static_cast<uint8_t>(i)));
    bodies.back().assign(3000, 0xEE); // too long for the receiving slots
    for (const auto& body : bodies)
        out.push_back({&to, head, sizeof head, body.data(), body.size()});
    EXPECT_EQ(sender.SendBatch(out.data(), count), count);

    std::vector<std::vector<uint8_t>> storage(count, std::vector<uint8_t>(2048));
    std::vector<UDPSocket::ReceiveSlot> slots;
    for (auto& place : storage)
        slots.push_back({place.data(), place.size(), {}, 0, false});
    LogCapture log;
    int got = 0;
    ASSERT_EQ(receiver.WaitForSignals(), UDPSocket::kReadable);
    while (got < count)
    {
        const int n = receiver.ReceiveBatch(slots.data() + got, count - got);
        ASSERT_GT(n, 0) << got;
        got += n;
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        ASSERT_TRUE(slots[i].ok) << i;
        ASSERT_EQ(slots[i].length, sizeof head + bodies[i].size()) << i;
        EXPECT_EQ(0, std::memcmp(slots[i].data, head, sizeof head));
        EXPECT_EQ(0, std::memcmp(slots[i].data + sizeof head, bodies[i].data(), bodies[i].size())) << i;
        EXPECT_TRUE(IsSameAddress(slots[i].from, from));
    }
    EXPECT_FALSE(slots[count - 1].ok);
    EXPECT_TRUE(log.Contains("longer than"));
    EXPECT_EQ(receiver.ReceiveBatch(slots.data(), 1), 0);
}

} // namespace
