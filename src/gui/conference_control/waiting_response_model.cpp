// WaitingResponseModel: adding invitees, following their answers, withdrawing an invitation.
#include "gui/conference_control/waiting_response_model.h"

#include "gui/conference_control/peer_text.h"
#include <algorithm>

#include "mods/gcp/gcp_events.h"

namespace
{
// The translated text with its first marker ("%d", "%s") replaced by value, never as a format.
std::string ReplaceFirst(std::string text, const std::string& marker, const std::string& value)
{
    // Takes the first occurrence only; a text without the marker comes back unchanged, so a
    // translation that lost it still shows.
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}
} // namespace

WaitingResponseModel::WaitingResponseModel(std::function<void(const RefPtr<Event>&)> send)
    : send_(std::move(send))
{
}

// The pointer points into participants_, so it must not be used after an entry is added or
// removed. An id that was never listed gives null, which the callers check.
Participant* WaitingResponseModel::FindMutable(uint32_t joinId)
{
    for (Participant& participant : participants_)
    {
        // SIP entries all carry the join id 0, so they are left out here; otherwise a lookup of 0
        // would return a call that no group protocol answer belongs to.
        if (!participant.sip && participant.gcpUserIndex == joinId)
            return &participant;
    }
    return nullptr;
}

const Participant* WaitingResponseModel::Find(uint32_t joinId) const
{
    for (const Participant& participant : participants_)
    {
        if (!participant.sip && participant.gcpUserIndex == joinId)
            return &participant;
    }
    return nullptr;
}

int WaitingResponseModel::CountWaiting() const
{
    int count = 0;
    // The sum reads as count += (waiting and not SIP) ? 1 : 0. With one invitee waiting, one
    // refused and one SIP call waiting, the result is 1.
    for (const Participant& participant : participants_)
        count += participant.state == Participant::Waiting && !participant.sip ? 1 : 0;
    return count;
}

bool WaitingResponseModel::AddParticipant(const Participant& participant)
{
    if (CountWaiting() == 0)
        participants_.clear();
    // Only an entry that still waits blocks the same address and port. After a refusal the address
    // can be invited again while others wait, and the old answer then keeps its own row beside the
    // new one.
    for (const Participant& listed : participants_)
    {
        if (!listed.sip && listed.state == Participant::Waiting &&
            listed.hostAddress == participant.hostAddress && listed.port == participant.port)
            return false;
    }
    // The copy is reset to an unanswered state, so a participant taken from an earlier entry
    // brings no old answer along. The join id stays as the caller set it and has to be there
    // already, because the answers are matched by it.
    Participant added = participant;
    added.state = Participant::Waiting;
    added.responseCode = 0;
    added.reasonText.clear();
    participants_.push_back(added);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
    return true;
}

bool WaitingResponseModel::AddSipParticipant(const Participant& participant)
{
    if (CountWaiting() == 0)
    {
        // Takes out just the group protocol entries of the last series; SIP calls stay, whatever
        // their state.
        participants_.erase(std::remove_if(participants_.begin(), participants_.end(),
                                           [](const Participant& p) { return !p.sip; }),
                            participants_.end());
    }
    // Unlike AddParticipant, this check ignores the state: a call that ended in a refusal still
    // counts as listed. Only the address is compared, since a SIP entry has no port.
    for (const Participant& listed : participants_)
    {
        if (listed.sip && listed.hostAddress == participant.hostAddress)
            return false;
    }
    Participant added = participant;
    added.sip = true;
    // Join id and port are forced to 0 whatever the caller passed, so until OnSipFound supplies
    // them the entry is reached by its contact id alone.
    added.gcpUserIndex = 0;
    added.port = 0;
    added.state = Participant::Waiting;
    participants_.push_back(added);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
    return true;
}

void WaitingResponseModel::OnRefused(uint32_t joinId, uint16_t code, const std::string& text)
{
    Participant* participant = FindMutable(joinId);
    // Only the first answer counts. A refusal that crosses a withdrawal on its way finds the entry
    // Withdrawn and leaves its code 22 in place; an unknown join id is ignored without a
    // notification.
    if (participant == nullptr || participant->state != Participant::Waiting)
        return;
    participant->state = Participant::Refused;
    participant->responseCode = code;
    participant->reasonText = SanitizePeerText(text, kMaxPeerReasonChars);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
}

