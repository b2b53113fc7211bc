// Ice: the module's instance, its thread loop, the own candidates, the STUN servers and timers, and
// the status copy for tools. The group events, the checks, the SIP requests and the NAT test have
// files of their own (ice_group_events.cpp, ice_checks.cpp, ice_sip_requests.cpp, ice_nat_test.cpp).
#include "mods/ice/ice.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_local_candidates.h"
#include "mods/network/network.h"

namespace
{
// Runs the ICE module as one thread that takes events and network messages from a queue and
// handles them one after another. Other threads hand work in through Receive and
// ReceiveNetMessage, which just queue it, so the handlers change the pending members, the server
// list and the timers without a lock. What other threads want to know is copied into status_ under
// statusLock_. A new socket port starts the real work: the host candidates are rebuilt, the STUN
// servers are asked and the keep-alive timer runs. Checks are paced by checksDueMs_ and limited
// per address by sendBudget_.
Mutex instanceLock;
Ice* instance GUARDED_BY(instanceLock) = nullptr;

// Objects of one burst handled between two rebuilds of the status copy, at most.
constexpr int32_t kStatusRefreshObjects = 32;
} // namespace

Ice* Ice::GetInstance()
{
    // The lock covers both the test and the creation, so two threads calling first at the same
    // moment get the same object. It does not protect the returned pointer, which is dead after
    // DeleteInstance.
    MutexLock guard(instanceLock);
    if (instance == nullptr)
    {
        instance = new Ice();
    }
    return instance;
}

