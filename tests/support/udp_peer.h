// UdpPeer: a plain UDP socket on 127.0.0.1 for tests that send or expect raw datagrams.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/net_message/ipv4_address.h"

// Header-only; binds an ephemeral loopback port at construction.
//   UdpPeer peer;
//   peer.SendTo(node.Port(), bytes);
//   std::vector<uint8_t> got;
//   ASSERT_TRUE(peer.Receive(got, 2000));
class UdpPeer
{
public:
    UdpPeer()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        {
            socklen_t length = sizeof address;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        }
    }
    ~UdpPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    static sockaddr_in Loopback(uint16_t port) { return MakeIPv4Address(INADDR_LOOPBACK, port); }

    bool SendTo(uint16_t toPort, const std::vector<uint8_t>& data) const
    {
        const sockaddr_in to = Loopback(toPort);
        return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(data.size());
    }

    // One datagram within timeoutMs; false when none came.
    bool Receive(std::vector<uint8_t>& data, int timeoutMs, uint16_t* fromPort = nullptr) const
    {
        pollfd p = {fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        data.resize(65536);
        sockaddr_in from;
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return false;
        data.resize(static_cast<size_t>(n));
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
        return true;
    }

    uint16_t Port() const { return port_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};