void WaitingResponseModel::OnJoined(uint32_t joinId, const std::string& displayName)
{
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr || participant->state != Participant::Waiting)
        return;
    participant->state = Participant::Joined;
    if (!displayName.empty())
        participant->displayName = SanitizePeerText(displayName, kMaxPeerNameChars);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
}

void WaitingResponseModel::OnFailed(uint32_t joinId, const std::string& text)
{
    // The state is deliberately not tested here, in contrast to OnRefused and OnJoined: an entry
    // that is already Joined can still turn to Failed.
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr)
        return;
    participant->state = Participant::Failed;
    // Stored as given, without the 160-character cap that a refusal's text gets. JoinFailureTexts
    // builds whole sentences that may hold several names.
    participant->reasonText = text;
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
}

WaitingResponseModel::FailureTexts
WaitingResponseModel::JoinFailureTexts(const std::string& invitee, const std::string& unreached,
                                       const std::function<std::string(const std::string&)>& translate)
{
    FailureTexts texts;
    // With no known names the sentences without a member list are used, so no empty gap appears
    // where the names would stand.
    if (unreached.empty())
    {
        texts.entry =
            translate("Cannot join because of symmetric NAT, blocking firewall or severed network link.");
        texts.logLine = FillPlaceholders(
            translate("%s cannot join because of symmetric NAT, blocking firewall or severed network link."),
            {invitee});
        return texts;
    }
    texts.entry =
        FillPlaceholder(translate("Cannot establish connection to %s because of symmetric NAT, blocking "
                                  "firewall or severed network link."),
                        unreached);
    // The markers are filled strictly in order, so a translation has to name the invitee first and
    // the unreached members second. With "Ann" and "Bob, Cy" the line begins "Ann cannot establish
    // connection to Bob, Cy". The entry's text leaves the invitee out.
    texts.logLine =
        FillPlaceholders(translate("%s cannot establish connection to %s because of symmetric NAT, "
                                   "blocking firewall or severed network link."),
                         {invitee, unreached});
    return texts;
}

std::string WaitingResponseModel::NameOf(const Participant& participant)
{
    // The first name that is not empty wins: display name, nickname, then forename and surname.
    // OnJoined fills the display name, so a joined member's own name replaces the one from the
    // contact.
    std::string name = participant.displayName;
    if (name.empty())
        name = participant.nickname;
    if (name.empty())
        name = participant.forename + (participant.surname.empty() ? "" : " " + participant.surname);
    if (!name.empty())
        return SanitizePeerText(name, kMaxPeerNameChars);
    // Port 0 means none is known, as for a SIP call, and then the bare address is shown; with port
    // 5000 the text ends in ":5000".
    const std::string port = participant.port != 0 ? ":" + std::to_string(participant.port) : "";
    return SanitizePeerText(participant.hostAddress + port, kMaxPeerNameChars);
}

bool WaitingResponseModel::Withdraw(uint32_t joinId)
{
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr || participant->state != Participant::Waiting)
        return false;
    auto* withdrawal = new GcpJoinDisconnectEvent(kWithdrawCode, "Aborted invitation");
    withdrawal->AddJoinId(joinId);
    // The participant pointer is used again after this call, so send_ must not add or remove
    // entries of this model while it runs.
    send_(RefPtr<Event>(withdrawal));
    participant->state = Participant::Withdrawn;
    // The entry gets the same code that was sent, and ReasonKey turns 22 into the matching
    // "Aborted invitation".
    participant->responseCode = kWithdrawCode;
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
    return true;
}

Participant* WaitingResponseModel::FindSipCall(int32_t contactId)
{
    for (Participant& participant : participants_)
    {
        // Ended calls are skipped, so a contact called a second time is matched to its running
        // call and not to an older refused entry.
        if (participant.sip && participant.contactId == contactId &&
            participant.state == Participant::Waiting)
            return &participant;
    }
    return nullptr;
}

bool WaitingResponseModel::IsSipCallWaiting(int32_t contactId) const
{
    // The cast only lets the const method share the lookup; FindSipCall changes nothing and its
    // pointer is just compared with null.
    return const_cast<WaitingResponseModel*>(this)->FindSipCall(contactId) != nullptr;
}

