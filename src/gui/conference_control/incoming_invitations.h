// IncomingInvitations: invitations that wait for the user's answer, each with its one deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/subject.h"

class GcpJoinIndicationEvent;

// Every invitation (by join id) is answered once: accepted, declined (reason 1), rejected
// when its time has run out (reason 20), or dropped when the inviter withdrew it; then it is
// gone with its deadline. An invitation the user set aside (Ignore) keeps its deadline and
// is rejected when it passes. A repeated indication of a waiting invitation changes nothing.
// The 100 ms tick (Tick) runs the deadlines, so the model needs no timer of its own.
//
// Notifications (Subject::NotifyValue, value the join id as a signed 32-bit number):
// InvitationAsked an invitation waits for the user's answer (show the dialog), InvitationEnded it ended.
class IncomingInvitations : public Subject
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int32_t AspectAsk = Aspect::InvitationAsked;
    static constexpr int32_t AspectEnded = Aspect::InvitationEnded;
    static constexpr int kAnswerSeconds = 60;
    static constexpr uint16_t kDeclineCode = 1;
    static constexpr uint16_t kAlreadyInConferenceCode = 18;
    static constexpr uint16_t kExpiredCode = 20;

    // The invitation behaviour setting ("auto_accept_invitation").
    enum Behaviour
    {
        Ask = 0,
        AcceptAutomatically = 1,
        IgnoreAutomatically = 2,
        RejectAutomatically = 3,
    };

    struct Invitation
    {
        uint32_t joinId = 0;
        std::string inviterName; // peer text, made safe
        std::string inviterAddress;
        std::string title;       // peer text, made safe
        std::string description; // peer text, made safe
        uint32_t furtherMembers = 0;
        Clock::time_point deadline;
        bool setAside = false; // ignored: no dialog, rejected at the deadline
    };

    // send: hands an event to the modules; finished(accepted, title, description) runs
    // after each answer (the conference model takes the title and description of an
    // accepted one).
    IncomingInvitations(std::function<void(const RefPtr<Event>&)> send,
                        std::function<void(bool, const std::string&, const std::string&)> finished);

    // Where the user's answers are logged: the text key of the line ("Reject invitation;",
    // "Ignore invitation").
    void SetEventLine(std::function<void(const std::string& key)> line) { eventLine_ = std::move(line); }

    // An invitation arrived; the behaviour decides at once or asks the user.
    void OnIndication(const GcpJoinIndicationEvent& event, const std::string& inviterName, int behaviour,
                      Clock::time_point now);
    void Accept(uint32_t joinId);
    void Decline(uint32_t joinId);
    // Set aside with the seconds left (below 0: the full 60); 0 rejects at once.
    void Ignore(uint32_t joinId, int secondsLeft, Clock::time_point now);
    // The inviter withdrew it (the group protocol's abort at the invitee).
    void Withdrawn(uint32_t joinId);
    // Rejects (reason 20) every invitation whose deadline has passed.
    void Tick(Clock::time_point now);

    const Invitation* Find(uint32_t joinId) const;
    // The oldest invitation that waits for the user (not set aside), 0 when none.
    uint32_t NextToAsk() const;
    size_t GetCount() const { return invitations_.size(); }
    // Whole seconds left to answer, 0 when past or unknown.
    int SecondsLeft(uint32_t joinId, Clock::time_point now) const;

private:
    Invitation* FindMutable(uint32_t joinId);
    // Takes the invitation out, tells the observers and runs finished.
    void End(uint32_t joinId, bool accepted);
    void Reject(uint32_t joinId, const std::string& text, uint16_t code);
    // An answer was given (or the invitation set aside or expired): the ringing stops
    // (StopAudioStreamsEvent) and finished runs.
    void Finished(bool accepted, const std::string& title, const std::string& description);

    std::function<void(const RefPtr<Event>&)> send_;
    std::function<void(bool, const std::string&, const std::string&)> finished_;
    std::function<void(const std::string&)> eventLine_;
    std::vector<Invitation> invitations_;
};
