// The events of the network module: socket requests and reports, and the merge timer tick.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "base/event/event.h"
#include "base/net_message/ipv4_endpoint.h"

// Every 5 s the network module drops unfinished reassembly buffers; handed straight to
// the module, not broadcast. No payload.
class MergeTimerEvent : public Event
{
public:
    MergeTimerEvent() : Event(EventId::MergeTimer) {}
};

// Asks the network module to (re)open its socket on this address (family AF_INET, port in
// network byte order, normally the any-address). The module closes first, then opens.
class OpenNetworkSocketEvent : public Event
{
public:
    explicit OpenNetworkSocketEvent(const sockaddr_in& address)
        : Event(EventId::OpenNetworkSocket), address(address)
    {
    }
    // The any-address with port (host byte order).
    static OpenNetworkSocketEvent* ForPort(uint16_t port)
    {
        return new OpenNetworkSocketEvent(Ipv4Endpoint(INADDR_ANY, port).ToSockaddr());
    }
    const sockaddr_in address;
};

// Asks the network module to close its socket. No payload.
class CloseNetworkSocketEvent : public Event
{
public:
    CloseNetworkSocketEvent() : Event(EventId::CloseNetworkSocket) {}
};

// The outcome of an open request: 0 opened, 1 creating the socket failed, 2 binding the
// address failed (the port is in use, or the address is not the host's).
class NetworkSocketResultEvent : public Event
{
public:
    static constexpr int32_t kOpened = 0;
    static constexpr int32_t kCreateFailed = 1;
    static constexpr int32_t kBindFailed = 2;

    explicit NetworkSocketResultEvent(int32_t result) : Event(EventId::NetworkSocketResult), result(result) {}
    const int32_t result;
};

// The local socket address after an open or close request; port 0 while no socket is bound.
class NetworkSocketChangedEvent : public Event
{
public:
    explicit NetworkSocketChangedEvent(const sockaddr_in& address)
        : Event(EventId::NetworkSocketChanged), address(address)
    {
    }
    uint16_t GetPort() const { return ntohs(address.sin_port); }
    const sockaddr_in address;
};