bool WaitingResponseModel::OnSipFound(int32_t contactId, const std::string& address, uint16_t port,
                                      uint32_t joinId)
{
    Participant* participant = FindSipCall(contactId);
    if (participant == nullptr)
        return false;
    // From now on an invitation like any other: the group protocol's answer ends it.
    participant->sip = false;
    // With sip off and the contact id cleared, FindSipCall no longer finds the entry, and
    // FindMutable does once the join id is set. The state stays Waiting, so CountWaiting rises by
    // one.
    participant->contactId = -1;
    participant->hostAddress = address;
    participant->port = port;
    participant->gcpUserIndex = joinId;
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
    return true;
}

void WaitingResponseModel::OnSipFailed(int32_t contactId, int32_t result, const std::string& statusText)
{
    Participant* participant = FindSipCall(contactId);
    if (participant == nullptr)
        return;
    participant->state = Participant::Refused;
    // Out-of-range results become 0xFFFF instead of wrapping: 65540 would otherwise turn into 4
    // and show the text of a quite different failure. 408 passes unchanged.
    participant->responseCode = static_cast<uint16_t>(result < 0 || result > 0xFFFF ? 0xFFFF : result);
    participant->reasonText = SanitizePeerText(statusText, kMaxPeerReasonChars);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants_.size()));
}

std::string
WaitingResponseModel::SipFailureText(uint16_t result, const std::string& statusText, bool proxySet,
                                     const std::function<std::string(const std::string&)>& translate)
{
    std::string key;
    switch (result)
    {
    case 0:
        key = "Invalid SIP address.";
        break;
    case 1:
        key = proxySet
                  ? "SIP proxy did not respond. Check your sip proxy input in configuration dialog."
                  : "SIP registrar did not respond. Check your sip registrar input in configuration dialog.";
        break;
    case 2:
        key = proxySet
                  ? "Unidentified SIP proxy. Check your sip proxy input in configuration dialog."
                  : "Unidentified SIP registrar. Check your sip registrar input in configuration dialog.";
        break;
    case 3:
        key =
            "Could not establish connection to member. Please check your firewall setting or configure port "
            "forwarding at your NAT.";
        break;
    case 4:
        key = "Calling person do not use a VORLAN client.";
        break;
    case 5:
        key = "The person you have called uses an incompatible VORLAN version.";
        break;
    case 6:
        key = "You have to configure a user account to invite a participant by his contact address.";
        break;
    case 404:
        key = "Member is temporarily not available or the sip address does not exist!";
        break;
    case 408:
    case 480:
        key = "Temporarily not availabe or offline";
        break;
    default:
        // Results from 7 to 399 leave the key empty and fall through to the status text below; an
        // unlisted status such as 486 gets the general SIP error.
        if (result >= 400)
            key = "SIP registration error while connecting.";
        break;
    }
    std::string text = key.empty() ? std::string() : translate(key);
    if (result >= 400)
    {
        std::string code = translate("(Error code: %d %s)");
        // The number goes in first and the peer's status text last, so a "%d" within that text is
        // not taken for the marker. 486 with "Busy Here" gives "(Error code: 486 Busy Here)".
        code = ReplaceFirst(code, "%d", std::to_string(result));
        code = ReplaceFirst(code, "%s", SanitizePeerText(statusText, kMaxPeerReasonChars));
        text += code;
    }
    else if (text.empty())
        text = SanitizePeerText(statusText, kMaxPeerReasonChars) + " (" + std::to_string(result) + ")";
    return text;
}

std::string WaitingResponseModel::ReasonKey(uint16_t code)
{
    // Returns an untranslated key, so the caller still has to translate it. Any code without its
    // own case reads as a plain rejection.
    switch (code)
    {
    case 12:
        return "Rejected Invitation - Joined other conference !";
    case 13:
        return "Rejected, but will invite you soon.";
    case 14:
        return "Rejected Invitation - User does not support required security!";
    case 16:
        return "Automatically rejected because of incompatible versions!";
    case 18:
        return "Rejected Invitation - Already in conference!";
    case 19:
        return "Rejected Invitation - Maximal number of conference members reached!";
    case 20:
        return "Rejected Invitation - Invitation timer has expired!";
    case 22:
        return "Aborted invitation";
    default:
        return "Rejected Invitation";
    }
}
