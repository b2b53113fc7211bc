// GcpStateMachine: the state data shared by the twelve group protocol states, and the state base class.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/gcp_messages.h"
#include "mods/gcp/group_info.h"
#include "mods/gcp/pack_packer.h"

class GcpStateMachine;
class GcpDataRequestEvent;

// Invitations in insertion order: (join id, socket address), at most 20. Each entry keeps when
// it was listed and when its inviter was last heard (a repeat of the request), so that
// invitations nobody answers or repeats any more can expire.
class GcpInvitationTable
{
public:
    static constexpr int kCapacity = 20;
    struct Entry
    {
        uint32_t joinId;
        sockaddr_in address;
        int64_t listedMs = 0;
        int64_t heardMs = 0;
    };

    // False when the table is full.
    bool Add(uint32_t joinId, const sockaddr_in& address, int64_t nowMs = 0);
    // Notes a repeat of a listed request; false when the join id is not listed.
    bool Touch(uint32_t joinId, int64_t nowMs);
    // How many entries were listed from address.
    int CountFrom(const sockaddr_in& address) const;
    // Removes the entry and closes the gap; false when it is not listed.
    bool Remove(uint32_t joinId);
    const Entry* Find(uint32_t joinId) const;
    // The entry whose address is address, or null.
    const Entry* FindByAddress(const sockaddr_in& address) const;
    const Entry& At(int index) const { return entries_[index]; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

// A ring of 40 refused invitations with the reply each one got (or none), so that a
// repeated request gets the same answer. Never emptied while the module lives.
class GcpCanceledInvitationList
{
public:
    static constexpr int kCapacity = 40;
    // Nothing when the join id is listed already.
    void Add(uint32_t joinId, const RefPtr<NetMessage>& reply);
    // Whether the join id is listed; reply is its stored reply (may be empty).
    bool Find(uint32_t joinId, RefPtr<NetMessage>& reply) const;

private:
    struct Entry
    {
        uint32_t joinId = 0;
        RefPtr<NetMessage> reply;
    };
    std::array<Entry, kCapacity> entries_;
    int position_ = 0;
};

// The base of the states. Each input has a slot; the base ignores it, a state overrides
// the slots it handles or defers (Defer puts the input aside until the next state change).
class GcpState
{
public:
    explicit GcpState(GcpStateMachine& machine, const char* name) : m(machine), name_(name) {}
    virtual ~GcpState() = default;
    const char* GetName() const { return name_; }

    virtual void Enter() {}
    virtual void JoinRequestEvent(GcpJoinRequestEvent&) {}
    virtual void JoinRejectEvent(GcpJoinRejectEvent&) {}
    virtual void JoinResponseEvent(GcpJoinResponseEvent&) {}
    virtual void JoinDisconnectEvent(GcpJoinDisconnectEvent&) {}
    virtual void LeaveRequestEvent(GcpLeaveRequestEvent&) {}
    virtual void DataRequestEvent(GcpDataRequestEvent&) {}
    virtual void TimerEvent() {}
    virtual void JoinRequestMessage(GcpJoinRequestMessage&) {}
    virtual void JoinDisconnectMessage(GcpJoinDisconnectMessage&) {}
    virtual void JoinConfirmMessage(GcpJoinConfirmMessage&) {}
    virtual void JoinAnnounceMessage(GcpJoinAnnounceMessage&) {}
    virtual void ConnectionAdditionMessage(GcpConnectionAdditionMessage&) {}
    virtual void ConnectionAdditionConfirmMessage(GcpConnectionAdditionConfirmMessage&) {}
    virtual void ConnectionMulticastMessage(GcpConnectionMulticastMessage&) {}
    virtual void LeaveAnnounceMessage(GcpLeaveAnnounceMessage&) {}
    virtual void LeaveRequestMessage(GcpLeaveRequestMessage&) {}
    virtual void LeaveConfirmMessage(GcpLeaveConfirmMessage&) {}
    virtual void TokenForwardMessage(GcpTokenForwardMessage&) {}
    virtual void TokenForwardConfirmMessage(GcpTokenForwardConfirmMessage&) {}
    virtual void TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage&) {}
    virtual void DataTransferMessage(GcpDataTransferMessage&) {}
    virtual void DataAcknowledgeMessage(GcpDataAcknowledgeMessage&) {}
    virtual void CompressedDataTransferMessage(GcpCompressedDataTransferMessage&) {}

protected:
    void ChangeState(GcpState& next);
    void Defer();

    GcpStateMachine& m;

private:
    const char* name_;
};

#define GCP_DEFER(Slot, Type)                                                                                \
    void Slot(Type&) override                                                                                \
    {                                                                                                        \
        Defer();                                                                                             \
    }

// ---- the states (one source file each under states/) ----

class IdleState : public GcpState
{
public:
    explicit IdleState(GcpStateMachine& machine) : GcpState(machine, "Idle") {}
    void Enter() override;
    void JoinRequestEvent(GcpJoinRequestEvent& event) override;
    void JoinRejectEvent(GcpJoinRejectEvent& event) override;
    void JoinRequestMessage(GcpJoinRequestMessage& message) override;
};

class InvitedState : public GcpState
{
public:
    explicit InvitedState(GcpStateMachine& machine) : GcpState(machine, "Invited") {}
    void JoinRejectEvent(GcpJoinRejectEvent& event) override;
    void JoinResponseEvent(GcpJoinResponseEvent& event) override;
    void JoinRequestMessage(GcpJoinRequestMessage& message) override;
    void JoinDisconnectMessage(GcpJoinDisconnectMessage& message) override;
};

class JoiningState : public GcpState
{
public:
    explicit JoiningState(GcpStateMachine& machine) : GcpState(machine, "Joining") {}
    void Enter() override;
    GCP_DEFER(JoinRequestEvent, GcpJoinRequestEvent)
    GCP_DEFER(LeaveRequestEvent, GcpLeaveRequestEvent)
    GCP_DEFER(DataRequestEvent, GcpDataRequestEvent)
    GCP_DEFER(JoinDisconnectMessage, GcpJoinDisconnectMessage)
    void TimerEvent() override;
    void JoinRequestMessage(GcpJoinRequestMessage& message) override;
    void ConnectionAdditionMessage(GcpConnectionAdditionMessage& message) override;
    // Gives the join up: tells the inviter (code) and the own modules, then idle.
    void GiveUp(uint16_t inviterCode);

private:
    uint32_t retryCount_ = 0;
    uint32_t groupSize_ = 0;
    uint32_t ownMemberId_ = 0;
    std::vector<uint32_t> expected_;
};

class InvitingState : public GcpState
{
public:
    explicit InvitingState(GcpStateMachine& machine) : GcpState(machine, "Inviting") {}
    void Enter() override;
    void JoinRequestEvent(GcpJoinRequestEvent& event) override;
    GCP_DEFER(LeaveRequestEvent, GcpLeaveRequestEvent)
    GCP_DEFER(DataRequestEvent, GcpDataRequestEvent)
    void TimerEvent() override;
    void JoinRequestMessage(GcpJoinRequestMessage& message) override;
    void JoinConfirmMessage(GcpJoinConfirmMessage& message) override;
    void JoinDisconnectMessage(GcpJoinDisconnectMessage& message) override;
    void JoinDisconnectEvent(GcpJoinDisconnectEvent& event) override;
};

class InvitationCompletedState : public GcpState
{
public:
    explicit InvitationCompletedState(GcpStateMachine& machine) : GcpState(machine, "InvitationCompleted") {}
    void Enter() override;
    GCP_DEFER(JoinRequestEvent, GcpJoinRequestEvent)
    GCP_DEFER(JoinDisconnectEvent, GcpJoinDisconnectEvent)
    GCP_DEFER(LeaveRequestEvent, GcpLeaveRequestEvent)
    GCP_DEFER(DataRequestEvent, GcpDataRequestEvent)
    GCP_DEFER(JoinRequestMessage, GcpJoinRequestMessage)
    GCP_DEFER(LeaveAnnounceMessage, GcpLeaveAnnounceMessage)
    GCP_DEFER(LeaveRequestMessage, GcpLeaveRequestMessage)
    GCP_DEFER(TokenAcknowledgeMessage, GcpTokenAcknowledgeMessage)
    void TimerEvent() override;
    void JoinDisconnectMessage(GcpJoinDisconnectMessage& message) override;
    void JoinConfirmMessage(GcpJoinConfirmMessage& message) override;
    void ConnectionAdditionConfirmMessage(GcpConnectionAdditionConfirmMessage& message) override;
    void ConnectionMulticastMessage(GcpConnectionMulticastMessage& message) override;
    // A group of one that never formed: back to inviting, or idle without invitations.
    void AbandonNewGroup();

private:
    void SendConnectionAddition(bool fromSettings);
    void GiveUpJoiner();