void Ice::DeleteInstance()
{
    Ice* doomed;
    {
        // The pointer is taken out under the lock but deleted after it, since the destructor joins
        // a thread and calls other modules. A GetInstance call made meanwhile is not blocked; it
        // creates a new module.
        MutexLock guard(instanceLock);
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

Ice::Ice() : checkTimer_(this), keepAliveTimer_(this), localAddress_(ZeroIPv4Address()), pending_(*this)
{
    // Due at once, on the clock's own scale (a fixed 0 could lie half a clock cycle ahead).
    publishDeadlineMs_ = GetTimeMs();
    serverDescription_.primary = StunEndpoint{0, 0};
    serverDescription_.alternate = StunEndpoint{0, 0};
    status_.localAddress = ZeroIPv4Address();
    status_.publicAddress = ZeroIPv4Address();
    RegisterIceMessages();
    // The hook hands the list to the configuration and captures nothing of this object. The
    // candidate list is a singleton of its own, so the destructor has to take the hook out again.
    IceMyCandidateList::GetInstance().SetStoreHook([](const IceCandidateList& list)
                                                   { Config::GetInstance()->SetIceCandidateList(list); });

    // Receive puts these events into the queue; the handlers run later, when Entry takes them out,
    // and not on the sender's thread.
    Connect(EventId::AppTerminate, &Ice::OnAppTerminate);
    Connect(EventId::GcpJoinRequest, &Ice::OnJoinRequest);
    Connect(EventId::GcpJoinIndication, &Ice::OnJoinIndication);
    Connect(EventId::GcpJoinResponse, &Ice::OnJoinResponse);
    Connect(EventId::GcpJoinReject, &Ice::OnJoinReject);
    Connect(EventId::GcpJoinNotification, &Ice::OnJoinNotification);
    Connect(EventId::GcpJoinConfirm, &Ice::OnJoinConfirm);
    Connect(EventId::GcpJoinDisconnect, &Ice::OnJoinDisconnect);
    Connect(EventId::GcpJoinRefuse, &Ice::OnJoinRefuse);
    Connect(EventId::GcpJoinAbort, &Ice::OnJoinAbort);
    Connect(EventId::GcpConnectionAddition, &Ice::OnConnectionAddition);
    Connect(EventId::GcpLeaveConfirm, &Ice::OnLeaveConfirm);
    Connect(EventId::GcpLeaveNotification, &Ice::OnLeaveNotification);
    Connect(EventId::NetworkSocketChanged, &Ice::OnSocketChanged);
    Connect(EventId::ModuleInitialized, &Ice::OnModuleInitialized);
    Connect(EventId::VorlanDnsResult, &Ice::OnDnsResult);
    Connect(EventId::DLMFailed, &Ice::OnListFailed);
    Connect(EventId::Timer1s, &Ice::OnSecondTick);
    Connect(EventId::TriggerNatTest, &Ice::OnTriggerNatTest);
    Connect(EventId::StunUserServer, &Ice::OnUserServers);
    Connect(EventId::SipReturnedCandidates, &Ice::OnSipReturnedCandidates);
    Connect(EventId::SipRequestIceIp, &Ice::OnSipRequestIceIp);
    // Handed straight to the module by its own timers and its NAT-test thread.
    SetHandler(EventId::StunTimer, &Ice::OnCheckTimer);
    SetHandler(EventId::StunKeepAliveTimer, &Ice::OnKeepAliveTimer);
    SetHandler(EventId::StunTestResult, &Ice::OnNatTestResult);
}

Ice::~Ice()
{
    // No event may reach the queue while the members go away.
    EventReceiver::distributor_->Disconnect(this);
    // The flag is set before the join so that a running NAT test can see it and end early. The
    // join itself is needed because destroying a joinable std::thread terminates the process.
    natCancel_ = true;
    if (natWorker_.joinable())
    {
        natWorker_.join();
    }
    dns_.Close();
    checkTimer_.Stop();
    keepAliveTimer_.Stop();
    // Release is called only when a list was published, as there is nothing to take back
    // otherwise.
    if (publisher_ && hasPublished_)
    {
        publisher_->Release();
    }
    pending_.Clear();
    stunServers_.reset();
    // The hook goes first, so that nothing the clearing does can reach the configuration through
    // it.
    IceMyCandidateList::GetInstance().SetStoreHook({});
    IceMyCandidateList::GetInstance().Clear();
}

void Ice::Receive(const RefPtr<Event>& event)
{
    if (!event)
    {
        return;
    }
    // exchange returns the old value: the first tick finds false and is queued, a second finds
    // true and is dropped. OnSecondTick resets the flag, so a busy thread finds one waiting tick
    // and not a pile of them.
    if (event->GetTypeId() == EventId::Timer1s && secondTickPending_.exchange(true))
    {
        return;
    }
    if (stop_)
    {
        return;
    }
    queue_.Push(new EventQueueObject(event));
}

void Ice::SendNetMessage(const RefPtr<NetMessage>&)
{
    DEBUG_ASSERT("module does not handle send");
}

void Ice::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    // The null test comes first so that an empty reference takes no admission slot. Each admitted
    // message must be matched by one Release, which Entry makes when it takes the message out.
    if (!message || !admission_.Admit())
    {
        return;
    }
    queue_.Push(new NetMessageQueueObject(message));
}

void Ice::Entry()
{
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Ice)));
    // Created before the loop, because the handlers use stunServers_ without a null test; events
    // that came earlier are still waiting in the queue.
    stunServers_.reset(new StunServerList(*this, stunPort_));
    UpdateStatus();
    int32_t handledSinceStatus = 0;
    while (!stop_)
    {
        QueueObject* object = NextObject();
        if (object == nullptr)
        {
            // The pause between checks has passed: the checks held back for it go.
            checksWaiting_ = false;
            // TickAll may ask PermitCheck again and set checksWaiting_ anew, which is why the flag
            // is cleared before it and not after.
            pending_.TickAll();
            UpdateStatus();
            continue;
        }
        HandleQueueObject(object, *this,
                          [this](const RefPtr<NetMessage>& message)
                          {
                              // The slot is given back before the message is handled, so the count
                              // covers waiting messages and not the one being worked on.
                              admission_.Release();
                              HandleMessage(message);
                          });
        // The status copy is rebuilt once a burst has been handled (and at least every
        // kStatusRefreshObjects objects of a long one), not after each of its datagrams.
        if (stop_ || ++handledSinceStatus >= kStatusRefreshObjects || queue_.IsEmpty())
        {
            UpdateStatus();
            handledSinceStatus = 0;
        }
    }
}

QueueObject* Ice::NextObject()
{
    if (!checksWaiting_)
        return queue_.Pop();
    // A signed difference: with checks due at 1020 and the clock at 1005 the queue is waited on
    // for 15 ms. At 1020 or later null is returned without a look at the queue, so a steady stream
    // of messages cannot hold the checks back for good.
    const int32_t waitMs = TimeDiffMs(checksDueMs_, GetTimeMs());
    return waitMs > 0 ? queue_.PopFor(waitMs) : nullptr;
}

