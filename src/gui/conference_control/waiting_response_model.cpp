// WaitingResponseModel: adding invitees, following their answers, withdrawing an invitation.
#include "gui/conference_control/waiting_response_model.h"

#include "gui/conference_control/peer_text.h"
#include <algorithm>

#include "mods/gcp/gcp_events.h"

WaitingResponseModel::WaitingResponseModel(std::function<void(const RefPtr<Event>&)> send)
    : send(std::move(send))
{
}

Participant* WaitingResponseModel::FindMutable(uint32_t joinId)
{
    for (Participant& participant : participants)
    {
        if (!participant.sip && participant.gcpUserIndex == joinId)
            return &participant;
    }
    return nullptr;
}

const Participant* WaitingResponseModel::Find(uint32_t joinId) const
{
    for (const Participant& participant : participants)
    {
        if (!participant.sip && participant.gcpUserIndex == joinId)
            return &participant;
    }
    return nullptr;
}

int WaitingResponseModel::CountWaiting() const
{
    int count = 0;
    for (const Participant& participant : participants)
        count += participant.state == Participant::Waiting && !participant.sip ? 1 : 0;
    return count;
}

bool WaitingResponseModel::AddParticipant(const Participant& participant)
{
    if (CountWaiting() == 0)
        participants.clear();
    for (const Participant& listed : participants)
    {
        if (!listed.sip && listed.state == Participant::Waiting &&
            listed.hostAddress == participant.hostAddress && listed.port == participant.port)
            return false;
    }
    Participant added = participant;
    added.state = Participant::Waiting;
    added.responseCode = 0;
    added.reasonText.clear();
    participants.push_back(added);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants.size()));
    return true;
}

bool WaitingResponseModel::AddSipParticipant(const Participant& participant)
{
    if (CountWaiting() == 0)
        participants.erase(std::remove_if(participants.begin(), participants.end(),
                                          [](const Participant& p) { return !p.sip; }),
                           participants.end());
    for (const Participant& listed : participants)
    {
        if (listed.sip && listed.hostAddress == participant.hostAddress)
            return false;
    }
    Participant added = participant;
    added.sip = true;
    added.gcpUserIndex = 0;
    added.port = 0;
    added.state = Participant::Waiting;
    participants.push_back(added);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants.size()));
    return true;
}

void WaitingResponseModel::OnRefused(uint32_t joinId, uint16_t code, const std::string& text)
{
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr || participant->state != Participant::Waiting)
        return;
    participant->state = Participant::Refused;
    participant->responseCode = code;
    participant->reasonText = SanitizePeerText(text, kMaxPeerReasonChars);
    NotifyValue(AspectChanged, static_cast<int32_t>(participants.size()));
}

void WaitingResponseModel::OnJoined(uint32_t joinId)
{
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr || participant->state != Participant::Waiting)
        return;
    participant->state = Participant::Joined;
    NotifyValue(AspectChanged, static_cast<int32_t>(participants.size()));
}

bool WaitingResponseModel::Withdraw(uint32_t joinId)
{
    Participant* participant = FindMutable(joinId);
    if (participant == nullptr || participant->state != Participant::Waiting)
        return false;
    auto* withdrawal = new GcpJoinDisconnectEvent(kWithdrawCode, "Aborted invitation");
    withdrawal->AddJoinId(joinId);
    send(RefPtr<Event>(withdrawal));
    participant->state = Participant::Withdrawn;
    participant->responseCode = kWithdrawCode;
    NotifyValue(AspectChanged, static_cast<int32_t>(participants.size()));
    return true;
}

std::string WaitingResponseModel::ReasonKey(uint16_t code)
{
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