    bool confirmed_ = false;
    uint32_t rounds_ = 0;
    uint32_t ticks_ = 0;
};

// The deferring slots shared by the states that do not hold the token and wait on another
// member: waiting, the two token hand-over states and the exclusion.
class GcpHandOverState : public GcpState
{
public:
    using GcpState::GcpState;
    GCP_DEFER(JoinRequestEvent, GcpJoinRequestEvent)
    GCP_DEFER(JoinRejectEvent, GcpJoinRejectEvent)
    GCP_DEFER(JoinDisconnectEvent, GcpJoinDisconnectEvent)
    GCP_DEFER(LeaveRequestEvent, GcpLeaveRequestEvent)
    GCP_DEFER(DataRequestEvent, GcpDataRequestEvent)
    GCP_DEFER(JoinRequestMessage, GcpJoinRequestMessage)
    GCP_DEFER(JoinDisconnectMessage, GcpJoinDisconnectMessage)
};

class WaitingState : public GcpHandOverState
{
public:
    explicit WaitingState(GcpStateMachine& machine) : GcpHandOverState(machine, "Waiting") {}
    void Enter() override;
    GCP_DEFER(JoinConfirmMessage, GcpJoinConfirmMessage)
    void TimerEvent() override;
    void JoinAnnounceMessage(GcpJoinAnnounceMessage& message) override;
    void ConnectionAdditionMessage(GcpConnectionAdditionMessage& message) override;
    void ConnectionAdditionConfirmMessage(GcpConnectionAdditionConfirmMessage& message) override;
    void ConnectionMulticastMessage(GcpConnectionMulticastMessage& message) override;
    void LeaveAnnounceMessage(GcpLeaveAnnounceMessage& message) override;
    void LeaveRequestMessage(GcpLeaveRequestMessage& message) override;
    void TokenForwardMessage(GcpTokenForwardMessage& message) override;
    void TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message) override;
    void DataTransferMessage(GcpDataTransferMessage& message) override;
    void CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message) override;

    // Hands a taken transfer's module messages to the modules above.
    void DeliverTransfer(GcpDataTransferMessage& message);

