// Sip: construction, the event and message queue, the thread loop, the libosip2 transaction layer,
// sending and receiving SIP datagrams, and the helpers that write header texts.
#include "mods/sip/sip.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/net_message/host_address.h"
#include "base/timer/timer.h"
#include "config/config.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network.h"

// Runs SIP signalling in a module thread on top of libosip2. Receive and ReceiveNetMessage only
// queue work, and the loop in Entry hands it to the event handlers and HandleNetMessage. Outgoing
// requests enter through StartClientTransaction and datagrams through HandleDatagram; both end in
// RunTransactions, whose state machines call back through SendCallback to send and MessageCallback
// to report. The transaction layer must exist before either path works and is released when the
// loop ends.
Sip* Sip::instance = nullptr;

namespace
{

std::string DottedAddress(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr)
        return "0.0.0.0";
    return text;
}

// Datagrams of only CR and LF are keep-alives (RFC 5626); they carry nothing to parse.
bool IsKeepAlive(const std::vector<uint8_t>& data)
{
    for (uint8_t byte : data)
    {
        if (byte != '\r' && byte != '\n')
            return false;
    }
    return true;
}

bool IsRequestOf(const osip_message_t* message, const char* method)
{
    // SIP method names are case-sensitive, so the comparison is exact; responses have no method
    // and fail the earlier checks.
    return message != nullptr && MSG_IS_REQUEST(message) && message->sip_method != nullptr &&
           std::strcmp(message->sip_method, method) == 0;
}

} // namespace

Sip::Sip()
    : localAddress_(ZeroIPv4Address()), contactAddress_(ZeroIPv4Address()),
      serverSeenContactAddress_(ZeroIPv4Address()), registrarAddress_(ZeroIPv4Address()),
      keepAliveClockMs_(GetTimeMs())
{
    Connect(EventId::AppTerminate, &Sip::OnAppTerminate);
    Connect(EventId::SipInitiateCall, &Sip::OnSipInitiateCall);
    Connect(EventId::IcePublicIp, &Sip::OnIcePublicIp);
    Connect(EventId::IceSipRequestIpResult, &Sip::OnIceSipRequestIpResult);
    Connect(EventId::NetworkSocketChanged, &Sip::OnNetworkSocketChanged);
    Connect(EventId::SetSipUserInfo, &Sip::OnSetSipUserInfo);
    Connect(EventId::UnregisterSip, &Sip::OnUnregisterSip);
    Connect(EventId::Timer100ms, &Sip::OnTimer100ms);
    Connect(EventId::ProfileShutdown, &Sip::OnProfileShutdown);
    instance = this;
}

Sip::~Sip()
{
    // The thread must have ended (the module stack waits for it); stop it here otherwise,
    // so that it never runs on a destroyed object.
    if (IsRunning())
    {
        stopFlag_ = true;
        // Pushed straight into the queue, because Receive drops events once stopFlag_ is set.
        queue_.Push(new EventQueueObject(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Sip))));
        Wait(5000);
    }
    // Event delivery ends before the state the handlers use is torn down.
    EventReceiver::distributor_->Disconnect(this);
    ReleaseTransactionLayer();
    if (instance == this)
        instance = nullptr;
}

Sip* Sip::GetInstance()
{
    return instance;
}

void Sip::Receive(const RefPtr<Event>& event)
{
    if (!event)
        return;
    if (event->GetTypeId() == EventId::Timer100ms)
    {
        // No tick while it has nothing to do; at most one waits in the queue (a lost race
        // queues one more, which is harmless).
        if (!tickWanted_.load() || tickQueued_.load())
            return;
        // Set before the push and cleared by OnTimer100ms, so a busy loop finds one waiting tick
        // and not a backlog.
        tickQueued_ = true;
    }
    if (stopFlag_.load())
        return;
    queue_.Push(new EventQueueObject(event));
}

void Sip::SendNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "module does not handle send");
}

void Sip::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    // Admit takes a place that the loop in Entry gives back with Release. An admitted message must
    // therefore be queued, or its place would be lost.
    if (!message || !admission_.Admit())
        return;
    queue_.Push(new NetMessageQueueObject(message));
}

