// Sip registration: REGISTER requests, the digest challenge, resends, refreshes, unregistering,
// the keep-alive towards the registrar and the results for the GUI.
#include <osipparser2/osip_port.h>

#include "base/debug/debug.h"
#include "base/net_message/host_address.h"
#include "base/timer/timer.h"
#include "config/config.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"

namespace
{

constexpr const char* kKeepAlive = "\r\n\r\n";
constexpr int32_t kDefaultSipPort = 5060;

} // namespace

// ---- building ----

//   part             value
//   request line     REGISTER <SIP address>;method=REGISTER SIP/2.0
//   Via              SIP/2.0/UDP <local address>:<port>;branch=z9hG4bK<random>;rport
//   From             <sip:<user>@<domain>>;tag=<random>
//   To               <sip:<user>@<domain>>
//   Call-ID          <random>@<registrar>
//   CSeq             1 REGISTER
//   Max-Forwards     70
//   Expires          <registration time>
//   Contact          <sip:<user>@<contact address>:<port>>
//   Content-Length   0 (added by the stack)
bool Sip::BuildRegisterRequest(osip_message_t* message, osip_uri_t* requestUri)
{
    osip_message_set_method(message, osip_strdup("REGISTER"));
    osip_message_set_version(message, osip_strdup("SIP/2.0"));
    osip_message_set_uri(message, requestUri);
    const std::string user = account_.GetUserName();
    const std::string domain = Domain();
    const std::string address = "<sip:" + user + "@" + domain + ">";
    cseqNumber_ = 1;
    return osip_message_set_via(message,
                                ViaText(localAddress_, MakeRandomDigits(kSipRandomDigits)).c_str()) == 0 &&
           osip_message_set_from(message, (address + ";tag=" + MakeRandomDigits(kSipRandomDigits)).c_str()) ==
               0 &&
           osip_message_set_to(message, address.c_str()) == 0 &&
           osip_message_set_call_id(
               message, (MakeRandomDigits(kSipRandomDigits) + "@" + account_.GetRegistrar()).c_str()) == 0 &&
           osip_message_set_cseq(message, "1 REGISTER") == 0 &&
           osip_message_set_max_forwards(message, kSipMaxForwards) == 0 &&
           osip_message_set_expires(message, std::to_string(account_.GetRegistrationTimeS()).c_str()) == 0 &&
           osip_message_set_contact(message, ContactText(contactAddress_).c_str()) == 0;
}

// ---- registering ----

void Sip::ReportRegister(int32_t result, const std::string& text)
{
    SendEvent(RefPtr<Event>(new SipRegisterResponseEvent(result, false, text)));
}

void Sip::EndRegisterAttempt(int32_t result, const std::string& text)
{
    if (!registerPending_)
        return;
    ReportRegister(result, text);
    registerPending_ = false;
    registerFailed_ = true;
}

void Sip::Register()
{
    challengeCount_ = 0;
    registered_ = false;
    registerFailed_ = false;
    resendCount_ = 0;
    unregisterPending_ = false;
    registerPending_ = false;

    const std::string& address = account_.GetSipAddress();
    if (address.empty() || address == "sip:")
    {
        DEBUG_ERROR("%s", "SIP account without SIP address; not registered");
        ReportRegister(SipRegisterResult::kInvalidAccount);
        return;
    }
    if (!HasUsableAccountTexts())
    {
        DEBUG_ERROR("SIP account \"%s\" has a user, domain or registrar that cannot stand in a request; not "
                    "registered",
                    LogSafeText(address).c_str());
        ReportRegister(SipRegisterResult::kInvalidAccount);
        return;
    }
    osip_uri_t* uri = OsipParseRequestUri(address, "REGISTER");
    if (uri == nullptr)
    {
        DEBUG_ERROR("SIP address \"%s\" is not a SIP URI; not registered", LogSafeText(address).c_str());
        ReportRegister(SipRegisterResult::kInvalidAccount);
        return;
    }
    OsipMessage message = OsipMessage::Create();
    if (!message)
    {
        osip_uri_free(uri);
        ReportRegister(SipRegisterResult::kInvalidAccount);
        return;
    }
    if (!BuildRegisterRequest(message.Get(), uri))
    {
        DEBUG_ERROR("REGISTER for \"%s\" could not be built", LogSafeText(address).c_str());
        ReportRegister(SipRegisterResult::kInvalidAccount);
        return;
    }
    requestA_ = message.Clone();
    requestB_ = message.Clone();

    lastSendMs_ = GetTimeMs();
    registerPending_ = true;
    // Where the unregister goes; the address stays as it was when the name does not resolve.
    ResolveServer(account_.GetRegistrar(), registrarAddress_);
    if (!StartClientTransaction(NICT, std::move(message)))
    {
        registerPending_ = false;
        ReportRegister(SipRegisterResult::kInvalidAccount);
    }
}

bool Sip::IsCurrentRegistration(osip_message_t* response) const
{
    return registerPending_ && requestA_ && OsipCallIdText(response) == OsipCallIdText(requestA_.Get());
}

void Sip::OnRegisterSuccess(osip_message_t* response)
{
    if (!IsCurrentRegistration(response))
        return;
    registerPending_ = false;
    registered_ = true;
    UpdateServerSeenContact(response);
    ReportRegister(osip_message_get_status_code(response), OsipReasonText(response));
}