void Ice::HandleMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
    {
        return;
    }
    // Received STUN datagrams are recognised by their type word; the other messages act
    // on the module themselves.
    if (message->GetType() == StunIncomingMessage::kType)
    {
        OnStunIncoming(static_cast<StunIncomingMessage&>(*message.Get()));
        return;
    }
    message->Dispatch(static_cast<NetworkCommunicationNode*>(this));
}

// ---- the own candidates ----

void Ice::CreateLocalCandidates()
{
    NetworkInterfaceList interfaces;
    std::vector<IceInterfaceEntry> table;
    for (const NetworkInterface& row : interfaces.interfaces)
    {
        IceInterfaceEntry entry;
        entry.address = row.address;
        entry.netmask = row.netmask;
        std::memcpy(entry.hardwareAddress, row.hardwareAddress, sizeof(entry.hardwareAddress));
        table.push_back(entry);
    }
    IceMyCandidateList& own = IceMyCandidateList::GetInstance();
    // Without an interface the old candidates are dropped, since they name addresses that are
    // gone, and the event takes the place of the usual address news. localAddress_ keeps its last
    // value.
    if (table.empty())
    {
        own.Clear();
        DEBUG_ERROR("There are no local IP addresses (no network interface could be found).");
        SendEvent(RefPtr<Event>(new IceNoLocalIpEvent()));
        return;
    }
    CreateHostCandidates(table, GetLocalPort(), own);
    // With only loopback no host candidate is stored, and the own record would carry list id
    // 0, which every such client shares: peers could not tell them apart by their lists.
    if (Config::GetInstance()->GetUserInfo().GetCandidateList().GetListId() != own.GetListId())
        own.StoreNow();
    localAddress_ = own.GetPrivateAddress();
    bool noServer = GetConfiguredServers().empty();
    // Both addresses are the private one, as no STUN answer is taken into account here; the last
    // two flags are true when no STUN server is configured.
    SendEvent(RefPtr<Event>(new IcePublicIpEvent(localAddress_, localAddress_, false, noServer, noServer)));
}

StunResponseId Ice::SendBindingRequest(const sockaddr_in& endpoint, uint32_t username)
{
    // The username goes out with its lowest byte first, whatever the byte order of the machine:
    // 0x01020304 becomes 04 03 02 01.
    const uint8_t name[4] = {static_cast<uint8_t>(username), static_cast<uint8_t>(username >> 8),
                             static_cast<uint8_t>(username >> 16), static_cast<uint8_t>(username >> 24)};
    StunMessage request;
    StunBuildBindingRequest(request, username != 0 ? name : nullptr, username != 0 ? sizeof(name) : 0, false,
                            false);
    uint8_t buffer[kStunEncodeBufferSize];
    size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
    SendStunDatagram(buffer, length, endpoint);
    // The id is returned even if nothing was sent, for SendStunDatagram silently drops an empty
    // datagram or one without a sender; a caller waiting for the answer needs a time limit.
    return request.GetResponseId();
}

// ---- environment of pairs, pending members and the server list ----

uint32_t Ice::NowMs()
{
    return GetTimeMs();
}

void Ice::SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to)
{
    if (sender_ == nullptr || length == 0)
    {
        return;
    }
    StunOutgoingMessage* message = new StunOutgoingMessage();
    message->SetDatagram(data, static_cast<int32_t>(length));
    message->AddAddress(to);
    sender_->SendNetMessage(RefPtr<NetMessage>(message));
}

IceCheckPermit Ice::PermitCheck(const sockaddr_in& to)
{
    const uint32_t nowMs = GetTimeMs();
    // The pause is tested before the budget, so a check that is merely postponed uses up none of
    // its address's budget. checksWaiting_ makes NextObject wake the loop when the pause is over.
    if (checkPauseMs_ > 0 && TimeDiffMs(checksDueMs_, nowMs) > 0)
    {
        checksWaiting_ = true;
        return IceCheckPermit::Later;
    }
    if (!sendBudget_.Take(to, nowMs))
    {
        // Logs the 1st, 257th, 513th refusal and so on, to keep a flood out of the log. MaySendTo
        // shares this counter, so its refusals move the count too.
        if (sendBudget_.Refused() % 256 == 1)
        {
            DEBUG_INFO(
                "check to %s withheld: no check to that address was answered yet and its budget is used "
                "(%u such so far)",
                IceEndpointText(to).c_str(), sendBudget_.Refused());
        }
        return IceCheckPermit::Withhold;
    }
    return IceCheckPermit::Send;
}