private:
    void SendConnectionAddition();
    // Checks a data message's number and acknowledges it; true when it is to be delivered.
    bool AcceptData(const GcpDataTransferMessage& message);
    // A transfer another member passes on after it made a new token.
    void RelayedTransfer(GcpDataTransferMessage& message);

    bool pending_ = false;
    bool confirmed_ = false;
    int32_t retries_ = 0;
    uint32_t joinId_ = 0;
    uint32_t newMemberId_ = 0;
    uint32_t outOfWindow_ = 0; // data messages held back for their numbers, for the log
    std::vector<uint8_t> packBuffer_ = std::vector<uint8_t>(GcpWire::PackCapacity);
};

class TokenOwnedState : public GcpState
{
public:
    explicit TokenOwnedState(GcpStateMachine& machine) : GcpState(machine, "TokenOwned") {}
    void Enter() override;
    void JoinRequestEvent(GcpJoinRequestEvent& event) override;
    void JoinRejectEvent(GcpJoinRejectEvent& event) override;
    void JoinDisconnectEvent(GcpJoinDisconnectEvent& event) override;
    void LeaveRequestEvent(GcpLeaveRequestEvent& event) override;
    void DataRequestEvent(GcpDataRequestEvent& event) override;
    void TimerEvent() override;
    void JoinRequestMessage(GcpJoinRequestMessage& message) override;
    void JoinDisconnectMessage(GcpJoinDisconnectMessage& message) override;
    void JoinConfirmMessage(GcpJoinConfirmMessage& message) override;
    void TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message) override;
    void DataTransferMessage(GcpDataTransferMessage& message) override;
    void CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message) override;