void Sip::Entry()
{
    // A failed set-up does not end the thread: the module still reports itself initialized and
    // handles events, while a null osip_ makes StartClientTransaction refuse and HandleDatagram
    // drop its input.
    if (!InitTransactionLayer())
        DEBUG_ERROR("%s", "SIP transaction layer could not be set up; SIP is off");
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Sip)));
    // The process timer ticks every 100 ms only while some module has work for those ticks.
    auto updateTickWanted = [this]
    {
        tickWanted_ = HasTickWork();
        tenthTicks_.Set(tickWanted_.load());
    };
    updateTickWanted();
    RunModuleLoop(
        queue_, *this,
        [this, &updateTickWanted]
        {
            // Each stop check also looks again at the need for ticks, so work begun by a handler
            // switches them on and its end switches them off.
            updateTickWanted();
            return stopFlag_.load();
        },
        [this](const RefPtr<NetMessage>& message)
        {
            // Given back before the handling, so the limit covers waiting messages and not the one
            // being worked on.
            admission_.Release();
            HandleNetMessage(message);
        });
    tenthTicks_.Set(false);
    // The destructor's later call finds osip_ null and does nothing.
    ReleaseTransactionLayer();
}

// ---- event handlers ----

void Sip::OnAppTerminate(RefPtr<Event> event)
{
    const auto* terminate = static_cast<const AppTerminateEvent*>(event.Get());
    if (terminate->moduleNumber != ModuleNumber::Sip)
        return;
    // Done before the flag is set, while the loop and the transaction layer are still there.
    if (registered_)
        Unregister();
    stopFlag_ = true;
}

void Sip::OnProfileShutdown(RefPtr<Event> /*event*/)
{
    // Both flags must be set again, by OnSetSipUserInfo and OnIcePublicIp, before either handler
    // registers anew. Until the account is known again, IsFromServer also turns down every sender.
    accountKnown_ = false;
    addressesKnown_ = false;
}

void Sip::OnNetworkSocketChanged(RefPtr<Event> event)
{
    const auto* changed = static_cast<const NetworkSocketChangedEvent*>(event.Get());
    // A port of 0 changes nothing here; any other port lets a pending unregistration proceed.
    if (changed->GetPort() != 0 && unregisterPending_)
        Unregister();
}

void Sip::OnTimer100ms(RefPtr<Event> /*event*/)
{
    // Cleared first, so the next tick can be queued while this one is handled.
    tickQueued_ = false;
    const uint32_t nowMs = GetTimeMs();
    callees_.RemoveExpired(nowMs, timing_.callTimeoutMs,
                           [this](int32_t contactId) { ReportCall(contactId, SipCallResult::kTimeout); });
    RegistrationDuties(nowMs);
    KeepAlive(nowMs);
    ReleaseOldTransactions(nowMs);
}

// The tick's duties: a registration under way or held, its keep-alives, calls that wait for an
// answer and transactions to release. Without an account, registration or call there are none.
bool Sip::HasTickWork() const
{
    // A known account with a registrar is enough on its own, so that RegistrationDuties gets its
    // turn even before a registration has begun.
    return registerPending_ || registered_ || registerFailed_ || !transactions_.empty() ||
           callees_.GetCount() != 0 || (accountKnown_ && !account_.GetRegistrar().empty());
}

void Sip::OnIcePublicIp(RefPtr<Event> event)
{
    const auto* addresses = static_cast<const IcePublicIpEvent*>(event.Get());
    if (!addresses->searchEnded)
        return; // STUN answers are still awaited
    addressesKnown_ = true;
    localAddress_ = addresses->localAddress;
    // Without a public address the contact is the local one.
    contactAddress_ = addresses->publicFound ? addresses->publicAddress : addresses->localAddress;
    serverSeenContactAddress_ = contactAddress_;
    // Registering needs both the addresses and the account. Whichever of this handler and
    // OnSetSipUserInfo runs second starts it.
    if (!accountKnown_)
        return;
    Unregister();
    Register();
}

void Sip::OnSetSipUserInfo(RefPtr<Event> event)
{
    const auto* set = static_cast<const SetSipUserInfoEvent*>(event.Get());
    account_ = set->info;
    account_.ApplyDefaultTimes();
    accountKnown_ = true;
    if (!addressesKnown_)
        return;
    Unregister();
    Register();
}

void Sip::OnUnregisterSip(RefPtr<Event> /*event*/)
{
    Unregister();
}

// ---- transaction layer ----