// Called after a check: with a pause of 20 ms and the clock at 1000, the next one may go at 1020.
// A pause of 0 leaves checksDueMs_ alone and PermitCheck then ignores it.
void Ice::PauseAfterCheck()
{
    // The loop waits for the queue until then (NextObject), so that events, the stop among
    // them, are handled between checks.
    if (checkPauseMs_ > 0)
        checksDueMs_ = GetTimeMs() + static_cast<uint32_t>(checkPauseMs_);
}

bool Ice::MaySendTo(const sockaddr_in& to, const char* what)
{
    // Draws on the same budget as the checks but does not wait for the pause between them, so an
    // answer goes at once or not at all.
    if (sendBudget_.Take(to, GetTimeMs()))
        return true;
    if (sendBudget_.Refused() % 256 == 1)
    {
        DEBUG_INFO(
            "%s to %s withheld: no check to that address was answered yet and its budget is used (%u such "
            "so far)",
            what, IceEndpointText(to).c_str(), sendBudget_.Refused());
    }
    return false;
}

IceCandidateList Ice::GetOwnCandidates()
{
    return IceMyCandidateList::GetInstance().GetCopy();
}

void Ice::ConnectionTypesChanged()
{
    publishDeadlineMs_ = GetTimeMs();
}

void Ice::StopKeepAliveTimer()
{
    keepAliveTimer_.Stop();
}

std::vector<std::string> Ice::GetConfiguredServers()
{
    return Config::GetInstance()->GetIceNetworkStunServers();
}

uint16_t Ice::GetLocalPort()
{
    return NetworkInfo::GetInstance()->GetPort();
}

bool Ice::StartResolver(const std::string& host, uint16_t port)
{
    // The outcome comes back later as a VorlanDnsResult event, handled in OnDnsResult on the
    // module's thread.
    return dns_.Resolve(host, port);
}

// ---- event handlers ----

void Ice::OnAppTerminate(RefPtr<Event> event)
{
    // The event names the module it is meant for; one for another module must not end this thread.
    if (static_cast<AppTerminateEvent*>(event.Get())->moduleNumber != ModuleNumber::Ice)
    {
        return;
    }
    pending_.Clear();
    natCancel_ = true;
    // Entry leaves its loop after this event, and Receive drops whatever comes later. The NAT-test
    // thread is only told to cancel here; the destructor waits for it.
    stop_ = true;
}

void Ice::OnSocketChanged(RefPtr<Event> event)
{
    uint16_t port = static_cast<NetworkSocketChangedEvent*>(event.Get())->GetPort();
    // Port 0 names no usable socket, so candidates, servers and timer stay as they are.
    if (port == 0)
    {
        return;
    }
    serverDescription_.primary = StunEndpoint{0, port};
    serverDescription_.alternate = StunEndpoint{0, port};
    // The candidates are rebuilt before the servers are asked, so that the answers meet a list
    // made for the present socket.
    CreateLocalCandidates();
    stunServers_->Restart();
    if (stunServers_->IsEmpty())
    {
        keepAliveTimer_.Stop();
        return;
    }
    stunServers_->SendBindingRequest();
    mode_ = ModeWaitingForStun;
    keepAliveTimer_.Start(stunServers_->GetKeepAliveInterval());
}

void Ice::OnModuleInitialized(RefPtr<Event>) {}

void Ice::OnDnsResult(RefPtr<Event> event)
{
    const VorlanDnsResultEvent& result = *static_cast<VorlanDnsResultEvent*>(event.Get());
    if (result.resolved)
    {
        stunServers_->SetResolved(result.host, result.address);
    }
    else
    {
        DEBUG_INFO("STUN server %s could not be resolved", LogSafeText(result.host).c_str());
        // A name that cannot be resolved leaves the server list, so that no requests wait on it.
        stunServers_->RemoveHost(result.host);
    }
}

