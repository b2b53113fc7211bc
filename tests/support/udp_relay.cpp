// UdpRelay: forwards datagrams between a client and a target port on 127.0.0.1, changing some on the way.
#include "support/udp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/net_message/ipv4_address.h"

namespace
{
sockaddr_in Loopback(uint16_t port)
{
    return MakeIPv4Address(INADDR_LOOPBACK, port);
}

// A UDP socket bound to 127.0.0.1 on a port the system picks; -1 on failure.
int BoundSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        return -1;
    }
    // Room for bursts of fragments while the relay thread is not scheduled.
    const int bufferBytes = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    port = ntohs(address.sin_port);
    return fd;
}
} // namespace

UdpRelay::UdpRelay(uint16_t targetPort, Change change) : targetPort_(targetPort), change_(std::move(change))
{
}

UdpRelay::~UdpRelay()
{
    Stop();
}

std::string UdpRelay::Address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

bool UdpRelay::Start()
{
    uint16_t backPort = 0;
    front_ = BoundSocket(port_);
    back_ = BoundSocket(backPort);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (front_ < 0 || back_ < 0 || wake_ < 0)
    {
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void UdpRelay::Stop()
{
    if (thread_.joinable())
    {
        const uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
            return; // the thread would not end: better leak it than hang
        thread_.join();
    }
    for (int* fd : {&front_, &back_, &wake_})
    {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void UdpRelay::Run()
{
    const sockaddr_in target = Loopback(targetPort_);
    sockaddr_in client;
    bool haveClient = false;
    std::vector<uint8_t> datagram;
    for (;;)
    {
        pollfd polls[3] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(polls, 3, -1) < 0)
            continue;
        if (polls[2].revents != 0)
            return;
        for (int side = 0; side < 2; ++side)
        {
            if ((polls[side].revents & POLLIN) == 0)
                continue;
            const bool towardsTarget = side == 0;
            datagram.resize(65536);
            sockaddr_in from;
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(polls[side].fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0)
                continue;
            datagram.resize(static_cast<size_t>(got));
            if (towardsTarget)
            {
                client = from;
                haveClient = true;
            }
            else if (!haveClient)
            {
                continue;
            }
            if (change_ && change_(datagram, towardsTarget))
                ++changed_;
            const sockaddr_in& to = towardsTarget ? target : client;
            const int out = towardsTarget ? back_ : front_;
            if (::sendto(out, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) == static_cast<ssize_t>(datagram.size()))
                ++forwarded_;
        }
    }
}
