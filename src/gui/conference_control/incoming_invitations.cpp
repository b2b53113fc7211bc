// IncomingInvitations: answering, setting aside and expiring the invitations of others.
#include "gui/conference_control/incoming_invitations.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/peer_text.h"
#include "mods/audio/audio_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/network/network_address.h"

namespace
{
// OnIndication() stores an invitation and then either answers it at once or asks the user through
// a notification. Accept() and Decline() send their event first and then let End() remove the
// entry, notify the observers and run the finished callback. Ignore() goes through that closing
// step early and keeps the entry, so that Tick() can still reject it at its deadline. All of them
// find the entry by join id, and an id no longer in the list is ignored, which makes a late or
// second answer harmless.
const char kDeclineText[] = "Rejected";
const char kExpiredText[] = "Rejected Invitation - Invitation timer has expired!";
} // namespace

IncomingInvitations::IncomingInvitations(
    std::function<void(const RefPtr<Event>&)> send,
    std::function<void(bool, const std::string&, const std::string&)> finished)
    : send_(std::move(send)), finished_(std::move(finished))
{
}

IncomingInvitations::Invitation* IncomingInvitations::FindMutable(uint32_t joinId)
{
    for (Invitation& invitation : invitations_)
    {
        if (invitation.joinId == joinId)
            return &invitation;
    }
    return nullptr;
}

const IncomingInvitations::Invitation* IncomingInvitations::Find(uint32_t joinId) const
{
    for (const Invitation& invitation : invitations_)
    {
        if (invitation.joinId == joinId)
            return &invitation;
    }
    return nullptr;
}

uint32_t IncomingInvitations::NextToAsk() const
{
    // New invitations are appended, so the first match is the one waiting longest.
    for (const Invitation& invitation : invitations_)
    {
        if (!invitation.setAside)
            return invitation.joinId;
    }
    return 0;
}

int IncomingInvitations::SecondsLeft(uint32_t joinId, Clock::time_point now) const
{
    const Invitation* invitation = Find(joinId);
    // Uses the same comparison as Tick(), so an invitation due for rejection shows 0.
    if (invitation == nullptr || invitation->deadline <= now)
        return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(invitation->deadline - now).count();
    // Rounds up, so a countdown does not reach 0 while time remains: 1500 ms gives 2 and 1 ms
    // gives 1. Only a remainder below one millisecond, cut to 0 by the cast, gives 0 early.
    return static_cast<int>((left + 999) / 1000);
}

void IncomingInvitations::OnIndication(const GcpJoinIndicationEvent& event, const std::string& inviterName,
                                       int behaviour, Clock::time_point now)
{
    // The group protocol answered it itself (another version, security required).
    if (!event.CanBeAnswered())
        return;
    // Leaving here keeps the first deadline, so repeated requests cannot extend it, and no second
    // dialog is asked for.
    if (Find(event.joinId) != nullptr)
        return; // the inviter repeats its request while the answer is pending
    Invitation invitation;
    invitation.joinId = event.joinId;
    invitation.inviterName = SanitizePeerText(inviterName, kMaxPeerNameChars);
    invitation.inviterAddress = AddressToString(event.inviterAddress);
    invitation.title = SanitizePeerText(event.title, kMaxPeerReasonChars);
    invitation.description = SanitizePeerText(event.description, kMaxPeerReasonChars);
    invitation.furtherMembers = event.furtherParticipants;
    invitation.deadline = now + std::chrono::seconds(kAnswerSeconds);
    // Must come before the switch, because Accept(), Decline() and Ignore() look the entry up and
    // do nothing when it is missing.
    invitations_.push_back(invitation);
    switch (behaviour)
    {
    case AcceptAutomatically:
        Accept(event.joinId);
        break;
    case RejectAutomatically:
        Decline(event.joinId);
        break;
    case IgnoreAutomatically:
        // -1 asks for the full answer time, so the inviter gets the rejection about 60 seconds
        // later and not at once.
        Ignore(event.joinId, -1, now);
        break;
    // Ask and any unknown setting value end up here, so an unexpected number leaves the decision
    // to the user.
    default:
        NotifyValue(AspectAsk, static_cast<int32_t>(event.joinId));
        break;
    }
}

void IncomingInvitations::Accept(uint32_t joinId)
{
    if (FindMutable(joinId) == nullptr)
        return;
    send_(RefPtr<Event>(new GcpJoinResponseEvent(joinId)));
    End(joinId, true);
}

