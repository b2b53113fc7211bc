// The SIP module's events: account and call requests in, registration and call results out.
// The candidate hand-over to and from the ICE module (SipRequestIceIpEvent,
// SipReturnedCandidatesEvent, IceSipRequestIpResultEvent) is declared with the ICE events.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/event/event.h"
#include "base/net_message/ipv4_address.h"
#include "mods/sip/sip_address.h"
#include "mods/sip/sip_user_info.h"

// Registers this account (after removing the previous registration). The module copies it.
class SetSipUserInfoEvent : public Event
{
public:
    explicit SetSipUserInfoEvent(const SipUserInfo& info) : Event(EventId::SetSipUserInfo), info(info) {}
    const SipUserInfo info;
};

// Removes the registration of the current account. No payload.
class UnregisterSipEvent : public Event
{
public:
    UnregisterSipEvent() : Event(EventId::UnregisterSip) {}
};

// Calls a SIP address; the call, its Call-ID and its result are keyed by the contact id
// (the address-book contact, -1 for none).
class SipInitiateCallEvent : public Event
{
public:
    SipInitiateCallEvent() : Event(EventId::SipInitiateCall) {}
    SipInitiateCallEvent(const SipAddress& address, int32_t contactId)
        : Event(EventId::SipInitiateCall), address(address), contactId(contactId)
    {
    }
    SipAddress address;
    int32_t contactId = -1;
};

// Result codes of SipRegisterResponseEvent besides the registrar's SIP status (200..699).
namespace SipRegisterResult
{
constexpr int32_t kInvalidAccount = 0;      // no usable address, or the request could not be built or started
constexpr int32_t kNoAnswer = 1;            // no final answer after the last resend
constexpr int32_t kRegistrarUnresolved = 2; // the registrar's name does not resolve
} // namespace SipRegisterResult

// The outcome of a registration attempt: a result code above or the registrar's final
// status, and the reason phrase of the registrar's answer (empty without one).
class SipRegisterResponseEvent : public Event
{
public:
    SipRegisterResponseEvent(int32_t result, bool flag, const std::string& text)
        : Event(EventId::SipRegisterResponse), result(result), flag(flag), text(text)
    {
    }
    const int32_t result;
    const bool flag; // always false
    const std::string text;
};

// Result codes of SipReturnedIpEvent besides 200 (found) and a failure status 400..499.
namespace SipCallResult
{
constexpr int32_t kFound = 200;        // the address field holds the callee's working address
constexpr int32_t kInvalidAddress = 0; // not a SIP URI, or the INVITE could not be built or started
constexpr int32_t kTimeout = 1;        // no result within the call's time-out
constexpr int32_t kDestinationUnresolved = 2;
constexpr int32_t kNoIceAddress = 3;     // ICE found no usable address
constexpr int32_t kWrongContentType = 4; // the 200 OK is not an answer of this system
constexpr int32_t kUnreadablePayload = 5;
constexpr int32_t kNotRegistered = 6;
} // namespace SipCallResult

// The end of a call: the callee's working address (only with result 200), the result and
// the reason phrase of a SIP failure status (else empty).
class SipReturnedIpEvent : public Event
{
public:
    SipReturnedIpEvent(int32_t contactId, const sockaddr_in& address, int32_t result, const std::string& text)
        : Event(EventId::SipReturnedIp), contactId(contactId), address(address), result(result), text(text)
    {
    }
    SipReturnedIpEvent(int32_t contactId, int32_t result, const std::string& text = std::string())
        : Event(EventId::SipReturnedIp), contactId(contactId), address(ZeroIPv4Address()), result(result),
          text(text)
    {
    }
    const int32_t contactId;
    const sockaddr_in address;
    const int32_t result;
    const std::string text;
};