private:
    void ForwardToken();
    void YieldToOtherHolder(GcpDataTransferMessage& message);
    void SendDataTransferMessage(GcpDataRequestEvent& request);
    void SendMultiDataTransferMessage(GcpDataRequestEvent& request);

    std::vector<uint8_t> packBuffer_ = std::vector<uint8_t>(GcpWire::PackCapacity);
    PackPacker packer_;
};

class SendingState : public GcpState
{
public:
    explicit SendingState(GcpStateMachine& machine) : GcpState(machine, "Sending") {}
    void Enter() override;
    GCP_DEFER(JoinRequestEvent, GcpJoinRequestEvent)
    GCP_DEFER(JoinRejectEvent, GcpJoinRejectEvent)
    GCP_DEFER(JoinDisconnectEvent, GcpJoinDisconnectEvent)
    GCP_DEFER(LeaveRequestEvent, GcpLeaveRequestEvent)
    GCP_DEFER(DataRequestEvent, GcpDataRequestEvent)
    GCP_DEFER(JoinDisconnectMessage, GcpJoinDisconnectMessage)
    GCP_DEFER(JoinConfirmMessage, GcpJoinConfirmMessage)
    GCP_DEFER(TokenAcknowledgeMessage, GcpTokenAcknowledgeMessage)
    void TimerEvent() override;
    void DataAcknowledgeMessage(GcpDataAcknowledgeMessage& message) override;
    // While relaying: a destination's answer with a later transfer than the one passed on.
    void DataTransferMessage(GcpDataTransferMessage& message) override;
    void CompressedDataTransferMessage(GcpCompressedDataTransferMessage& message) override;

private:
    // Every destination has the outstanding message: deliver it (not a relayed one), hold the token.
    void Finish();
    void TakeAnswer(GcpDataTransferMessage& message);

    uint32_t resends_ = 0;
};

class TokenConfirmState : public GcpHandOverState
{
public:
    explicit TokenConfirmState(GcpStateMachine& machine) : GcpHandOverState(machine, "TokenConfirm") {}
    void Enter() override;
    GCP_DEFER(JoinConfirmMessage, GcpJoinConfirmMessage)
    void TimerEvent() override;
    void TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message) override;

private:
    uint32_t retries_ = 0;
};

class TokenExpectedState : public GcpHandOverState
{
public:
    explicit TokenExpectedState(GcpStateMachine& machine) : GcpHandOverState(machine, "TokenExpected") {}
    void Enter() override;
    GCP_DEFER(JoinConfirmMessage, GcpJoinConfirmMessage)
    void TimerEvent() override;
    void TokenForwardMessage(GcpTokenForwardMessage& message) override;
    void TokenForwardConfirmMessage(GcpTokenForwardConfirmMessage& message) override;
    void TokenAcknowledgeMessage(GcpTokenAcknowledgeMessage& message) override;

private:
    uint32_t retries_ = 0;
};

class LeavingState : public GcpState
{
public:
    explicit LeavingState(GcpStateMachine& machine) : GcpState(machine, "Leaving") {}
    void Enter() override;
    void TimerEvent() override;
    void LeaveAnnounceMessage(GcpLeaveAnnounceMessage& message) override;

private:
    int32_t retries_ = 0;
};

class ExcludingState : public GcpHandOverState
{
public:
    explicit ExcludingState(GcpStateMachine& machine) : GcpHandOverState(machine, "Excluding") {}
    void Enter() override;
    GCP_DEFER(TokenAcknowledgeMessage, GcpTokenAcknowledgeMessage)
    void TimerEvent() override;
    void LeaveConfirmMessage(GcpLeaveConfirmMessage& message) override;

private:
    // Removes the excluded member from the table and reports it.
    void RemoveExcluded();

    uint32_t pending_[GroupInfo::kCapacity] = {};
    int32_t pendingCount_ = 0;
    int32_t listSize_ = 0;
    int32_t ticks_ = 0;
};

#undef GCP_DEFER