Sip* Sip::FromTransaction(osip_transaction_t* transaction)
{
    // libosip2 callbacks are plain functions without an object. The transaction's config is its
    // osip_t, whose application context InitTransactionLayer set to this module.
    if (transaction == nullptr || transaction->config == nullptr)
        return nullptr;
    return static_cast<Sip*>(osip_get_application_context(static_cast<osip_t*>(transaction->config)));
}

int Sip::SendCallback(osip_transaction_t* transaction, osip_message_t* message, char* /*host*/, int /*port*/,
                      int /*socket*/)
{
    Sip* sip = FromTransaction(transaction);
    // The host and port the library proposes are ignored, since SendSipMessage picks the
    // destination from the account; -1 tells the library that sending failed.
    return sip != nullptr ? sip->SendSipMessage(message) : -1;
}

void Sip::MessageCallback(int type, osip_transaction_t* transaction, osip_message_t* message)
{
    Sip* sip = FromTransaction(transaction);
    if (sip == nullptr || message == nullptr)
        return;
    // ICT types concern an outgoing INVITE, IST types an incoming one, and NICT types the answers
    // to other outgoing requests, handled here as REGISTER. A type added here must also go into
    // the list in InitTransactionLayer, or its callback never comes.
    switch (type)
    {
    case OSIP_ICT_STATUS_2XX_RECEIVED:
        sip->OnInviteOk(message);
        break;
    case OSIP_ICT_STATUS_4XX_RECEIVED:
        sip->OnInviteFailure(message);
        break;
    case OSIP_IST_INVITE_RECEIVED:
        sip->OnInviteReceived(message);
        break;
    case OSIP_NICT_STATUS_2XX_RECEIVED:
        sip->OnRegisterSuccess(message);
        break;
    case OSIP_NICT_STATUS_4XX_RECEIVED:
    case OSIP_NICT_STATUS_5XX_RECEIVED:
    case OSIP_NICT_STATUS_6XX_RECEIVED:
        sip->OnRegisterFailure(message);
        break;
    default:
        break;
    }
}

bool Sip::InitTransactionLayer()
{
    if (osip_ != nullptr)
        return true;
    // libosip2 traces to standard output by default; its parse failures are reported by
    // this module instead.
    for (int level = TRACE_LEVEL0; level < END_TRACE_LEVEL; ++level)
        osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
    if (osip_init(&osip_) != 0)
    {
        // The other methods take a null osip_ to mean that there is no transaction layer.
        osip_ = nullptr;
        return false;
    }
    osip_set_application_context(osip_, this);
    osip_set_cb_send_message(osip_, &Sip::SendCallback);
    const int messageTypes[] = {OSIP_ICT_STATUS_2XX_RECEIVED,  OSIP_ICT_STATUS_4XX_RECEIVED,
                                OSIP_IST_INVITE_RECEIVED,      OSIP_NICT_STATUS_2XX_RECEIVED,
                                OSIP_NICT_STATUS_4XX_RECEIVED, OSIP_NICT_STATUS_5XX_RECEIVED,
                                OSIP_NICT_STATUS_6XX_RECEIVED};
    for (int type : messageTypes)
        osip_set_message_callback(osip_, type, &Sip::MessageCallback);
    return true;
}

void Sip::ReleaseTransactionLayer()
{
    if (osip_ == nullptr)
        return;
    // Transactions go before the osip_t, because each still refers to it through its config.
    for (TransactionEntry& entry : transactions_)
        osip_transaction_free(entry.transaction);
    transactions_.clear();
    osip_release(osip_);
    osip_ = nullptr;
}

bool Sip::StartClientTransaction(osip_fsm_type_t kind, OsipMessage request)
{
    if (osip_ == nullptr || !request)
        return false;
    osip_transaction_t* transaction = nullptr;
    if (osip_transaction_init(&transaction, kind, osip_, request.Get()) != 0 || transaction == nullptr)
        return false;
    // Until Release below, the local request keeps the message, so the early returns leave its
    // clean-up to that object.
    osip_event_t* outgoing = osip_new_outgoing_sipmessage(request.Get());
    if (outgoing == nullptr)
    {
        osip_transaction_free(transaction);
        return false;
    }
    request.Release(); // the transaction owns the request once its event has run
    outgoing->transactionid = transaction->transactionid;
    osip_transaction_add_event(transaction, outgoing);
    // Listed before it runs, with the start time by which ReleaseOldTransactions later judges its
    // age.
    transactions_.push_back({transaction, GetTimeMs()});
    RunTransactions();
    return true;
}

