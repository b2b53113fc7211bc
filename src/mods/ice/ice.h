// Ice: the module thread that makes peers reachable: own candidates, public address, connectivity checks, NAT
// test.
//
// This is the module's public header: it brings in its events, its messages and the own
// candidate list that other modules read.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/message_admission.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "mods/ice/ice_connection_type_list.h"
#include "mods/ice/ice_environment.h"
#include "mods/ice/ice_events.h"
#include "mods/ice/ice_messages.h"
#include "mods/ice/ice_my_candidate_list.h"
#include "mods/ice/ice_pending_member.h"
#include "mods/ice/ice_send_budget.h"
#include "mods/ice/own_candidate_source.h"
#include "mods/ice/stun_keep_alive_timer.h"
#include "mods/ice/stun_message.h"
#include "mods/ice/stun_nat_test.h"
#include "mods/ice/stun_server_list.h"
#include "mods/ice/stun_timer.h"
#include "mods/ice/vorlan_dns.h"

// Publishes the own list of LAN neighbours to the group (a replicated list of kind 11,
// named by the own member id, owned by the own member). The application installs one that
// hands it to the list manager.
class IceConnectionTypePublisher
{
public:
    virtual ~IceConnectionTypePublisher() = default;
    // first: nothing was published since the last release, the list is announced anew.
    // False when the request could not be made (the next due publication repeats it).
    virtual bool Publish(uint32_t ownMemberId, const IceConnectionTypeList& types, bool first) = 0;
    // The own client left its group: the published list is released.
    virtual void Release() = 0;
};

// A copy of the module's state for tools and tests, refreshed after every item the
// module handles.
struct IceStatus
{
    struct Pair
    {
        sockaddr_in remote;
        int32_t state;
    };
    struct Member
    {
        uint32_t listId = 0;
        uint32_t joinId = 0;
        uint32_t memberId = 0;
        int32_t sipRequestId = -1;
        bool isMember = false;
        std::vector<IceCandidate> candidates;
        std::vector<Pair> pairs;
    };
    int32_t mode = 1;
    sockaddr_in localAddress;
    int32_t lastNatType = -1;
    int32_t stunState = 0;
    sockaddr_in publicAddress;
    std::vector<std::string> stunServers;
    std::vector<Member> members;
    IceConnectionTypeList connectionTypes;
};