void Sip::OnRegisterFailure(osip_message_t* response)
{
    if (!IsCurrentRegistration(response))
        return;
    const int status = osip_message_get_status_code(response);
    if (status == 401 && ++challengeCount_ < 2)
    {
        // The authorised request is a new request: a new branch and the next CSeq, the To
        // of the first request (a REGISTER's To carries no tag), credentials, and the
        // contact as the registrar sees it.
        osip_message_t* a = requestA_.Get();
        ++cseqNumber_;
        OsipReplaceCSeq(a, std::to_string(cseqNumber_) + " REGISTER");
        OsipRemoveAuthorizations(a);
        osip_authorization_t* authorization = nullptr;
        const std::string password = account_.GetPassword();
        if (BuildAuthorization(response, OsipRequestUriText(a), account_.GetAuthId(), &password, nullptr,
                               &authorization, "REGISTER") == 0)
        {
            osip_list_add(&a->authorizations, authorization, -1);
        }
        else
        {
            DEBUG_ERROR("%s", "registrar's challenge cannot be answered; REGISTER sent without credentials");
        }
        UpdateServerSeenContact(response);
        OsipRemoveContacts(a);
        osip_message_set_contact(a, ContactText(serverSeenContactAddress_).c_str());
        OsipRemoveVias(a);
        osip_message_set_via(a, ViaText(localAddress_, MakeRandomDigits(kSipRandomDigits)).c_str());
        osip_message_force_update(a);
        requestB_ = requestA_.Clone();
        lastSendMs_ = GetTimeMs();
        if (!StartClientTransaction(NICT, requestA_.Clone()))
        {
            EndRegisterAttempt(SipRegisterResult::kInvalidAccount);
        }
        return;
    }
    EndRegisterAttempt(status, OsipReasonText(response));
}

void Sip::ResendRegister()
{
    ++resendCount_;
    lastSendMs_ = GetTimeMs();
    OsipMessage copy = requestA_.Clone();
    if (copy)
        SendSipMessage(copy.Get());
}

void Sip::UpdateServerSeenContact(osip_message_t* response)
{
    osip_via_t* via = nullptr;
    std::string host;
    int32_t port = 0;
    if (osip_message_get_via(response, 0, &via) >= 0 && via != nullptr)
    {
        osip_generic_param_t* param = nullptr;
        if (osip_via_param_get_byname(via, const_cast<char*>("maddr"), &param) == 0 && param && param->gvalue)
        {
            host = param->gvalue;
        }
        else if (osip_via_param_get_byname(via, const_cast<char*>("received"), &param) == 0 && param &&
                 param->gvalue)
        {
            host = param->gvalue;
        }
        else if (via->host != nullptr)
        {
            host = via->host;
        }
        param = nullptr;
        if (osip_via_param_get_byname(via, const_cast<char*>("rport"), &param) == 0 && param && param->gvalue)
        {
            port = LeadingNumber(param->gvalue);
        }
        else if (via->port != nullptr)
        {
            port = LeadingNumber(via->port);
        }
        else
        {
            port = kDefaultSipPort;
        }
    }
    sockaddr_in seen = contactAddress_;
    if (!host.empty() && port > 0 && port <= 65535 && IsAsciiText(host) &&
        ResolveHostAddress(seen, host, static_cast<uint16_t>(port)) == 0)
    {
        serverSeenContactAddress_ = seen;
        return;
    }
    serverSeenContactAddress_ = contactAddress_;
}

// ---- unregistering ----

void Sip::Unregister()
{
    if (!registered_)
    {
        unregisterPending_ = false;
        return;
    }
    if (NetworkInfo::GetInstance()->GetPort() == 0)
    {
        unregisterPending_ = true;
        return;
    }
    if (requestB_)
    {
        // The stored request with the next CSeq, a new branch and Expires 0; everything
        // else (To, Contact, credentials) stays as registered.
        osip_message_t* b = requestB_.Get();
        ++cseqNumber_;
        OsipReplaceCSeq(b, std::to_string(cseqNumber_) + " REGISTER");
        OsipRemoveExtensionHeaders(b);
        osip_message_set_max_forwards(b, kSipMaxForwards);
        osip_message_set_expires(b, "0");
        OsipRemoveVias(b);
        osip_message_set_via(b, ViaText(localAddress_, MakeRandomDigits(kSipRandomDigits)).c_str());
        std::string text;
        if (OsipMessageText(b, text))
            SendDatagram(text, registrarAddress_);
        requestB_.Reset();
    }
    unregisterPending_ = false;
    registered_ = false;
}

// ---- the 100 ms duties ----

void Sip::RegistrationDuties(uint32_t nowMs)
{
    if (registerPending_ && TimeDiffMs(nowMs, lastSendMs_) > timing_.registerResendMs)
    {
        if (resendCount_ >= timing_.registerResends)
        {
            EndRegisterAttempt(SipRegisterResult::kNoAnswer);
        }
        else
        {
            ResendRegister();
        }
    }
    if ((registered_ || registerFailed_) &&
        TimeDiffMs(nowMs, lastSendMs_) / 1000 > account_.GetRefreshTimeS())
    {
        Register();
    }
}

void Sip::KeepAlive(uint32_t nowMs)
{
    if (TimeDiffMs(nowMs, keepAliveClockMs_) < timing_.keepAliveMs)
        return;
    keepAliveClockMs_ = nowMs;
    if (!accountKnown_ || account_.GetRegistrar().empty())
        return;
    if (Config::GetInstance()->GetSipActivated() == 0)
        return;
    sockaddr_in registrar;
    if (!ResolveServer(account_.GetRegistrar(), registrar))
        return;
    SendDatagram(kKeepAlive, registrar);
}
