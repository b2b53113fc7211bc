// UdpRelay: a datagram relay on 127.0.0.1 between one client and one target port, which may change
// datagrams on the way (a damaged link between two nodes).
//
//   UdpRelay relay(b.Port(), [](std::vector<uint8_t>& datagram, bool towardsTarget) { ...; return changed;
//   }); ASSERT_TRUE(relay.Start()); a.Send("invite " + relay.Address());   // a reaches b only through the
//   relay, and b sees a at it
//
// Datagrams that reach the relay's own port are sent on to the target from a second socket;
// what the target sends to that second socket goes back to the last client that sent to the
// relay's port. Each endpoint therefore sees the other at one of the relay's ports. The
// change function runs on the relay's thread for every datagram before it is sent on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class UdpRelay
{
public:
    // Answers true when it changed the datagram.
    using Change = std::function<bool(std::vector<uint8_t>& datagram, bool towardsTarget)>;

    explicit UdpRelay(uint16_t targetPort, Change change = {});
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // Binds both sockets on 127.0.0.1 (ports chosen by the system) and starts forwarding.
    bool Start();
    void Stop();

    // The port clients send to, and "127.0.0.1:<port>".
    uint16_t Port() const { return port_; }
    std::string Address() const;

    size_t Forwarded() const { return forwarded_.load(); }
    size_t Changed() const { return changed_.load(); }

private:
    void Run();

    uint16_t targetPort_;
    Change change_;
    int front_ = -1; // the clients' side
    int back_ = -1;  // the target's side
    int wake_ = -1;  // eventfd that ends the thread
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<size_t> forwarded_{0};
    std::atomic<size_t> changed_{0};
};