void IncomingInvitations::Decline(uint32_t joinId)
{
    if (FindMutable(joinId) == nullptr)
        return;
    Reject(joinId, kDeclineText, kDeclineCode);
    if (eventLine_)
        eventLine_("Reject invitation;");
    End(joinId, false);
}

void IncomingInvitations::Ignore(uint32_t joinId, int secondsLeft, Clock::time_point now)
{
    Invitation* invitation = FindMutable(joinId);
    // A second Ignore() must not restart the deadline of an invitation already set aside.
    if (invitation == nullptr || invitation->setAside)
        return;
    if (eventLine_)
        eventLine_("Ignore invitation");
    if (secondsLeft == 0)
    {
        Reject(joinId, kExpiredText, kExpiredCode);
        End(joinId, false);
        return;
    }
    invitation->setAside = true;
    // The deadline is counted anew from now: 25 seconds left gives now + 25 s, a negative value
    // now + 60 s.
    invitation->deadline = now + std::chrono::seconds(secondsLeft < 0 ? kAnswerSeconds : secondsLeft);
    // The dialog is gone; the answer follows at the deadline.
    NotifyValue(AspectEnded, static_cast<int32_t>(joinId));
    // The ringing stops now although the entry stays. Title and description are left empty because
    // nothing was accepted.
    Finished(false, std::string(), std::string());
}

void IncomingInvitations::Withdrawn(uint32_t joinId)
{
    if (FindMutable(joinId) == nullptr)
        return;
    End(joinId, false);
}

void IncomingInvitations::Tick(Clock::time_point now)
{
    // The ids are collected first because the loop below erases from invitations_, which would
    // invalidate the iteration.
    std::vector<uint32_t> expired;
    for (const Invitation& invitation : invitations_)
    {
        if (invitation.deadline <= now)
            expired.push_back(invitation.joinId);
    }
    for (uint32_t joinId : expired)
    {
        const Invitation* invitation = Find(joinId);
        // End() returns silently for an entry set aside, so that case is handled here, without a
        // second AspectEnded but with finished still run.
        const bool wasAside = invitation != nullptr && invitation->setAside;
        Reject(joinId, kExpiredText, kExpiredCode);
        if (wasAside)
        {
            // Its dialog ended when it was set aside; only the entry goes.
            invitations_.erase(std::remove_if(invitations_.begin(), invitations_.end(),
                                              [joinId](const Invitation& i) { return i.joinId == joinId; }),
                               invitations_.end());
            Finished(false, std::string(), std::string());
            continue;
        }
        End(joinId, false);
    }
}

void IncomingInvitations::Reject(uint32_t joinId, const std::string& text, uint16_t code)
{
    auto* reject = new GcpJoinRejectEvent(joinId, text, code);
    // An invitation whose time ran out was not answered by the user.
    reject->answerFlag = code == kExpiredCode ? 0 : 1;
    send_(RefPtr<Event>(reject));
}

void IncomingInvitations::End(uint32_t joinId, bool accepted)
{
    Invitation* invitation = FindMutable(joinId);
    if (invitation == nullptr)
        return;
    const bool wasAside = invitation->setAside;
    // Copied because the erase below destroys the strings that the pointer refers to.
    const std::string title = invitation->title;
    const std::string description = invitation->description;
    invitations_.erase(std::remove_if(invitations_.begin(), invitations_.end(),
                                      [joinId](const Invitation& i) { return i.joinId == joinId; }),
                       invitations_.end());
    if (wasAside)
        return; // told already when it was set aside
    // The entry is already gone at this point, so an observer calling NextToAsk() gets the next
    // waiting invitation and not this one.
    NotifyValue(AspectEnded, static_cast<int32_t>(joinId));
    Finished(accepted, title, description);
}

void IncomingInvitations::Finished(bool accepted, const std::string& title, const std::string& description)
{
    // Whatever the answer, the ringing of the invitation ends.
    DEBUG_INFO("invitation %s: the ringing is stopped", accepted ? "accepted" : "not accepted");
    // send_ is called without a test and must hold a function, whereas finished_ may be empty.
    send_(RefPtr<Event>(new StopAudioStreamsEvent()));
    if (finished_)
        finished_(accepted, title, description);
}