void Ice::OnListFailed(RefPtr<Event>)
{
    republish_ = true;
}

void Ice::OnSecondTick(RefPtr<Event>)
{
    // Cleared before publishing: a tick that arrives during the work is queued and not lost.
    secondTickPending_ = false;
    PublishConnectionTypes();
}

void Ice::OnCheckTimer(RefPtr<Event>)
{
    uint32_t start = GetTimeMs();
    pending_.TickAll();
    int32_t took = TimeDiffMs(GetTimeMs(), start);
    // The time spent on the checks is taken off the interval to keep the rhythm near 100 ms. After
    // 30 ms of work the timer is set to 70; after 130 ms the result is -30 and it is set to 1.
    int32_t next = CheckTickMs - took;
    checkTimer_.Start(next < 1 ? 1 : next);
}

void Ice::OnKeepAliveTimer(RefPtr<Event> event)
{
    // An expiry may already be in the queue when the timer is stopped or restarted. Without
    // comparing the counts it would send an extra request and start the timer anew.
    if (static_cast<StunKeepAliveTimerEvent*>(event.Get())->count != keepAliveTimer_.GetCount())
    {
        return; // a Start or Stop came after it was made
    }
    if (stunServers_->IsEmpty())
    {
        return;
    }
    stunServers_->SendBindingRequest();
    keepAliveTimer_.Start(stunServers_->GetKeepAliveInterval());
}

void Ice::OnUserServers(RefPtr<Event> event)
{
    stunServers_->SetServers(static_cast<StunUserServerEvent*>(event.Get())->servers);
    if (stunServers_->IsEmpty())
    {
        keepAliveTimer_.Stop();
    }
    else
    {
        // The restart also makes an expiry that is still queued out of date, so OnKeepAliveTimer
        // ignores it.
        keepAliveTimer_.Start(stunServers_->GetKeepAliveInterval());
    }
}

// ---- status for tools ----

void Ice::UpdateStatus()
{
    // The copy is built in a local variable without the lock and moved in at the end, so readers
    // wait only for the move.
    IceStatus status;
    status.mode = mode_;
    status.localAddress = localAddress_;
    status.lastNatType = lastNatType_;
    status.publicAddress = ZeroIPv4Address();
    // The server list exists from the start of Entry until the destructor; without it the public
    // address stays zero.
    if (stunServers_)
    {
        status.stunState = stunServers_->GetState();
        status.publicAddress = stunServers_->GetPublicAddress();
        for (const ServerListElement& server : stunServers_->GetServers())
        {
            status.stunServers.push_back(server.host);
        }
    }
    for (IcePendingMember& member : pending_.GetMembers())
    {
        IceStatus::Member entry;
        entry.listId = member.GetListId();
        entry.joinId = member.GetJoinId();
        entry.memberId = member.GetMemberId();
        entry.sipRequestId = member.GetSipRequestId();
        entry.isMember = member.IsMember();
        entry.candidates = member.GetCandidates();
        for (const IceCandidatePair& pair : member.GetPairs().GetPairs())
        {
            entry.pairs.push_back(IceStatus::Pair{pair.GetRemote().GetAddress(), pair.GetState()});
        }
        status.members.push_back(entry);
    }
    status.connectionTypes = currentTypes_;
    PublishExpectedPeers();
    MutexLock guard(statusLock_);
    status_ = std::move(status);
}

bool Ice::HasSucceededPair(uint32_t joinId, const sockaddr_in& address)
{
    MutexLock guard(statusLock_);
    for (const IceStatus::Member& member : status_.members)
    {
        // The search goes on after a member without a match, because several pending members can
        // share a join id. The result is as old as the last UpdateStatus, so a pair that has just
        // succeeded may still be missing.
        if (member.joinId != joinId)
            continue;
        for (const IceStatus::Pair& pair : member.pairs)
        {
            if (pair.state == IcePairState::Succeeded &&
                pair.remote.sin_addr.s_addr == address.sin_addr.s_addr &&
                pair.remote.sin_port == address.sin_port)
                return true;
        }
    }
    return false;
}

IceStatus Ice::GetStatus()
{
    // The returned copy is made before the guard is released, so the caller gets a consistent
    // state that later updates do not touch.
    MutexLock guard(statusLock_);
    return status_;
}