void Sip::RunTransactions()
{
    if (osip_ == nullptr)
        return;
    // A callback fired by the state machines can lead back here. The nested call only leaves a
    // note in runAgain_, and the outer call makes another pass, so the library's execute functions
    // are never entered recursively.
    if (runningTransactions_)
    {
        runAgain_ = true;
        return;
    }
    runningTransactions_ = true;
    do
    {
        // Cleared before the pass, so that a note left during it survives until the loop
        // condition.
        runAgain_ = false;
        osip_ist_execute(osip_);
        osip_nict_execute(osip_);
        osip_ict_execute(osip_);
    } while (runAgain_);
    runningTransactions_ = false;
}

void Sip::ReleaseOldTransactions(uint32_t nowMs)
{
    for (size_t i = 0; i < transactions_.size();)
    {
        // Age alone decides, whatever state the transaction is in. This runs from the timer
        // handler and not from a library callback, so no transaction is freed while a state
        // machine is working on it.
        if (TimeDiffMs(nowMs, transactions_[i].startMs) > timing_.transactionLifetimeMs)
        {
            osip_transaction_free(transactions_[i].transaction);
            // The next entry slides into this position, so the index stays.
            transactions_.erase(transactions_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

// ---- receiving ----

void Sip::HandleNetMessage(const RefPtr<NetMessage>& message)
{
    const auto* datagram = dynamic_cast<const SipIncomingMessage*>(message.Get());
    if (datagram == nullptr)
    {
        DEBUG_ERROR("message of type 0x%X is not a SIP datagram; dropped", message->GetType());
        return;
    }
    HandleDatagram(*datagram);
}

void Sip::HandleDatagram(const SipIncomingMessage& datagram)
{
    const std::vector<uint8_t>& data = datagram.GetData();
    const sockaddr_in from = datagram.GetAddressCount() > 0 ? datagram.GetAddress(0) : ZeroIPv4Address();
    if (data.empty() || IsKeepAlive(data))
        return;
    if (osip_ == nullptr)
        return;

    const std::string text(data.begin(), data.end());
    osip_event_t* event = osip_parse(text.c_str(), text.size());
    if (event == nullptr || event->sip == nullptr)
    {
        if (event != nullptr)
            osip_event_free(event);
        DEBUG_ERROR("datagram of %zu bytes from %s is not a SIP message; dropped", data.size(),
                    AddressToString(from).c_str());
        return;
    }
    std::string why;
    // Checked before the matching below, which works on these headers; why receives the reason for
    // the log.
    if (!OsipHasTransactionHeaders(event->sip, why))
    {
        DEBUG_ERROR("SIP message from %s dropped: %s", AddressToString(from).c_str(), why.c_str());
        osip_event_free(event);
        return;
    }
    const bool isRequest = MSG_IS_REQUEST(event->sip);
    // A response is left alone, since it brings back the Via this side wrote.
    if (isRequest)
    {
        // Record where the request really came from, for the answer's way back.
        osip_message_fix_last_via_header(event->sip, DottedAddress(from).c_str(), ntohs(from.sin_port));
    }

    // On success the transaction has taken over the event. The failure branches below must free it
    // themselves.
    if (osip_find_transaction_and_add_event(osip_, event) != OSIP_SUCCESS)
    {
        // Only an INVITE may open a transaction from outside. Any other unmatched message, such as
        // an OPTIONS request or a late response, is logged and freed.
        if (!EVT_IS_RCV_INVITE(event))
        {
            const std::string what =
                isRequest ? LogSafeText(event->sip->sip_method ? event->sip->sip_method : "?", 32)
                          : std::to_string(osip_message_get_status_code(event->sip));
            DEBUG_INFO("SIP %s %s from %s matches no transaction; not answered",
                       isRequest ? "request" : "response", what.c_str(), AddressToString(from).c_str());
            osip_event_free(event);
            return;
        }
        // Tested before a transaction exists, so an INVITE from elsewhere leaves no state and gets
        // no answer.
        if (!IsFromServer(from))
        {
            DEBUG_ERROR("INVITE from %s ignored: it does not come from the registrar or proxy",
                        AddressToString(from).c_str());
            osip_event_free(event);
            return;
        }
        osip_transaction_t* transaction = osip_create_transaction(osip_, event);
        if (transaction == nullptr)
        {
            DEBUG_ERROR("INVITE from %s ignored: no transaction could be made for it",
                        AddressToString(from).c_str());
            osip_event_free(event);
            return;
        }
        // Recorded so that it is released by age like the client transactions; after the next line
        // the event belongs to it.
        transactions_.push_back({transaction, GetTimeMs()});
        osip_transaction_add_event(transaction, event);
    }
    RunTransactions();
}

bool Sip::IsFromServer(const sockaddr_in& from)
{
    if (!accountKnown_)
        return false;
    for (const std::string* host : {&account_.GetRegistrar(), &account_.GetProxy()})
    {
        sockaddr_in server = ZeroIPv4Address();
        // An empty proxy fails in ResolveServer and is simply passed over.
        if (ResolveServer(*host, server) && IsSameAddress(server, from))
            return true;
    }
    return false;
}

bool Sip::ResolveServer(const std::string& host, sockaddr_in& address) const
{
    if (host.empty() || !IsAsciiText(host))
        return false;
    // Registrar and proxy share the account's one port.
    return ResolveHostAddress(address, host, static_cast<uint16_t>(account_.GetPort())) == 0;
}

// ---- sending ----

bool Sip::SendDatagram(const std::string& bytes, const sockaddr_in& to)
{
    if (sender_ == nullptr)
    {
        DEBUG_ERROR("%s", "no network module below the SIP module; nothing sent");
        return false;
    }
    auto* message = new SipOutgoingMessage();
    // The handle holds the message from here on, so the early returns need no delete.
    RefPtr<NetMessage> handle(message);
    // The limit itself is excluded: a text of exactly kMaxBytes is refused.
    if (bytes.size() >= SipOutgoingMessage::kMaxBytes || !message->SetData(bytes.data(), bytes.size()))
    {
        DEBUG_ERROR("SIP message of %zu bytes is too long for a datagram; not sent", bytes.size());
        return false;
    }
    message->AddAddress(to);
    // An empty list after AddAddress means that the destination was not taken.
    if (message->GetAddressCount() == 0)
        return false;
    sender_->SendNetMessage(handle);
    return true;
}

int Sip::SendSipMessage(osip_message_t* message)
{
    std::string text;
    if (!OsipMessageText(message, text))
        return -1;

    const bool isRegister = IsRequestOf(message, "REGISTER");
    // REGISTER goes to the registrar even when a proxy is set. Every other message, responses
    // included, goes to the proxy if there is one and to the registrar otherwise.
    const std::string& host =
        (!account_.GetProxy().empty() && !isRegister) ? account_.GetProxy() : account_.GetRegistrar();
    sockaddr_in destination = ZeroIPv4Address();
    if (ResolveServer(host, destination))
    {
        SendDatagram(text, destination);
        return 0;
    }

    // An unresolved host is reported at once instead of leaving the attempt to its timeout.
    if (isRegister)
    {
        EndRegisterAttempt(SipRegisterResult::kRegistrarUnresolved);
    }
    else if (IsRequestOf(message, "INVITE"))
    {
        // The number at the start of the Call-ID leads back to the waiting callee. When Remove
        // finds none, the call is already settled and is not reported a second time.
        const int32_t contactId = LeadingNumber(OsipCallIdText(message));
        if (callees_.Remove(contactId))
            ReportCall(contactId, SipCallResult::kDestinationUnresolved);
    }
    return -1;
}

// ---- header texts ----

std::string Sip::Domain() const
{
    return account_.GetDomain();
}

std::string Sip::ViaText(const sockaddr_in& address, const std::string& branch) const
{
    // The fixed prefix marks a branch made by the RFC 3261 rules and must stay: abc becomes
    // z9hG4bKabc. rport asks the receiver to answer to the port the request came from, which
    // matters behind a NAT.
    return "SIP/2.0/UDP " + AddressToString(address) + ";branch=z9hG4bK" + branch + ";rport";
}

std::string Sip::ContactText(const sockaddr_in& address) const
{
    return "<sip:" + account_.GetUserName() + "@" + AddressToString(address) + ">";
}

bool Sip::HasUsableAccountTexts() const
{
    // User name and domain must be non-empty plain tokens, because texts such as ContactText's
    // insert them without escaping, where a space or line break would change the header. The
    // registrar is held only to the looser header check.
    return !account_.GetUserName().empty() && IsPlainSipToken(account_.GetUserName()) && !Domain().empty() &&
           IsPlainSipToken(Domain()) && IsHeaderSafeText(account_.GetRegistrar());
}
