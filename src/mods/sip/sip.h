// Sip: the SIP module. Registers the user's SIP account at a registrar, calls SIP addresses
// and answers calls; the INVITE and its 200 OK carry only the two sides' address candidates.
//
// This is the module's public header: it also brings in its events, the account record,
// the payload and the digest builders.
#pragma once

#include <netinet/in.h>
#include <osip2/osip.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/message_admission.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "base/timer/global_timer.h"
#include "mods/ice/own_candidate_source.h"
#include "mods/sip/sip_address.h"
#include "mods/sip/sip_callee_list.h"
#include "mods/sip/sip_digest.h"
#include "mods/sip/sip_events.h"
#include "mods/sip/sip_osip.h"
#include "mods/sip/sip_outgoing_message.h"
#include "mods/sip/sip_payload.h"
#include "mods/sip/sip_random.h"
#include "mods/sip/sip_user_info.h"

class SipIncomingMessage;

// One object that is an event handler, the node above the network module for SIP
// datagrams (module id 0x1006) and a thread. Everything but Receive and ReceiveNetMessage
// runs on its own thread, libosip2 included, so its state needs no lock. It sends through
// the network module's socket and never opens one of its own.
//
// A registration starts once both the account (SetSipUserInfoEvent) and the own addresses
// (IcePublicIpEvent with the search ended) are known, and again whenever one changes. A
// call (SipInitiateCallEvent) sends an INVITE with the own candidates to the proxy, or to
// the registrar without one; the callee's candidates from the 200 OK go to ICE, whose
// answer ends the call with SipReturnedIpEvent. An INVITE for the own user that comes from
// the registrar or proxy is answered with a 200 OK carrying the own candidates, and the
// caller's candidates go to ICE.
//
// The stack's own retransmission timers are not run: the module resends REGISTER requests
// itself on its 100 ms tick, and INVITEs are not resent.
class Sip : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    // The times the module works with; tests shorten them before the thread runs.
    struct Timing
    {
        int32_t registerResendMs = 3000;       // a REGISTER without final answer is resent after this
        int32_t registerResends = 4;           // resends before the attempt ends with result 1
        int32_t callTimeoutMs = 35000;         // a call without result ends with result 1 after this
        int32_t keepAliveMs = 20000;           // period of the CR LF CR LF keep-alive to the registrar
        int32_t transactionLifetimeMs = 64000; // a transaction is released this long after it began
    };

    // Received datagrams that may wait in the queue at once; more are dropped.
    static constexpr int32_t MaxQueuedMessages = 256;

    Sip();
    ~Sip() override;

    // Received datagrams queued and not yet handled.
    int32_t GetQueuedMessageCount() const { return admission_.Waiting(); }

    // The module object while one exists.
    static Sip* GetInstance();

    void Receive(const RefPtr<Event>& event) override;
    // Nothing sits above this module: a call is a programming error, the message is dropped.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    void SetTiming(const Timing& timing) { this->timing_ = timing; }
    // Where the own candidates for call bodies come from (the ICE module); set before the
    // thread runs. Without one the bodies carry no candidates.
    void SetOwnCandidateSource(OwnCandidateSource* source) { ownCandidates_ = source; }

protected:
    void Entry() override;

    // The SIP fuzz targets drive the datagram handling and the requests directly, without the
    // thread.
    friend struct SipDatagramFuzzProbe;
    friend struct SipResponseFuzzProbe;