// What the states reach of the module: sending down, events, delivery up, deferral,
// the timer and the clock. The module implements it.
class GcpServices
{
public:
    virtual ~GcpServices() = default;
    // Hands a group protocol message to the network node.
    virtual void SendDown(const RefPtr<NetMessage>& message) = 0;
    // Broadcasts an event through the distributor.
    virtual void Broadcast(const RefPtr<Event>& event) = 0;
    // Hands a module message to the modules above (the group's demultiplexer).
    virtual void DeliverUp(const RefPtr<NetMessage>& message) = 0;
    // Marks the input being handled as deferred and puts it aside.
    virtual void DeferCurrent() = 0;
    // Moves the deferred inputs in front of the input queue, in their order.
    virtual void RequeueDeferred() = 0;
    virtual void StartTimer(int32_t ms) = 0;
    virtual void StopTimer() = 0;
    // Milliseconds of a steady local clock.
    virtual int64_t NowMs() = 0;
    // Whether address is an ICE-validated candidate of the invitee of joinId.
    virtual bool IsValidatedAddress(uint32_t joinId, const sockaddr_in& address) = 0;
    // Whether addresses are checked at all (IsValidatedAddress can ever say yes).
    virtual bool ChecksAddresses() = 0;
    // The own record and the SIP address of the settings.
    virtual UserInfo GetOwnSettingsRecord() = 0;
    virtual std::string GetOwnSipAddress() = 0;
    // The text of an English key in the user's language.
    virtual std::string Translate(const std::string& english) = 0;
    // The data request chain: whether a request was packed already, marking it, and the
    // request queued after it (all under the chain's lock).
    virtual bool IsTaken(GcpDataRequestEvent& request) = 0;
    virtual void MarkTaken(GcpDataRequestEvent& request) = 0;
    virtual GcpDataRequestEvent* NextRequest(GcpDataRequestEvent& request) = 0;
};

// The state data shared by all states.
class GcpStateMachine
{
public:
    static constexpr int kMaxLateNotifications = 20;
    // Token timing.
    static constexpr int64_t kTokenCircuitMs = 1000;
    static constexpr int64_t kWaitBaseMs = 3000;
    static constexpr int64_t kWaitPerIndexMs = 1250;
    static constexpr int32_t kRetryMs = 200;
    static constexpr uint32_t kMaxForwardRetries = 10;
    static constexpr uint32_t kMaxAcknowledgeRetries = 4;
    static constexpr uint32_t kMaxDataResends = 8;
    static constexpr int32_t kMaxLeaveRetries = 4;
    static constexpr int32_t kMaxAnnounceTicks = 4;
    // Joining.
    static constexpr int32_t kInviteRepeatMs = 2000;
    // Incoming invitations: the user's answer time, after which the invitation is refused
    // with code 20 (the GUI's timer does the same a little earlier), and the silence after
    // which an inviter counts as gone. Inviters repeat every 2 s outside a group and at
    // least every 1.5 s inside one, but a member admitting another joiner holds back its
    // first invitation for up to 24 s: 30 s covers that. One inviter address holds at most
    // kMaxInvitationsPerAddress entries, so that one socket cannot fill the table.
    static constexpr int64_t kInvitationAnswerMs = 62000;
    static constexpr int64_t kInviterSilentMs = 30000;
    static constexpr int kMaxInvitationsPerAddress = 2;
    // An invitation that gave way in a full table is not listed again for this long, so that
    // a stranger repeating many requests cannot keep the table churning (each newcomer
    // pushing out the last one, a real invitation among them); kMaxDroppedInvitations such
    // join ids are remembered.
    static constexpr int64_t kDroppedHoldMs = 30000;
    static constexpr size_t kMaxDroppedInvitations = 128;
    // While strangers press on the table (a request found it full, or came back after it
    // gave way, within kPressureMs), an invitation whose inviter has not answered a check
    // kConfirmMs after it was listed gives way too: a real inviter answers the first checks
    // within a second, and the GUI asks one invitation at a time, the oldest first, so that
    // forged ones listed before a real one must not wait for their answer time.
    static constexpr int64_t kPressureMs = 30000;
    static constexpr int64_t kConfirmMs = 3000;
    // A member heard within this time is alive: nobody excludes it for silence. A live
    // member is heard at least once per token circuit (about 1000 ms, longer on a loaded
    // machine); a silent one is announced 1800 ms (data) or 2200 ms (token) after it was
    // last asked, and the announcement is repeated for another 800 ms, so that its later
    // copies pass.
    static constexpr int64_t kAliveMemberMs = 2400;
    static constexpr int32_t kJoinRetryMs = 300;
    static constexpr uint32_t kJoinGiveUpMs = 16000;
    static constexpr int32_t kConnectionRetries = 5;
    static constexpr uint32_t kAnnounceTicksPerRound = 5;
    static constexpr uint32_t kMaxAnnounceRounds = 15;
    // Candidates of one peer list that are taken over from group messages, and lists of
    // one candidate group list: the bounds the ICE module applies to offers.
    static constexpr int kMaxPeerCandidates = 16;
    static constexpr int kMaxGroupLists = GroupInfo::kCapacity;