class Ice : public EventHandler,
            public NetworkCommunicationNode,
            public Thread,
            public IceMessageHandler,
            public OwnCandidateSource,
            private IceEnvironment,
            private StunServerListOwner
{
public:
    static constexpr int32_t ModeWaitingForStun = 1;
    static constexpr int32_t ModeChecking = 2;
    static constexpr int32_t CheckTickMs = 100;
    static constexpr int32_t CheckPauseMs = 20;
    static constexpr int32_t ThreadPriority = 70;
    static constexpr int32_t PublishIntervalMs = 5000;
    // Received messages (STUN datagrams, the module's own messages) that may wait in the
    // queue at once; more are dropped, so a flood cannot grow the queue while the thread
    // pauses between checks.
    static constexpr int32_t MaxQueuedMessages = 256;
    // Candidates of one peer list that are taken over (the highest priorities): a real
    // client has a host candidate per interface plus a few reflexive ones, and every one
    // taken costs a series of checks. The same bound holds for the "prflx" candidates that
    // a peer's remote-candidate messages add to one pending member.
    static constexpr int32_t MaxPeerCandidates = 16;
    // Pending members that offers and answers may create: a group holds four members and
    // only a few joins are under way at once.
    static constexpr int32_t MaxPendingMembers = 16;
    // Of those, the ones from strangers that nothing has shown real yet (IsUnproven); when
    // room is needed the oldest of them gives way, so forged offers cannot lock out a real
    // peer, an expected answer or a member whose checks succeed.
    static constexpr int32_t MaxUnprovenPendingMembers = 8;
    // Join ids of invitations made or received that answers and offers may name.
    static constexpr size_t MaxExpectedJoinIds = 32;

    // News of the checks, on the module's thread: a pair succeeded, or every pair of a
    // pending member failed.
    struct CheckNews
    {
        enum Kind
        {
            PairSucceeded,
            MemberFailed
        };
        Kind kind;
        uint32_t listId;
        uint32_t joinId;
        uint32_t memberId;
        sockaddr_in remote; // the succeeded pair's peer candidate
    };
    // Set before Run; called for every piece of news (tools print them).
    void SetCheckObserver(std::function<void(const CheckNews&)> observer)
    {
        checkObserver_ = std::move(observer);
    }

    // The process-wide module, created on first use.
    static Ice* GetInstance();
    // Deletes the module (its thread must have ended).
    static void DeleteInstance();

    ~Ice() override;

    // EventReceiver: queues the event (a second Timer1sEvent is dropped while one waits;
    // everything is dropped after the own stop event).
    void Receive(const RefPtr<Event>& event) override;
    // NetworkCommunicationNode: the module does not forward messages downwards.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // Rebuilds the host candidates from the interface table and announces the local address.
    void CreateLocalCandidates();
    // A binding request to endpoint, with the username as USERNAME unless it is 0; returns
    // the transaction id behind the cookie.
    StunResponseId SendBindingRequest(const sockaddr_in& endpoint, uint32_t username);
    // A member left the own LAN: publish at the next second tick.
    void ConnectionTypesChanged() override;
    // Publishes the LAN list when due and changed.
    void PublishConnectionTypes();

    // Installs the publisher of the LAN list (none: nothing is published).
    void SetConnectionTypePublisher(std::shared_ptr<IceConnectionTypePublisher> publisher);
    std::shared_ptr<IceConnectionTypePublisher> GetConnectionTypePublisher() const { return publisher_; }
    // Test settings, before Run: the STUN port asked at every server, the pause after each
    // check and the NAT test's waits.
    void SetStunPort(uint16_t port) { stunPort_ = port; }
    void SetCheckPause(int32_t pauseMs) { checkPauseMs_ = pauseMs; }
    void SetNatTestWaits(const std::vector<int>& waitsMs) { natTest_.retransmitWaitsMs = waitsMs; }

    IceStatus GetStatus();
    // Whether a connectivity check toward address, for a pending member of joinId, has
    // succeeded (any thread; read from the status copy).
    bool HasSucceededPair(uint32_t joinId, const sockaddr_in& address);
    // Received messages queued and not yet handled.
    int32_t GetQueuedMessageCount() const { return admission_.Waiting(); }

    // IceMessageHandler: the module's messages, on its thread.
    void OnIceOffer(IceOfferMessage& message) override;
    void OnIceAnswer(IceAnswerMessage& message) override;
    void OnIceRemoteCandidate(IceRemoteCandidateMessage& message) override;
    void OnStunIncoming(StunIncomingMessage& message) override;

protected:
    void Entry() override;

private:
    Ice();

    // Event handlers, on the module's thread.
    void OnAppTerminate(RefPtr<Event> event);
    void OnJoinRequest(RefPtr<Event> event);
    void OnJoinIndication(RefPtr<Event> event);
    void OnJoinResponse(RefPtr<Event> event);
    void OnJoinReject(RefPtr<Event> event);
    void OnJoinNotification(RefPtr<Event> event);
    void OnJoinConfirm(RefPtr<Event> event);
    void OnJoinDisconnect(RefPtr<Event> event);
    void OnJoinRefuse(RefPtr<Event> event);
    void OnJoinAbort(RefPtr<Event> event);
    void OnConnectionAddition(RefPtr<Event> event);
    void OnLeaveConfirm(RefPtr<Event> event);
    void OnLeaveNotification(RefPtr<Event> event);
    void OnSocketChanged(RefPtr<Event> event);
    void OnModuleInitialized(RefPtr<Event> event);
    void OnDnsResult(RefPtr<Event> event);
    void OnListFailed(RefPtr<Event> event);
    void OnSecondTick(RefPtr<Event> event);
    void OnCheckTimer(RefPtr<Event> event);
    void OnKeepAliveTimer(RefPtr<Event> event);
    void OnTriggerNatTest(RefPtr<Event> event);
    void OnNatTestResult(RefPtr<Event> event);
    void OnUserServers(RefPtr<Event> event);
    void OnSipReturnedCandidates(RefPtr<Event> event);
    void OnSipRequestIceIp(RefPtr<Event> event);

    void HandleMessage(const RefPtr<NetMessage>& message);
    void SendAnswer(uint32_t joinId, const sockaddr_in& to);
    // A peer's list as it is taken over: at most MaxPeerCandidates of its candidates, then
    // the sender as a "prflx" candidate when the list lacks its endpoint.
    IceCandidateList TakePeerList(const IceCandidateList& received, const sockaddr_in& senderAddress,
                                  const char* what);
    // Makes room for a pending member from an offer or answer of joinId: false (with a log
    // line) when there is none. fromStranger tells whether no invitation names the join.
    bool MakeRoomForPendingMember(const char* what, const sockaddr_in& senderAddress, uint32_t joinId,
                                  bool& fromStranger);
    void ExpectJoinId(uint32_t joinId);
    bool IsExpectedJoinId(uint32_t joinId) const;
    // Tells the network module which senders are peers being checked (not the unproven).
    void PublishExpectedPeers();
    void StartChecks();
    void MarkMember(IcePendingMember& member, uint32_t memberId);
    void UpdateStatus();

    // IceEnvironment
    uint32_t NowMs() override;
    void SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to) override;
    IceCheckPermit PermitCheck(const sockaddr_in& to) override;
    void PauseAfterCheck() override;
    // Whether a datagram of the module's own (an answer, a hint) may go to the address now.
    bool MaySendTo(const sockaddr_in& to, const char* what);
    // Waits for the next queued object; while checks wait for the pause between checks to
    // pass, only until then (null: run them).
    QueueObject* NextObject();
    IceCandidateList GetOwnCandidates() override;
    void SendSipRequestIpResult(int32_t requestId, const sockaddr_in* endpoint) override;
    void SetMemberCandidates(uint32_t memberId, const IceCandidateList& list) override;
    IceConnectionTypeList& GetConnectionTypes() override { return currentTypes_; }
    void PairSucceeded(const IcePendingMember& member, const IceCandidatePair& pair) override;
    void PendingMemberFailed(const IcePendingMember& member) override;

    // StunServerListOwner
    void StopKeepAliveTimer() override;
    void SendEvent(const RefPtr<Event>& event) override { EventSender::SendEvent(event); }
    void RebuildHostCandidates() override { CreateLocalCandidates(); }
    std::vector<std::string> GetConfiguredServers() override;
    uint16_t GetLocalPort() override;
    bool StartResolver(const std::string& host, uint16_t port) override;
    IceMyCandidateList& GetOwnCandidateHolder() override { return IceMyCandidateList::GetInstance(); }

    // The queue and everything the timers' threads reach come first, so that they are
    // destroyed last.
    SafeQueue<QueueObject> queue_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> secondTickPending_{false};
    MessageAdmission admission_{"ICE", MaxQueuedMessages};
    StunTimer checkTimer_;
    StunKeepAliveTimer keepAliveTimer_;

    StunServerDescription serverDescription_;
    sockaddr_in localAddress_;
    int32_t mode_ = ModeWaitingForStun;
    bool groupListsTaken_ = false;
    StunNatTest natTest_;
    int32_t lastNatType_ = -1;
    std::unique_ptr<StunServerList> stunServers_;
    uint16_t stunPort_ = kStunDefaultPort;
    int32_t checkPauseMs_ = CheckPauseMs;
    // The pause between checks: no check goes before checksDueMs_; checksWaiting_ tells
    // that a check was held back for it.
    uint32_t checksDueMs_ = 0;
    bool checksWaiting_ = false;
    IceSendBudget sendBudget_;

    std::shared_ptr<IceConnectionTypePublisher> publisher_;
    bool hasPublished_ = false;
    IceConnectionTypeList currentTypes_;
    IceConnectionTypeList publishedTypes_;
    bool republish_ = false;
    uint32_t publishDeadlineMs_ = 0;

    IcePendingMemberList pending_;
    bool pendingFullLogged_ = false;
    std::vector<uint32_t> expectedJoinIds_; // oldest first
    std::function<void(const CheckNews&)> checkObserver_;
    std::vector<sockaddr_in> publishedPeers_;
    VorlanDns dns_;

    // The NAT test runs on a thread of its own so that peers' checks are still answered.
    std::thread natWorker_;
    std::atomic<bool> natRunning_{false};
    std::atomic<bool> natCancel_{false};

    Mutex statusLock_;
    IceStatus status_ GUARDED_BY(statusLock_);
};
