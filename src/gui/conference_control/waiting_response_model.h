// WaitingResponseModel: the own outgoing invitations and the answers that came back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/subject.h"

// An invitee of an outgoing invitation.
struct Participant
{
    enum State
    {
        Waiting = 0,
        Joined = 1,
        Refused = 2,
        Withdrawn = 3,
        Failed = 4, // accepted, but the invitee could not reach every member
    };

    std::string forename;
    std::string surname;
    std::string nickname;
    std::string hostAddress; // as the user typed it
    uint16_t port = 0;
    uint32_t gcpUserIndex = 0; // the join id
    uint16_t responseCode = 0; // 0: no answer yet
    std::string reasonText;    // the answer's text, made safe (peer text); Failed: the text shown
    std::string displayName;   // once joined: the member's display name (made safe)
    State state = Waiting;
    bool sip = false;       // called through SIP: hostAddress is the SIP address, no join id
    int32_t contactId = -1; // a SIP call: the address-book contact that keys it
};

// Notifications (Subject::NotifyValue): WaitingListChanged the list changed (value: the number of entries).
class WaitingResponseModel : public Subject
{
public:
    static constexpr int32_t AspectChanged = Aspect::WaitingListChanged;
    static constexpr uint16_t kWithdrawCode = 22;

    explicit WaitingResponseModel(std::function<void(const RefPtr<Event>&)> send);

    // False when the same address and port wait already. The first invitee of a new series
    // (nobody waits any more) clears the list of the last one.
    bool AddParticipant(const Participant& participant);
    // A SIP call; false when the same SIP address is listed already. SIP calls are not
    // counted as waiting: they have no join id until the call finds the callee's address.
    bool AddSipParticipant(const Participant& participant);

    // The SIP module's answer to a call, by contact id. Found: the callee's working address,
    // which the caller now invites through the group protocol with joinId; the entry becomes
    // that invitation (false, nothing to invite, when no call of that contact waits). Failed:
    // the call's result code (SipCallResult or a SIP failure status) and the status text.
    bool OnSipFound(int32_t contactId, const std::string& address, uint16_t port, uint32_t joinId);
    void OnSipFailed(int32_t contactId, int32_t result, const std::string& statusText);
    // Whether a call of that contact waits for its answer.
    bool IsSipCallWaiting(int32_t contactId) const;

    // The answers, by join id.
    void OnRefused(uint32_t joinId, uint16_t code, const std::string& text);
    // joined: the new member's display name (made safe), which names the entry from now on;
    // empty keeps the name the entry had.
    void OnJoined(uint32_t joinId, const std::string& displayName = std::string());
    // The invitee accepted but could not reach every member; text: what the entry shows.
    void OnFailed(uint32_t joinId, const std::string& text);
    // Withdraws a waiting invitation (sends the group protocol its end, reason 22); false
    // when the entry does not wait.
    bool Withdraw(uint32_t joinId);

    const std::vector<Participant>& GetParticipants() const { return participants_; }
    const Participant* Find(uint32_t joinId) const;
    int CountWaiting() const;

    // The texts of a join that failed: what the invitee's entry shows and the event log's line.
    // unreached: the display names of the members the invitee could not reach, joined with
    // ", " (empty: none known).
    struct FailureTexts
    {
        std::string entry;
        std::string logLine;
    };
    static FailureTexts JoinFailureTexts(const std::string& invitee, const std::string& unreached,
                                         const std::function<std::string(const std::string&)>& translate);
    // The name an entry is shown and logged by: the joined member's display name, else the
    // contact's names, else the address (host and port).
    static std::string NameOf(const Participant& participant);
    // The text the list shows for an answer: the peer's own text when it sent one, else the
    // text of the code (a language key), with the code after it.
    static std::string ReasonKey(uint16_t code);
    // The text the list shows for a failed SIP call: the text of the result's key (translated)
    // and, for a SIP failure status, "(Error code: STATUS TEXT)"; proxySet: a SIP proxy is set.
    static std::string SipFailureText(uint16_t result, const std::string& statusText, bool proxySet,
                                      const std::function<std::string(const std::string&)>& translate);

private:
    Participant* FindMutable(uint32_t joinId);
    Participant* FindSipCall(int32_t contactId);

    std::function<void(const RefPtr<Event>&)> send_;
    std::vector<Participant> participants_;
};