    explicit GcpStateMachine(GcpServices& services);

    // Makes IdleState current and runs its Enter.
    void Start();

    GcpState& Current() { return *current_; }
    void ChangeState(GcpState& next);
    void Defer() { services.DeferCurrent(); }

    // Sending helpers (the message is owned by the handle made here).
    void Send(NetMessage* message);
    void SendTo(NetMessage* message, const sockaddr_in& address);
    void SendToMember(NetMessage* message, uint32_t memberId);
    void SendToOthers(NetMessage* message);
    void SendToSuccessor(NetMessage* message);
    void Broadcast(Event* event);

    uint32_t GetTokenHoldTime();
    uint32_t GetTokenWaitTime();
    void TouchToken() { lastTokenTimeMs = services.NowMs(); }

    // The join request to one outgoing invitation, as the inviting states repeat it.
    GcpJoinRequestMessage* BuildJoinRequest(uint32_t joinId, uint32_t furtherParticipants);
    // Re-sends the join requests of the outgoing invitations from firstIndex on.
    void SendJoinRequests(int firstIndex);
    // Sends a join request to each invitee of the event and lists it as an outgoing
    // invitation. The further participants are the others counted (members, and invitations
    // still open) and the event's invitees but one; the request mark goes out only with
    // withRequestMark (from within a group).
    void SendInvitations(const GcpJoinRequestEvent& event, int32_t othersCounted, bool withRequestMark);
    // The connection addition that introduces the own member to a joiner.
    GcpConnectionAdditionMessage* BuildConnectionAddition(uint32_t joinId, uint32_t joinerId,
                                                          const UserInfo& ownRecord, bool withoutLast);
    // Whether a join confirmation from source may accept the outgoing invitation: it comes
    // from the invited address or from a candidate of the invitee that ICE validated.
    bool IsInviteeAddress(const GcpInvitationTable::Entry& invitee, const sockaddr_in& source);
    // Whether the join confirmation answers a listed outgoing invitation from an address
    // of its invitee (IsInviteeAddress).
    bool ConfirmsInvitation(const GcpJoinConfirmMessage& message);
    // Makes the confirming invitee the joiner: its record (candidates capped, the address it
    // was seen at first) with a reserved member id; its invitation leaves the outgoing table.
    void TakeJoiner(const GcpJoinConfirmMessage& message, const sockaddr_in& source);
    // Handles an invitation as the idle state does; true when it was listed and shown.
    bool ReceiveInvitation(GcpJoinRequestMessage& message, bool setRequestFlagOnRefusal);
    // Drops the unanswered incoming invitations whose answer time is over (answered for the
    // user with code 20, as the GUI's answer timer does) or whose inviter stopped repeating
    // its request; the GUI learns of each through a GcpJoinAbortEvent. Not while joining,
    // where the table holds the accepted invitation. The invited state ends with its last
    // invitation. The module calls it about once a second while HasInvitationsToExpire.
    void ExpireInvitations();
    // Whether ExpireInvitations has anything to look at (an incoming invitation is listed).
    bool HasInvitationsToExpire() const { return !incoming.IsEmpty() || current_ == &invited; }
    // Accepts the listed invitation: confirmation, refusal of the others, joining.
    void AcceptInvitation(uint32_t joinId);
    // Withdraws every outgoing invitation with the code; each is recorded as canceled.
    void WithdrawInvitations(uint16_t code, const std::string& text);
    // The user's rejection of an incoming invitation: with the answer flag set, a listed
    // inviter gets the refusal, stored so that repeats of its request get the same one;
    // with the flag clear (or, where recordUnlisted, with the join id not listed) the join
    // id is recorded without a reply. The invitation leaves the incoming table.
    void RejectInvitation(const GcpJoinRejectEvent& event, bool recordUnlisted);

