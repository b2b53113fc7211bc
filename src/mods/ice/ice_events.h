// The ICE module's events: the own addresses, the NAT test, STUN servers, name resolution
// and the address requests of the SIP module.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/ipv4_address.h"
#include "member/ice_candidate_list.h"

// The own public and local address. publicFound: a STUN server reported the public
// endpoint; searchEnded: no further STUN answer is awaited; noServer: the profile lists no
// STUN server.
class IcePublicIpEvent : public Event
{
public:
    IcePublicIpEvent(const sockaddr_in& publicAddress, const sockaddr_in& localAddress, bool publicFound,
                     bool searchEnded, bool noServer)
        : Event(EventId::IcePublicIp), publicAddress(publicAddress), localAddress(localAddress),
          reserved(ZeroIPv4Address()), publicFound(publicFound), searchEnded(searchEnded), noServer(noServer)
    {
    }
    const sockaddr_in publicAddress;
    const sockaddr_in localAddress;
    const sockaddr_in reserved; // no sender fills it
    const bool publicFound;
    const bool searchEnded;
    const bool noServer;
};

// The machine has no usable network interface.
class IceNoLocalIpEvent : public Event
{
public:
    IceNoLocalIpEvent() : Event(EventId::IceNoLocalIp) {}
};

// Asks the ICE module for a NAT-type test. No payload.
class TriggerNatTestEvent : public Event
{
public:
    TriggerNatTestEvent() : Event(EventId::TriggerNatTest) {}
};

// The result of a NAT-type test (the StunNatType values).
class StunTestResultEvent : public Event
{
public:
    StunTestResultEvent(int32_t natType, bool portPreserved, bool hairpin)
        : Event(EventId::StunTestResult), natType(natType), portPreserved(portPreserved), hairpin(hairpin)
    {
    }
    const int32_t natType;
    const bool portPreserved;
    const bool hairpin;
};

// The answer to the SIP module's address request: the working endpoint on success.
class IceSipRequestIpResultEvent : public Event
{
public:
    IceSipRequestIpResultEvent(int32_t requestId, const sockaddr_in* endpoint)
        : Event(EventId::IceSipRequestIpResult), requestId(requestId),
          endpoint(endpoint ? *endpoint : ZeroIPv4Address()), success(endpoint != nullptr)
    {
    }
    const int32_t requestId;
    const sockaddr_in endpoint;
    const bool success;
};

// A new list of STUN server host names from the settings.
class StunUserServerEvent : public Event
{
public:
    explicit StunUserServerEvent(const std::vector<std::string>& servers)
        : Event(EventId::StunUserServer), servers(servers)
    {
    }
    const std::vector<std::string> servers;
};

// The result of resolving one STUN server's host name (port 3478); the address is valid
// only when resolved.
class VorlanDnsResultEvent : public Event
{
public:
    VorlanDnsResultEvent(const std::string& host, const sockaddr_in& address, bool resolved)
        : Event(EventId::VorlanDnsResult), host(host), address(address), resolved(resolved)
    {
    }
    const std::string host;
    const sockaddr_in address;
    const bool resolved;
};

// The SIP module asks for a working address among a callee's candidates; requestId is the
// call's contact id.
class SipRequestIceIpEvent : public Event
{
public:
    SipRequestIceIpEvent(const IceCandidateList& candidates, int32_t requestId)
        : Event(EventId::SipRequestIceIp), candidates(candidates), requestId(requestId)
    {
    }
    const IceCandidateList candidates;
    const int32_t requestId;
};

// A caller's candidates from a SIP call: the ICE module sends each one a binding request.
class SipReturnedCandidatesEvent : public Event
{
public:
    explicit SipReturnedCandidatesEvent(const IceCandidateList& candidates)
        : Event(EventId::SipReturnedCandidates), candidates(candidates)
    {
    }
    const IceCandidateList candidates;
};

class StunKeepAliveTimer;

// Handed straight to the ICE module when its keep-alive countdown expired; count is the
// timer's arming count when the event was made.
class StunKeepAliveTimerEvent : public Event
{
public:
    StunKeepAliveTimerEvent(StunKeepAliveTimer* timer, int32_t count)
        : Event(EventId::StunKeepAliveTimer), timer(timer), count(count)
    {
    }
    StunKeepAliveTimer* const timer;
    const int32_t count;
};