private:
    // A copy of the own candidates from the source; empty without one.
    IceCandidateList OwnCandidates();

    // Event handlers.
    void OnAppTerminate(RefPtr<Event> event);
    void OnProfileShutdown(RefPtr<Event> event);
    void OnNetworkSocketChanged(RefPtr<Event> event);
    void OnTimer100ms(RefPtr<Event> event);
    bool HasTickWork() const;
    void OnIcePublicIp(RefPtr<Event> event);
    void OnIceSipRequestIpResult(RefPtr<Event> event);
    void OnSipInitiateCall(RefPtr<Event> event);
    void OnSetSipUserInfo(RefPtr<Event> event);
    void OnUnregisterSip(RefPtr<Event> event);

    // Transaction layer (sip.cpp).
    bool InitTransactionLayer();
    void ReleaseTransactionLayer();
    // Creates a transaction of the kind for request (which it takes), queues the request
    // for sending and runs the transactions. False when the stack refused the request.
    bool StartClientTransaction(osip_fsm_type_t kind, OsipMessage request);
    // Runs the queued events of every transaction; calls from inside a callback only ask
    // the outer run to go round once more.
    void RunTransactions();
    void ReleaseOldTransactions(uint32_t nowMs);
    void HandleNetMessage(const RefPtr<NetMessage>& message);
    void HandleDatagram(const SipIncomingMessage& datagram);
    bool IsFromServer(const sockaddr_in& from);
    // The registrar's or proxy's host at the account's port; false when the host is empty,
    // not ASCII or does not resolve.
    bool ResolveServer(const std::string& host, sockaddr_in& address) const;
    // Sends one SIP message to the proxy (requests other than REGISTER, and responses) or
    // the registrar. 0 when it went to the network module, -1 otherwise.
    int SendSipMessage(osip_message_t* message);
    bool SendDatagram(const std::string& bytes, const sockaddr_in& to);

    static int SendCallback(osip_transaction_t* transaction, osip_message_t* message, char* host, int port,
                            int socket);
    static void MessageCallback(int type, osip_transaction_t* transaction, osip_message_t* message);
    static Sip* FromTransaction(osip_transaction_t* transaction);

    // Registration (sip_registration.cpp).
    void Register();
    void Unregister();
    bool BuildRegisterRequest(osip_message_t* message, osip_uri_t* requestUri);
    void ResendRegister();
    void OnRegisterSuccess(osip_message_t* response);
    void OnRegisterFailure(osip_message_t* response);
    void UpdateServerSeenContact(osip_message_t* response);
    void RegistrationDuties(uint32_t nowMs);
    void KeepAlive(uint32_t nowMs);
    void ReportRegister(int32_t result, const std::string& text = std::string());
    void EndRegisterAttempt(int32_t result, const std::string& text = std::string());
    bool IsCurrentRegistration(osip_message_t* response) const;

    // Calls (sip_calls.cpp).
    bool BuildInviteRequest(osip_message_t* message, osip_uri_t* requestUri, const SipCallee& callee);
    bool BuildInviteOk(osip_message_t* answer, osip_message_t* invite);
    void OnInviteOk(osip_message_t* response);
    void OnInviteFailure(osip_message_t* response);
    void OnInviteReceived(osip_message_t* request);
    void ReportCall(int32_t contactId, int32_t result, const std::string& text = std::string());

    // Texts of the headers.
    std::string Domain() const;
    std::string ViaText(const sockaddr_in& address, const std::string& branch) const;
    std::string ContactText(const sockaddr_in& address) const;
    // Whether the account's user, domain and registrar can stand in headers.
    bool HasUsableAccountTexts() const;

    static Sip* instance;

    Timing timing_;
    OwnCandidateSource* ownCandidates_ = nullptr;

    // The account and what is known.
    SipUserInfo account_;
    bool accountKnown_ = false;
    bool addressesKnown_ = false;
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> tickQueued_{false};
    std::atomic<bool> tickWanted_{true};
    TickWish tenthTicks_{TickWish::Rate::Tenth}; // the process timer's 100 ms ticks (module thread)

    sockaddr_in localAddress_;             // in Via headers
    sockaddr_in contactAddress_;           // REGISTER's Contact, the INVITE retry's Via
    sockaddr_in serverSeenContactAddress_; // INVITE's Contact, authorised REGISTER's Contact
    sockaddr_in registrarAddress_;         // resolved by Register, used by Unregister

    // Registration state.
    bool registerPending_ = false;
    bool registered_ = false;
    bool registerFailed_ = false;
    bool unregisterPending_ = false;
    int32_t resendCount_ = 0;
    int32_t challengeCount_ = 0;
    int32_t cseqNumber_ = 0;
    uint32_t lastSendMs_ = 0;
    OsipMessage requestA_; // resends, and after a challenge the authorised request
    OsipMessage requestB_; // the request an unregister is made from

    SipCalleeList callees_;

    // The stack and the transactions this module made, with their start times.
    struct TransactionEntry
    {
        osip_transaction_t* transaction;
        uint32_t startMs;
    };
    osip_t* osip_ = nullptr;
    std::vector<TransactionEntry> transactions_;
    bool runningTransactions_ = false;
    bool runAgain_ = false;

    uint32_t keepAliveClockMs_;

    SafeQueue<QueueObject> queue_;
    // Every datagram the network cannot classify comes here, so a flood is bounded.
    MessageAdmission admission_{"SIP", MaxQueuedMessages};
};