    // A received group protocol message, where the module hands every one: dropped unless it
    // comes from a known address of the member it names (a token forward only from the ring
    // predecessor), else noted (NoteSender) and handed to the current state's slot.
    void HandleMessage(GcpMessage& message);
    // Whether a message that names a member came from one of that member's addresses
    // (and a token forward from the ring predecessor).
    bool IsFromKnownSender(GcpMessage& message);

    // What a received message tells of its sender before a state handles it: the member at
    // its source was heard now, and a token acknowledgement or data shows who holds the
    // token. The module calls it for every message from a known sender.
    void NoteSender(const GcpMessage& message);
    // Notes that the member was heard now.
    void NoteHeard(uint32_t member);
    // Whether a leave announcement (announcer, announced) may be taken by a member that
    // does not hold the token. Members are excluded by the token holder when they fall
    // silent, and announced by their successor when they ask to leave while holding the
    // token. So an announcement naming another member that was heard within
    // kAliveMemberMs is taken only from that member's successor while it holds the token,
    // or for a joiner still being admitted; one naming the own member only from the holder.
    // The announcer's address is checked by the module.
    bool MayAnnounceLeave(uint32_t announcer, uint32_t announced);
    // Whether a leave request of requester may be taken: only from the predecessor, which
    // sends it while holding the token.
    bool MayRequestLeave(uint32_t requester);
    // Forgets the senders heard and the holder (a group ended).
    void ForgetSenders()
    {
        heardMs_.clear();
        tokenHolderId_ = 0;
    }
    // The member last seen taking the token or sending data (0: none seen).
    uint32_t TokenHolder() const { return tokenHolderId_; }

    // Late join notifications.
    void StoreLateJoinNotification(const GcpJoinNotificationEvent& notification);
    void SendLateJoinNotification(uint32_t joinId);
    void SendLateJoinNotifications();
    void DropLateJoinNotification(uint32_t memberId);

    // Hands a delivered data message's module messages to the modules above.
    void DeliverLocally(NetMessage& outstandingMessage);

    // Completing the last transfer of a holder that vanished. Only the holder sends, one
    // transfer at a time, each acknowledged by all its destinations before the next: so of a
    // holder that died while sending, only its last transfer can have reached some of its
    // destinations and not others. Every member keeps a copy of the last transfer it took
    // from another member, and the last sequence it took from each; a member that makes a
    // new token first passes its copy on, as a relayed transfer, to that transfer's other
    // destinations (SendingState, with relaying set) before it sends anything of its own. A
    // destination that took a later transfer than the relayer (by the sequences the relayed
    // transfer carries) answers with its own copy instead of an acknowledgement; the relayer
    // takes it and passes that one on. So every surviving destination delivers the transfer,
    // and before anything sent after it.
    struct KeptTransfer
    {
        uint32_t sender = 0; // 0: nothing kept
        uint32_t sequence = 0;
        bool packed = false; // a pack (payload and packing), or one module message serialized
        uint8_t packing = 0;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> destinations; // the member ids it was addressed to
    };
    enum class Relayed
    {
        Known,    // taken before, or from the own member or nobody
        New,      // new here, for other members only
        NewForMe, // new here and addressed to the own member: to be delivered
    };
    // Keeps a copy of a transfer taken from another member: its destinations are those of
    // its block, or every member but its sender.
    void KeepTransfer(const GcpDataTransferMessage& message);
    // The kept transfer (none kept: an empty pack of no sender, to every other member) as a
    // relayed transfer of the own member, addressed to its destinations that are members,
    // the own member aside; null when the kept module message cannot be read back.
    RefPtr<NetMessage> BuildRelay();
    // Run by the member that makes a new token: passes its kept transfer on before it holds
    // the token (or takes it at once when nobody is to get the copy).
    void StartRelay();
    // A relayed transfer received: whether it is new here and for the own member; a new one
    // is noted as taken and kept.
    Relayed TakeRelayed(const GcpDataTransferMessage& message);
    // Whether the relayer of a relayed transfer lacks the own kept transfer.
    bool RelayerLacksKept(const GcpDataTransferMessage& relayed) const;
    void ForgetTransfers();

    KeptTransfer kept;
    std::map<uint32_t, uint32_t> takenSequences; // last sequence taken, by sender
    bool relaying = false;

