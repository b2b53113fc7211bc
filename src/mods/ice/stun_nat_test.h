// StunNatTest: the NAT-type test of RFC 3489 section 10.1 against one STUN server.
#pragma once

#include "mods/ice/stun_message.h"

#include <atomic>
#include <cstdint>
#include <vector>

// NAT types as the test reports them.
namespace StunNatType
{
constexpr int32_t Error = 0;          // the test reached no result
constexpr int32_t Failure = 1;        // no socket of its own, or no server to ask
constexpr int32_t Open = 2;           // open internet
constexpr int32_t Blocked = 3;        // no answer to the first test
constexpr int32_t FullCone = 4;       // endpoint-independent filtering
constexpr int32_t Restricted = 5;     // address-dependent filtering
constexpr int32_t PortRestricted = 6; // address- and port-dependent filtering
constexpr int32_t Symmetric = 7;      // address-dependent mapping
constexpr int32_t Firewall = 8;       // public address, unsolicited datagrams filtered
} // namespace StunNatType

struct StunNatTestResult
{
    int32_t natType = StunNatType::Error;
    bool portPreserved = false; // the mapped port equals the own socket's port
    bool hairpin = false;       // a datagram to the own mapped endpoint came back to the socket
};

class StunNatTest
{
public:
    // Waits between the transmissions of one request, in milliseconds; the last entry is
    // the wait for an answer after the last transmission.
    std::vector<int> retransmitWaitsMs = {100, 200, 400, 800, 800};
    // How long the hairpin probe waits for its own datagram.
    int hairpinWaitMs = 300;

    // Runs the test against server from a socket of its own on localPort (0: a port the
    // system picks). Blocks until the test ends, or returns Error soon after cancel is set.
    StunNatTestResult Run(const StunEndpoint& server, uint16_t localPort = 0,
                          const std::atomic<bool>* cancel = nullptr) const;
};
