// StunNatTest: runs the RFC 3489 NAT classification on a UDP socket of its own.
#include "mods/ice/stun_nat_test.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/file/unique_fd.h"
#include "mods/ice/ice_address.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The own address toward the server: what the system picks as source for it.
uint32_t LocalAddressToward(const StunEndpoint& server)
{
    UniqueFd probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.IsValid())
        return 0;
    sockaddr_in to = FromStunEndpoint(server);
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    uint32_t result = 0;
    if (connect(probe.Get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
        getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&local), &length) == 0)
        result = ntohl(local.sin_addr.s_addr);
    return result;
}

class Prober
{
public:
    Prober(int socket, const std::atomic<bool>* cancel) : socket_(socket), cancel_(cancel) {}

    bool Cancelled() const { return cancel_ && cancel_->load(); }

    // Sends one binding request to destination with the given change flags, repeating it
    // after each wait; takes a Binding Response with the request's id from one of the
    // accepted sources. False when none arrives.
    bool Transact(const StunEndpoint& destination, bool changeIp, bool changePort,
                  const std::vector<StunEndpoint>& sources, const std::vector<int>& waitsMs,
                  StunMessage& answer)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, changeIp, changePort);
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
        sockaddr_in to = FromStunEndpoint(destination);
        for (int waitMs : waitsMs)
        {
            if (Cancelled())
                return false;
            sendto(socket_, buffer, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            if (Await(
                    waitMs,
                    [&](const StunMessage& message, const StunEndpoint& from)
                    {
                        if (message.type != kStunBindingResponse ||
                            message.transactionId != request.transactionId)
                            return false;
                        for (const StunEndpoint& source : sources)
                        {
                            if (source == from)
                                return true;
                        }
                        return false;
                    },
                    answer))
                return true;
        }
        return false;
    }

    // Sends a binding request to the own mapped endpoint and waits for it to come back.
    bool Hairpin(const StunEndpoint& mapped, int waitMs)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, false, false);
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
        sockaddr_in to = FromStunEndpoint(mapped);
        sendto(socket_, buffer, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        StunMessage echoed;
        return Await(
            waitMs,
            [&](const StunMessage& message, const StunEndpoint&)
            { return message.type == kStunBindingRequest && message.transactionId == request.transactionId; },
            echoed);
    }

private:
    template <typename Match> bool Await(int waitMs, Match match, StunMessage& result)
    {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;)
        {
            if (Cancelled())
                return false;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd pfd{socket_, POLLIN, 0};
            // Short slices keep the test responsive to cancellation.
            int ready = poll(&pfd, 1, static_cast<int>(left < 50 ? left : 50));
            if (ready <= 0)
                continue;
            uint8_t datagram[65536];
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            ssize_t got = recvfrom(socket_, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
            if (got <= 0)
                continue;
            StunMessage message;
            if (!StunParseMessage(datagram, static_cast<size_t>(got), message))
                continue;
            if (match(message, ToStunEndpoint(from)))
            {
                result = message;
                return true;
            }
        }
    }

    int socket_;
    const std::atomic<bool>* cancel_;
};
} // namespace

StunNatTestResult StunNatTest::Run(const StunEndpoint& server, uint16_t localPort,
                                   const std::atomic<bool>* cancel) const
{
    StunNatTestResult result;
    if (server.address == 0 || server.port == 0)
    {
        result.natType = StunNatType::Failure;
        return result;
    }
    // Closed on every way out.
    const UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.IsValid())
    {
        result.natType = StunNatType::Failure;
        return result;
    }
    sockaddr_in bindAddress = Ipv4Endpoint(INADDR_ANY, localPort).ToSockaddr();
    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&bindAddress), sizeof(bindAddress)) != 0 ||
        getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0)
    {
        result.natType = StunNatType::Failure;
        return result;
    }
    StunEndpoint local;
    local.port = ntohs(bound.sin_port);
    local.address = LocalAddressToward(server);

    Prober prober(fd.Get(), cancel);
    StunMessage answer;
    // Test I: plain request to the server.
    if (!prober.Transact(server, false, false, {server}, retransmitWaitsMs, answer))
    {
        result.natType = prober.Cancelled() ? StunNatType::Error : StunNatType::Blocked;
        return result;
    }
    StunEndpoint mapped1;
    if (!answer.GetMappedEndpoint(mapped1))
    {
        return result; // an answer without a mapped endpoint gives no result
    }
    StunEndpoint changed;
    bool hasChanged = answer.GetChangedEndpoint(changed);
    result.portPreserved = mapped1.port == local.port;
    result.hairpin = prober.Hairpin(mapped1, hairpinWaitMs);

    // An answer to a change request counts only when it really comes from the other
    // address (Test II) or the other port (Test III); a server that ignores the request
    // must not make the path look open.
    std::vector<StunEndpoint> otherAddress;
    std::vector<StunEndpoint> otherPort;
    if (hasChanged)
    {
        otherAddress = {changed, StunEndpoint{changed.address, server.port}};
        otherPort = {StunEndpoint{server.address, changed.port}};
    }

    // Test II: ask for the answer from the other address and port.
    bool test2 = hasChanged && prober.Transact(server, true, true, otherAddress, retransmitWaitsMs, answer);
    if (prober.Cancelled())
    {
        result.natType = StunNatType::Error;
        return result;
    }
    if (mapped1 == local)
    {
        result.natType = test2 ? StunNatType::Open : StunNatType::Firewall;
        return result;
    }
    if (test2)
    {
        result.natType = StunNatType::FullCone;
        return result;
    }
    if (!hasChanged)
    {
        return result; // without a changed address the mapping cannot be compared
    }
    // Test I once more, to the other address: does the mapping depend on the destination?
    // It goes to the other address at the server's own port: a NAT that keeps a trace of
    // Test II's unsolicited answer (from the other address and port) would otherwise have
    // to give this flow another port, and the answer to the port-change test must not find
    // a hole opened toward its source.
    StunEndpoint otherHost{changed.address, server.port};
    if (!prober.Transact(otherHost, false, false, {otherHost}, retransmitWaitsMs, answer) &&
        !prober.Transact(changed, false, false, {changed}, retransmitWaitsMs, answer))
    {
        return result;
    }
    StunEndpoint mapped2;
    if (!answer.GetMappedEndpoint(mapped2))
    {
        return result;
    }
    if (mapped2 != mapped1)
    {
        result.natType = StunNatType::Symmetric;
        return result;
    }
    // Test III: ask for the answer from the other port only.
    bool test3 = prober.Transact(server, false, true, otherPort, retransmitWaitsMs, answer);
    if (prober.Cancelled())
    {
        result.natType = StunNatType::Error;
    }
    else
    {
        result.natType = test3 ? StunNatType::Restricted : StunNatType::PortRestricted;
    }
    return result;
}