    // The bounds on received candidates (see kMaxPeerCandidates).
    static void CapCandidates(IceCandidateList& list);
    static void CapCandidates(UserInfo& record);
    static void CapCandidates(IceCandidateGroupList& lists);
    // Puts the address a record's owner was seen at in front of its candidates when
    // they lack it, so that the member is reached where it was heard.
    static void AddSeenAddress(UserInfo& record, const sockaddr_in& seen);

    GcpServices& services;
    GroupInfo& group;

    GcpInvitationTable outgoing;
    GcpInvitationTable incoming;
    std::string title;
    std::string description;
    struct Joiner
    {
        sockaddr_in address;
        uint32_t joinId = 0;
        UserInfo record;
    } joiner;
    uint32_t tokenForwarderId = 0;
    uint32_t excludedMemberId = 0;
    GcpCanceledInvitationList canceled;
    std::vector<RefPtr<Event>> lateNotifications; // GcpJoinNotificationLateEvent each
    RefPtr<NetMessage> outstanding;
    int64_t lastTokenTimeMs = 0;
    // Set by the module when the application ends.
    bool terminating = false;

    IdleState idle{*this};
    InvitedState invited{*this};
    JoiningState joining{*this};
    InvitingState inviting{*this};
    InvitationCompletedState invitationCompleted{*this};
    WaitingState waiting{*this};
    TokenOwnedState tokenOwned{*this};
    SendingState sending{*this};
    TokenConfirmState tokenConfirm{*this};
    TokenExpectedState tokenExpected{*this};
    LeavingState leaving{*this};
    ExcludingState excluding{*this};

private:
    GcpState* current_ = &idle;
    // Whether an invitation from source may be refused automatically (and shown) now: one
    // address gets kMaxInvitationsPerAddress such refusals within kInviterSilentMs; notes it.
    bool NoteAutomaticRefusal(const sockaddr_in& source);
    // Whether the join id gave way in a full table less than kDroppedHoldMs ago.
    bool WasDropped(uint32_t joinId, int64_t nowMs) const;
    // ReceiveInvitation's answers: an invitation of another version or asking for security is
    // refused (recorded, answered, indicated; dropped when its address was refused too often),
    // a new one is indicated to the GUI.
    void RefuseInvitation(const GcpJoinRequestMessage& message, const sockaddr_in& source, bool requestFlag);
    void IndicateInvitation(const GcpJoinRequestMessage& message, const sockaddr_in& source,
                            bool requestMark);
    // Makes room in the full incoming table for a new invitation: the entry heard least
    // recently of those whose inviter no check has confirmed goes (noted as dropped, the GUI
    // told). False when every entry is confirmed: those come first.
    bool MakeRoomForInvitation(uint32_t joinId, const sockaddr_in& source, int64_t nowMs);
    // Removes the listed invitation for a newer one or for a missing confirmation: noted as
    // dropped, the GUI told.
    void DropInvitation(const GcpInvitationTable::Entry& entry, int64_t nowMs, const char* why);

    uint32_t refusedInvitations_ = 0; // invitations not listed for their address's share
    std::vector<std::pair<sockaddr_in, int64_t>> automaticRefusals_; // (inviter, when), the last 20
    std::vector<std::pair<uint32_t, int64_t>> droppedInvitations_;   // (join id, when), oldest first
    int64_t pressureUntilMs_ = 0;
    uint32_t tokenHolderId_ = 0;
    uint32_t refusedSenders_[17] = {};                  // messages from unknown senders, by message number
    std::vector<std::pair<uint32_t, int64_t>> heardMs_; // (member id, when last heard)
    std::vector<uint8_t> keepBuffer_;                   // a kept module message being written
};

// A request of a module above to deliver one message to the group (event 24). Queued
// straight into the module's input queue by Gcp::SendNetMessage.
class GcpDataRequestEvent : public Event
{
public:
    explicit GcpDataRequestEvent(const RefPtr<NetMessage>& message)
        : Event(EventId::GcpDataRequest), message(message)
    {
    }
    RefPtr<NetMessage> message;
    // Guarded by the module's data request lock; next holds a GcpDataRequestEvent.
    RefPtr<Event> next;
    bool taken = false;
};
