// Sip calls: the INVITE with the own candidates, its answers, the ICE result, and the 200 OK to an
// INVITE for the own user.
#include <osipparser2/osip_port.h>

#include "base/debug/debug.h"
#include "base/timer/timer.h"
#include "mods/ice/ice_events.h"
#include "mods/sip/sip.h"

namespace
{

// Sets Content-Type and the letter body of a payload with the own candidates; false when
// not even a payload without candidates fits.
bool SetPayloadBody(osip_message_t* message, const IceCandidateList& own, int32_t capacityBytes,
                    const char* what)
{
    // BuildPayloadBody may leave candidates out to stay within capacityBytes; that only gets
    // logged. An empty body is the failure.
    int dropped = 0;
    const std::string body = BuildPayloadBody(own, capacityBytes, &dropped);
    if (body.empty())
        return false;
    if (dropped > 0)
    {
        DEBUG_INFO("%d own candidates left out of the %s: the payload holds %d bytes at most", dropped, what,
                   capacityBytes);
    }
    return osip_message_set_content_type(message, kSipPayloadContentType) == 0 &&
           osip_message_set_body(message, body.data(), body.size()) == 0;
}

// Reads the first body of the message as a payload; false with the reason when it is none.
bool ReadMessagePayload(const osip_message_t* message, SipPayload& payload, std::string& why)
{
    // A message without a body goes on as empty text, so ReadPayloadBody decides on it and
    // supplies the reason in why.
    size_t length = 0;
    const char* body = OsipFirstBody(message, length);
    return ReadPayloadBody(body != nullptr ? body : "", length, payload, why);
}

} // namespace

// Reports an outcome that has no endpoint. It leaves callees_ alone, so a caller whose callee is
// already listed has to remove it as well.
void Sip::ReportCall(int32_t contactId, int32_t result, const std::string& text)
{
    SendEvent(RefPtr<Event>(new SipReturnedIpEvent(contactId, result, text)));
}

// ---- calling ----

void Sip::OnSipInitiateCall(RefPtr<Event> event)
{
    const auto* call = static_cast<const SipInitiateCallEvent*>(event.Get());
    SipCallee callee(call->address, call->contactId, GetTimeMs());
    const int32_t contactId = call->contactId;
    // Checked before the URI is parsed and before the callee is listed, so there is nothing to
    // free or remove on this way out.
    if (!registered_)
    {
        ReportCall(contactId, SipCallResult::kNotRegistered);
        return;
    }
    osip_uri_t* uri = OsipParseRequestUri(call->address.GetText(), "INVITE");
    if (uri == nullptr || !HasUsableAccountTexts())
    {
        if (uri != nullptr)
            osip_uri_free(uri);
        DEBUG_ERROR("SIP address \"%s\" cannot be called: not a SIP URI",
                    LogSafeText(call->address.GetText()).c_str());
        ReportCall(contactId, SipCallResult::kInvalidAddress);
        return;
    }
    OsipMessage message = OsipMessage::Create();
    if (!message)
    {
        // Until BuildInviteRequest runs, the parsed URI belongs to this method and every early
        // return has to free it.
        osip_uri_free(uri);
        ReportCall(contactId, SipCallResult::kInvalidAddress);
        return;
    }
    // The message owns the URI from here on, even when building fails, so freeing it here would
    // free it twice.
    if (!BuildInviteRequest(message.Get(), uri, callee))
    {
        DEBUG_ERROR("INVITE to \"%s\" could not be built", LogSafeText(call->address.GetText()).c_str());
        ReportCall(contactId, SipCallResult::kInvalidAddress);
        return;
    }
    // The copy is taken before the original is moved into the transaction. The callee is listed
    // before the start because StartClientTransaction already runs the transactions, and whatever
    // handles an answer or a failure looks the call up in callees_.
    callee.SetInvite(message.Clone());
    callees_.Add(std::move(callee));
    if (!StartClientTransaction(ICT, std::move(message)))
    {
        ReportCall(contactId, SipCallResult::kInvalidAddress);
        callees_.Remove(contactId);
    }
}

