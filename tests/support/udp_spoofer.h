// UdpSpoofer: sends UDP datagrams on 127.0.0.1 with any source port, as a hostile peer that
// forges a member's address would (a raw socket: root, in the test's own network namespace).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Header-only.
//   UdpSpoofer spoofer;
//   ASSERT_TRUE(spoofer.IsOpen());
//   spoofer.SendFrom(memberPort, node.Port(), bytes);   // arrives as if from 127.0.0.1:memberPort
class UdpSpoofer
{
public:
    UdpSpoofer() { fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW); }
    ~UdpSpoofer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UdpSpoofer(const UdpSpoofer&) = delete;
    UdpSpoofer& operator=(const UdpSpoofer&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // One datagram from 127.0.0.1:fromPort to 127.0.0.1:toPort (UDP checksum 0: none).
    bool SendFrom(uint16_t fromPort, uint16_t toPort, const std::vector<uint8_t>& payload) const
    {
        std::vector<uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + payload.size());
        iphdr ip{};
        ip.version = 4;
        ip.ihl = 5;
        ip.ttl = 64;
        ip.protocol = IPPROTO_UDP;
        ip.tot_len = htons(static_cast<uint16_t>(packet.size()));
        ip.saddr = htonl(INADDR_LOOPBACK);
        ip.daddr = htonl(INADDR_LOOPBACK);
        udphdr udp{};
        udp.source = htons(fromPort);
        udp.dest = htons(toPort);
        udp.len = htons(static_cast<uint16_t>(sizeof(udphdr) + payload.size()));
        std::memcpy(packet.data(), &ip, sizeof ip);
        std::memcpy(packet.data() + sizeof ip, &udp, sizeof udp);
        if (!payload.empty())
            std::memcpy(packet.data() + sizeof ip + sizeof udp, payload.data(), payload.size());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(packet.size());
    }

private:
    int fd_ = -1;
};
