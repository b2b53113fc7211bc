// Guards the UDP socket: wake-ups counted one per signal and served before datagrams,
// a port in use failing to open, and datagrams over loopback arriving whole or dropped.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "mods/network/network_address.h"
#include "mods/network/posix_udp_socket.h"
#include "support/log_capture.h"

namespace
{

sockaddr_in Loopback(uint16_t port)
{
    return MakeAddress(INADDR_LOOPBACK, port);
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

} // namespace