//   part             value
//   request line     INVITE <callee's SIP address>;method=INVITE SIP/2.0
//   Via              SIP/2.0/UDP <local address>:<port>;branch=z9hG4bK<random>;rport
//   From             <sip:<user>@<domain>>;tag=<contact id><random>
//   To               <<callee's SIP address>>
//   Call-ID          <contact id>.<random>@<registrar>
//   CSeq             1 INVITE
//   Max-Forwards     70
//   Expires          <registration time>
//   Contact          <sip:<user>@<server-seen contact address>:<port>>
//   Content-Type     application/VORLAN, the letter-encoded own candidates as body
bool Sip::BuildInviteRequest(osip_message_t* message, osip_uri_t* requestUri, const SipCallee& callee)
{
    // The message takes over requestUri before any step that can fail, which is why the caller
    // never frees it after this call. The strings from osip_strdup pass to the message likewise.
    osip_message_set_method(message, osip_strdup("INVITE"));
    osip_message_set_version(message, osip_strdup("SIP/2.0"));
    osip_message_set_uri(message, requestUri);
    const std::string contactId = std::to_string(callee.GetContactId());
    const std::string from = "<sip:" + account_.GetUserName() + "@" + Domain() + ">;tag=" + contactId +
                             MakeRandomDigits(kSipRandomDigits);
    // The contact id leads the Call-ID so that OnInviteOk can read it back from the answer: for
    // contact id 42 the text is "42.<random>@<registrar>", whose leading number is 42. Changing
    // this format breaks that lookup.
    const std::string callId =
        contactId + "." + MakeRandomDigits(kSipRandomDigits) + "@" + account_.GetRegistrar();
    // Each setter returns 0 on success, and the chain stops at the first one that fails.
    const bool built =
        osip_message_set_via(message, ViaText(localAddress_, MakeRandomDigits(kSipRandomDigits)).c_str()) ==
            0 &&
        osip_message_set_from(message, from.c_str()) == 0 &&
        osip_message_set_to(message, ("<" + callee.GetAddress().GetText() + ">").c_str()) == 0 &&
        osip_message_set_call_id(message, callId.c_str()) == 0 &&
        osip_message_set_cseq(message, "1 INVITE") == 0 &&
        osip_message_set_max_forwards(message, kSipMaxForwards) == 0 &&
        osip_message_set_expires(message, std::to_string(account_.GetRegistrationTimeS()).c_str()) == 0 &&
        osip_message_set_contact(message, ContactText(serverSeenContactAddress_).c_str()) == 0;
    if (!built)
        return false;
    // A body that cannot be set does not fail the request, unlike in BuildInviteOk, where it stops
    // the answer.
    if (!SetPayloadBody(message, OwnCandidates(), SipPayloadInvite::kCapacityBytes, "INVITE"))
    {
        DEBUG_ERROR("%s", "own candidates do not fit an INVITE; INVITE sent without them");
    }
    return true;
}

void Sip::OnInviteOk(osip_message_t* response)
{
    // The id comes from the number that BuildInviteRequest put in front of the Call-ID. An answer
    // to a call that has already ended finds no callee and is ignored, so nothing is reported
    // twice.
    const int32_t contactId = LeadingNumber(OsipCallIdText(response));
    if (callees_.Find(contactId) == nullptr)
        return;
    if (OsipContentTypeText(response) != kSipPayloadContentType)
    {
        DEBUG_ERROR("200 OK of the call %d carries no candidates of this system", contactId);
        ReportCall(contactId, SipCallResult::kWrongContentType);
        callees_.Remove(contactId);
        return;
    }
    SipPayloadOk payload;
    std::string why;
    if (!ReadMessagePayload(response, payload, why))
    {
        DEBUG_ERROR("200 OK of the call %d refused: %s", contactId, why.c_str());
        ReportCall(contactId, SipCallResult::kUnreadablePayload);
        callees_.Remove(contactId);
        return;
    }
    // The callee stays listed while ICE works. The contact id travels as the request id, and
    // OnIceSipRequestIpResult uses it to end the call.
    SendEvent(RefPtr<Event>(new SipRequestIceIpEvent(payload.GetCandidates(), contactId)));
}

void Sip::OnIceSipRequestIpResult(RefPtr<Event> event)
{
    const auto* result = static_cast<const IceSipRequestIpResultEvent*>(event.Get());
    const int32_t contactId = result->requestId;
    // Remove is both the lookup and the end of the call: a result for a call that is no longer
    // listed, for example one that timed out, returns here without a second report.
    if (!callees_.Remove(contactId))
        return;
    if (result->success)
    {
        SendEvent(
            RefPtr<Event>(new SipReturnedIpEvent(contactId, result->endpoint, SipCallResult::kFound, "")));
    }
    else
    {
        ReportCall(contactId, SipCallResult::kNoIceAddress);
    }
}

void Sip::OnInviteFailure(osip_message_t* response)
{
    // Matches the whole Call-ID against the stored INVITE. The retry below keeps that Call-ID, so
    // answers to it find the same callee.
    SipCallee* callee = callees_.FindByCallId(response);
    if (callee == nullptr)
        return;
    // Copied because the callee pointer is no longer valid once the callee is removed.
    const int32_t contactId = callee->GetContactId();
    const int status = osip_message_get_status_code(response);
    // The count rises only on a 407, as the status is tested first. The first 407 makes it 1 and
    // leads to a retry; a second makes it 2, fails the test and is reported as result 407.
    if (status == 407 && callee->RaiseAuthorisationCount() < 2 && callee->GetInvite() != nullptr)
    {
        osip_message_t* invite = callee->GetInvite();
        // The retry is a new request of the same call: Call-ID and From stay, while the CSeq goes
        // up and a Via with a new branch replaces the old one, so that its answers are matched to
        // the new transaction.
        OsipReplaceCSeq(invite, "2 INVITE");
        OsipRemoveVias(invite);
        osip_message_set_via(
            invite,
            ViaText(contactAddress_, std::to_string(contactId) + MakeRandomDigits(kSipRandomDigits)).c_str());
        // Clears credentials already in the stored INVITE, so that it carries at most the ones
        // computed for this challenge.
        OsipRemoveProxyAuthorizations(invite);
        osip_proxy_authorization_t* authorization = nullptr;
        const std::string password = account_.GetPassword();
        if (BuildProxyAuthorization(response, OsipRequestUriText(invite), account_.GetAuthId(), &password,
                                    nullptr, &authorization, "INVITE") == 0)
        {
            // The list takes ownership of the header; it is not freed here.
            osip_list_add(&invite->proxy_authorizations, authorization, -1);
        }
        else
        {
            DEBUG_ERROR("%s", "proxy's challenge cannot be answered; INVITE sent without credentials");
        }
        // The headers were edited in place, so the stack must be told to write the text anew
        // instead of reusing a cached one.
        osip_message_force_update(invite);
        // The stored INVITE stays the callee's; a copy goes to the new transaction.
        osip_message_t* copy = nullptr;
        if (osip_message_clone(invite, &copy) != 0)
            copy = nullptr;
        if (!StartClientTransaction(ICT, OsipMessage(copy)))
        {
            ReportCall(contactId, SipCallResult::kInvalidAddress);
            callees_.Remove(contactId);
        }
        return;
    }
    // Any other final failure passes the SIP status on as the call's result, for example 486 with
    // its reason text.
    ReportCall(contactId, status, OsipReasonText(response));
    callees_.Remove(contactId);
}

// ---- answering ----

void Sip::OnInviteReceived(osip_message_t* request)
{
    if (OsipContentTypeText(request) != kSipPayloadContentType)
    {
        DEBUG_INFO("%s", "INVITE without candidates of this system; not answered");
        return;
    }
    const char* user = request->req_uri != nullptr ? request->req_uri->username : nullptr;
    // The user part must equal the account's user name exactly, including case.
    if (user == nullptr || account_.GetUserName() != user)
    {
        DEBUG_INFO("INVITE for \"%s\", not for the own user; not answered",
                   LogSafeText(user ? user : "").c_str());
        return;
    }
    SipPayloadInvite payload;
    std::string why;
    if (!ReadMessagePayload(request, payload, why))
    {
        DEBUG_ERROR("INVITE refused: %s", why.c_str());
        return;
    }
    // The caller's candidates are passed on before the answer is built, so they go out even when
    // no 200 OK can be made.
    SendEvent(RefPtr<Event>(new SipReturnedCandidatesEvent(payload.GetCandidates())));

    OsipMessage answer = OsipMessage::Create();
    if (!answer || !BuildInviteOk(answer.Get(), request))
    {
        DEBUG_ERROR("%s", "200 OK to an INVITE could not be built; not answered");
        return;
    }
    // The answer is sent directly, without a transaction; the message stays owned by answer and is
    // released on return.
    SendSipMessage(answer.Get());
}

//   part             value
//   status line      SIP/2.0 200 OK
//   Via              every Via of the INVITE, in order
//   From             the INVITE's From
//   To               the INVITE's To with tag=<random>
//   Call-ID, CSeq    the INVITE's
//   Contact          the INVITE's Request-URI
//   Content-Type     application/VORLAN, the letter-encoded own candidates as body
bool Sip::BuildInviteOk(osip_message_t* answer, osip_message_t* invite)
{
    osip_message_set_version(answer, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(answer, 200);
    osip_message_set_reason_phrase(answer, osip_strdup("OK"));
    // A response finds its way back along the Vias, so all are copied in their order; -1 appends
    // at the end, and the answer's list then owns the copy.
    for (int i = 0; !osip_list_eol(&invite->vias, i); ++i)
    {
        osip_via_t* via = static_cast<osip_via_t*>(osip_list_get(&invite->vias, i));
        osip_via_t* copy = nullptr;
        if (osip_via_clone(via, &copy) != 0)
            return false;
        osip_list_add(&answer->vias, copy, -1);
    }
    // Headers are cloned, not shared, because the INVITE and the answer each free their own.
    if (osip_from_clone(invite->from, &answer->from) != 0)
        return false;
    if (osip_to_clone(invite->to, &answer->to) != 0)
        return false;
    // Whether or not the INVITE's To already had a tag, the answer's To ends up with one new
    // random tag. An existing value is freed before its pointer is overwritten.
    osip_generic_param_t* tag = nullptr;
    if (osip_generic_param_get_byname(&answer->to->gen_params, const_cast<char*>("tag"), &tag) == 0 &&
        tag != nullptr)
    {
        osip_free(tag->gvalue);
        tag->gvalue = osip_strdup(MakeRandomDigits(kSipRandomDigits).c_str());
    }
    else
    {
        osip_to_set_tag(answer->to, osip_strdup(MakeRandomDigits(kSipRandomDigits).c_str()));
    }
    if (osip_call_id_clone(invite->call_id, &answer->call_id) != 0)
        return false;
    if (osip_cseq_clone(invite->cseq, &answer->cseq) != 0)
        return false;
    // An INVITE whose Request-URI yields no text cannot be answered, since the Contact is made
    // from it.
    const std::string contact = OsipRequestUriText(invite);
    if (contact.empty() || osip_message_set_contact(answer, contact.c_str()) != 0)
        return false;
    if (!SetPayloadBody(answer, OwnCandidates(), SipPayloadOk::kCapacityBytes, "200 OK"))
        return false;
    osip_message_force_update(answer);
    return true;
}

IceCandidateList Sip::OwnCandidates()
{
    // Without a source the list is empty, and the INVITE or 200 OK is still built, with a payload
    // that holds no candidates.
    return ownCandidates_ ? ownCandidates_->GetOwnCandidates() : IceCandidateList();
}
