// Ice: the module's thread loop, its event handlers and its messages.
#include "mods/ice/ice.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/net_message/host_address.h"
#include "base/net_message/member_directory.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/group_info.h"
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_local_candidates.h"
#include "mods/network/network_events.h"
#include "mods/network/network_info.h"
#include "mods/network/network_interface_list.h"
#include "mods/network/raw_datagram_messages.h"

namespace
{
std::mutex instanceLock;
Ice* instance = nullptr;

constexpr int32_t kJoinConfirmDelayMs = 2000;
constexpr int32_t kCompleteListDelayMs = 1250;
constexpr int32_t kCompleteListDelayPerRecordMs = 750;
constexpr uint16_t kInviteSoonCode = 13;
// Objects of one burst handled between two rebuilds of the status copy, at most.
constexpr int32_t kStatusRefreshObjects = 32;

// The USERNAME of a check as a 32-bit value, least significant byte first; a longer one
// ORs byte i in at bit 8 x (i mod 4).
uint32_t UsernameValue(const std::vector<uint8_t>& username)
{
    uint32_t value = 0;
    for (size_t i = 0; i < username.size(); ++i)
    {
        value |= static_cast<uint32_t>(username[i]) << (8 * (i % 4));
    }
    return value;
}

std::string EndpointText(const sockaddr_in& endpoint)
{
    return ToStunEndpoint(endpoint).ToString();
}

// Whether both lists hold the same candidates, in any order.
bool SameCandidates(const IceCandidateList& a, const IceCandidateList& b)
{
    if (a.GetCount() != b.GetCount())
    {
        return false;
    }
    for (const IceCandidate& candidate : a.GetCandidates())
    {
        bool found = false;
        for (const IceCandidate& other : b.GetCandidates())
        {
            if (candidate.IsEqual(other) && candidate.GetMask() == other.GetMask() &&
                candidate.GetNoHardwareAddress() == other.GetNoHardwareAddress())
            {
                found = true;
                break;
            }
        }
        if (!found)
        {
            return false;
        }
    }
    return true;
}
} // namespace

Ice* Ice::GetInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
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
        std::lock_guard<std::mutex> guard(instanceLock);
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

Ice::Ice() : checkTimer_(this), keepAliveTimer_(this), localAddress_(IceZeroAddress()), pending_(*this)
{
    // Due at once, on the clock's own scale (a fixed 0 could lie half a clock cycle ahead).
    publishDeadlineMs_ = GetTimeMs();
    serverDescription_.primary = StunEndpoint{0, 0};
    serverDescription_.alternate = StunEndpoint{0, 0};
    status_.localAddress = IceZeroAddress();
    status_.publicAddress = IceZeroAddress();
    RegisterIceMessages();
    IceMyCandidateList::GetInstance().SetStoreHook([](const IceCandidateList& list)
                                                   { Config::GetInstance()->SetIceCandidateList(list); });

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
    natCancel_ = true;
    if (natWorker_.joinable())
    {
        natWorker_.join();
    }
    dns_.Close();
    checkTimer_.Stop();
    keepAliveTimer_.Stop();
    if (publisher_ && hasPublished_)
    {
        publisher_->Release();
    }
    pending_.Clear();
    stunServers_.reset();
    IceMyCandidateList::GetInstance().SetStoreHook({});
    IceMyCandidateList::GetInstance().Clear();
}

void Ice::Receive(const RefPtr<Event>& event)
{
    if (!event)
    {
        return;
    }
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
    if (!message || !admission_.Admit())
    {
        return;
    }
    queue_.Push(new NetMessageQueueObject(message));
}

void Ice::Entry()
{
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Ice)));
    stunServers_.reset(new StunServerList(*this, stunPort_));
    UpdateStatus();
    int32_t handledSinceStatus = 0;
    while (!stop_)
    {
        QueueObject* object = queue_.Pop();
        HandleQueueObject(object, *this,
                          [this](const RefPtr<NetMessage>& message)
                          {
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
    if (table.empty())
    {
        own.Clear();
        DEBUG_ERROR("There are no local IP addresses (no network interface could be found).");
        SendEvent(RefPtr<Event>(new IceNoLocalIpEvent()));
        return;
    }
    CreateHostCandidates(table, GetLocalPort(), own);
    localAddress_ = own.GetPrivateAddress();
    bool noServer = GetConfiguredServers().empty();
    SendEvent(RefPtr<Event>(new IcePublicIpEvent(localAddress_, localAddress_, false, noServer, noServer)));
}

StunResponseId Ice::SendBindingRequest(const sockaddr_in& endpoint, uint32_t username)
{
    const uint8_t name[4] = {static_cast<uint8_t>(username), static_cast<uint8_t>(username >> 8),
                             static_cast<uint8_t>(username >> 16), static_cast<uint8_t>(username >> 24)};
    StunMessage request;
    StunBuildBindingRequest(request, username != 0 ? name : nullptr, username != 0 ? sizeof(name) : 0, false,
                            false);
    uint8_t buffer[kStunEncodeBufferSize];
    size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
    SendStunDatagram(buffer, length, endpoint);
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

void Ice::PauseAfterCheck()
{
    if (checkPauseMs_ > 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(checkPauseMs_));
    }
}

IceCandidateList Ice::GetOwnCandidates()
{
    return IceMyCandidateList::GetInstance().GetCopy();
}

void Ice::SendSipRequestIpResult(int32_t requestId, const sockaddr_in* endpoint)
{
    SendEvent(RefPtr<Event>(new IceSipRequestIpResultEvent(requestId, endpoint)));
}

void Ice::SetMemberCandidates(uint32_t memberId, const IceCandidateList& list)
{
    GroupInfo::GetInstance()->SetCandidateList(memberId, list);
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
    return dns_.Resolve(host, port);
}

// ---- event handlers ----

void Ice::OnAppTerminate(RefPtr<Event> event)
{
    if (static_cast<AppTerminateEvent*>(event.Get())->moduleNumber != ModuleNumber::Ice)
    {
        return;
    }
    pending_.Clear();
    natCancel_ = true;
    stop_ = true;
}

void Ice::OnJoinRequest(RefPtr<Event> event)
{
    const GcpJoinRequestEvent& request = *static_cast<GcpJoinRequestEvent*>(event.Get());
    int32_t count = request.count < GcpEventLimits::MaxEntries ? request.count : GcpEventLimits::MaxEntries;
    for (int32_t i = 0; i < count; ++i)
    {
        // Only an invitation made by a SIP call names the contact of an address request.
        if (request.contactIds[i] < 0)
        {
            continue;
        }
        for (IcePendingMember& member : pending_.GetMembers())
        {
            if (member.GetSipContactId() == request.contactIds[i])
            {
                member.SetJoinId(request.joinIds[i]);
                break;
            }
        }
    }
}

void Ice::SendAnswer(uint32_t joinId, const sockaddr_in& to)
{
    if (sender_ == nullptr || !IsSendableAddress(to))
    {
        return;
    }
    IceAnswerMessage* answer = new IceAnswerMessage();
    answer->joinId = joinId;
    answer->candidates = IceMyCandidateList::GetInstance().GetCopy();
    answer->memberId = 0;
    answer->AddAddress(to);
    sender_->SendNetMessage(RefPtr<NetMessage>(answer));
}

void Ice::StartChecks()
{
    mode_ = ModeChecking;
    checkTimer_.Start(CheckTickMs);
}

void Ice::OnJoinIndication(RefPtr<Event> event)
{
    const GcpJoinIndicationEvent& indication = *static_cast<GcpJoinIndicationEvent*>(event.Get());
    if (!indication.CanBeAnswered())
    {
        return;
    }
    const IceCandidateList& inviterList = indication.inviter.GetCandidateList();
    const sockaddr_in& source = indication.inviterAddress;
    IcePendingMember* inviter = pending_.FindByListId(inviterList.GetListId());
    if (inviter != nullptr)
    {
        inviter->SetMemberId(indication.inviter.GetId());
        inviter->SetJoinId(indication.joinId);
        if (inviter->AddPeerReflexive(source))
        {
            inviter->Restart();
        }
    }
    else
    {
        inviter = pending_.AddMember(indication.inviter.GetId(), inviterList);
        inviter->SetJoinId(indication.joinId);
        inviter->AddPeerReflexive(source);
        SendAnswer(indication.joinId, source);
        inviter->Tick();
    }
    const std::vector<IceCandidateList>& lists = indication.candidateGroupList.GetLists();
    for (size_t i = 0; i < lists.size() && i < static_cast<size_t>(GcpEventLimits::MaxEntries); ++i)
    {
        uint32_t memberId = static_cast<int32_t>(i) < indication.memberIdCount ? indication.memberIds[i] : 0;
        IcePendingMember* member = pending_.FindByListId(lists[i].GetListId());
        if (member != nullptr)
        {
            member->SetMemberId(memberId);
            continue;
        }
        member = pending_.AddMember(memberId, lists[i]);
        member->SetJoinId(indication.joinId);
        if (lists[i].GetCount() > 0)
        {
            SendAnswer(indication.joinId, lists[i].GetCandidate(0).GetAddress());
        }
        member->Tick();
    }
    StartChecks();
}

void Ice::OnJoinResponse(RefPtr<Event>)
{
    groupListsTaken_ = false;
    pending_.RestartAll();
}

void Ice::OnJoinReject(RefPtr<Event> event)
{
    const GcpJoinRejectEvent& reject = *static_cast<GcpJoinRejectEvent*>(event.Get());
    if (reject.reasonCode == kInviteSoonCode)
    {
        return;
    }
    pending_.RemoveFirstByJoinId(reject.joinId);
}

void Ice::MarkMember(IcePendingMember& member, uint32_t memberId)
{
    member.SetMemberId(memberId);
    member.SetIsMember(true);
    member.StoreInMemberTable();
    if (member.GetConnectionType() == IceConnectionType::SameLan)
    {
        currentTypes_.Add(memberId, IceConnectionType::SameLan);
    }
}

void Ice::OnJoinNotification(RefPtr<Event> event)
{
    const GcpJoinNotificationEvent& notification = *static_cast<GcpJoinNotificationEvent*>(event.Get());
    const UserInfo& joiner = notification.member;
    IcePendingMember* member = pending_.FindByListId(joiner.GetCandidateList().GetListId());
    if (member != nullptr)
    {
        member->SetMemberId(joiner.GetId());
        member->SetIsMember(true);
        member->StoreInMemberTable();
        member->Restart();
    }
    else
    {
        IcePendingMember created(*this, notification.joinId);
        created.SetMemberId(joiner.GetId());
        created.SetIsMember(true);
        created.SetCandidates(joiner.GetCandidateList());
        created.BuildPairs();
        created.Tick();
        member = pending_.Append(created);
    }
    if (member->GetConnectionType() == IceConnectionType::SameLan)
    {
        currentTypes_.Add(joiner.GetId(), IceConnectionType::SameLan);
    }
}

void Ice::OnJoinConfirm(RefPtr<Event> event)
{
    const GcpJoinConfirmEvent& confirm = *static_cast<GcpJoinConfirmEvent*>(event.Get());
    if (GroupInfo::GetInstance()->GetMyUserID() == 0)
    {
        return;
    }
    uint32_t now = GetTimeMs();
    publishDeadlineMs_ = now + kJoinConfirmDelayMs;
    republish_ = false;
    int32_t count = confirm.count < GcpEventLimits::MaxEntries ? confirm.count : GcpEventLimits::MaxEntries;
    if (count <= 0)
    {
        return;
    }
    if (confirm.ownJoinFlag)
    {
        publishDeadlineMs_ =
            now + kCompleteListDelayMs + kCompleteListDelayPerRecordMs * static_cast<uint32_t>(count);
        for (int32_t i = 0; i < count - 1; ++i)
        {
            const UserInfo& record = confirm.records[i];
            IcePendingMember* member = pending_.FindByListId(record.GetCandidateList().GetListId());
            if (member != nullptr)
            {
                MarkMember(*member, record.GetId());
            }
        }
        return;
    }
    int32_t index = confirm.groupCreatedFlag ? 1 : 0;
    if (index >= count)
    {
        return;
    }
    const UserInfo& record = confirm.records[index];
    IcePendingMember* member = pending_.FindByListId(record.GetCandidateList().GetListId());
    if (member != nullptr)
    {
        MarkMember(*member, record.GetId());
    }
}

void Ice::OnJoinDisconnect(RefPtr<Event> event)
{
    const GcpJoinDisconnectEvent& disconnect = *static_cast<GcpJoinDisconnectEvent*>(event.Get());
    int32_t count = disconnect.joinIdCount < GcpEventLimits::MaxEntries ? disconnect.joinIdCount
                                                                        : GcpEventLimits::MaxEntries;
    for (int32_t i = 0; i < count; ++i)
    {
        pending_.RemoveAllByJoinId(disconnect.joinIds[i]);
    }
}

void Ice::OnJoinRefuse(RefPtr<Event> event)
{
    pending_.RemoveFirstByJoinId(static_cast<GcpJoinRefuseEvent*>(event.Get())->joinId);
}

void Ice::OnJoinAbort(RefPtr<Event>)
{
    pending_.Clear();
}

void Ice::OnConnectionAddition(RefPtr<Event> event)
{
    const GcpConnectionAdditionEvent& addition = *static_cast<GcpConnectionAdditionEvent*>(event.Get());
    const UserInfo& record = addition.member;
    IcePendingMember* member = pending_.FindByListId(record.GetCandidateList().GetListId());
    if (member != nullptr)
    {
        member->Restart();
        member->SetMemberId(record.GetId());
    }
    else
    {
        member = pending_.AddMember(record.GetId(), record.GetCandidateList());
    }
    member->AddPeerReflexive(addition.seenAddress);
    if (groupListsTaken_)
    {
        return;
    }
    const std::vector<IceCandidateList>& lists = addition.candidateGroupList.GetLists();
    for (size_t i = 0; i < lists.size() && i < static_cast<size_t>(GcpEventLimits::MaxEntries); ++i)
    {
        if (pending_.FindByListId(lists[i].GetListId()) != nullptr)
        {
            continue;
        }
        uint32_t memberId = static_cast<int32_t>(i) < addition.memberIdCount ? addition.memberIds[i] : 0;
        pending_.AddMember(memberId, lists[i]);
    }
    groupListsTaken_ = true;
}

void Ice::OnLeaveConfirm(RefPtr<Event>)
{
    pending_.Clear();
    if (publisher_ && hasPublished_)
    {
        publisher_->Release();
    }
    hasPublished_ = false;
    currentTypes_.Clear();
    publishedTypes_.Clear();
}

void Ice::OnLeaveNotification(RefPtr<Event> event)
{
    uint32_t memberId = static_cast<GcpLeaveNotificationEvent*>(event.Get())->memberId;
    if (memberId == 0)
    {
        return;
    }
    currentTypes_.Remove(memberId);
    publishedTypes_.Remove(memberId);
    pending_.RemoveFirstByMemberId(memberId);
}

void Ice::OnSocketChanged(RefPtr<Event> event)
{
    uint16_t port = static_cast<NetworkSocketChangedEvent*>(event.Get())->GetPort();
    if (port == 0)
    {
        return;
    }
    serverDescription_.primary = StunEndpoint{0, port};
    serverDescription_.alternate = StunEndpoint{0, port};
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
        stunServers_->RemoveHost(result.host);
    }
}

void Ice::OnListFailed(RefPtr<Event>)
{
    republish_ = true;
}

void Ice::OnSecondTick(RefPtr<Event>)
{
    secondTickPending_ = false;
    PublishConnectionTypes();
}

void Ice::OnCheckTimer(RefPtr<Event>)
{
    uint32_t start = GetTimeMs();
    pending_.TickAll();
    int32_t took = TimeDiffMs(GetTimeMs(), start);
    int32_t next = CheckTickMs - took;
    checkTimer_.Start(next < 1 ? 1 : next);
}

void Ice::OnKeepAliveTimer(RefPtr<Event> event)
{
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

void Ice::OnTriggerNatTest(RefPtr<Event>)
{
    ServerListElement first;
    if (!stunServers_->GetFirstServer(first))
    {
        lastNatType_ = StunNatType::Failure;
        SendEvent(RefPtr<Event>(new StunTestResultEvent(StunNatType::Failure, false, false)));
        return;
    }
    if (natRunning_)
    {
        DEBUG_INFO("NAT-type test already running");
        return;
    }
    if (natWorker_.joinable())
    {
        natWorker_.join();
    }
    natRunning_ = true;
    uint16_t port = stunPort_;
    natWorker_ = std::thread(
        [this, first, port]
        {
            StunNatTestResult result;
            result.natType = StunNatType::Failure;
            sockaddr_in address = first.address;
            // A server whose name is not resolved yet is looked up here, never asked at 0.0.0.0.
            bool known = first.resolved || (VorlanDns::IsResolvableName(first.host) &&
                                            ResolveHostAddress(address, first.host, port) == 0);
            StunEndpoint server;
            if (known && StunParseServerName(EndpointText(address), server, kStunDefaultPort))
            {
                result = natTest_.Run(server, 0, &natCancel_);
            }
            natRunning_ = false;
            queue_.Push(new EventQueueObject(RefPtr<Event>(
                new StunTestResultEvent(result.natType, result.portPreserved, result.hairpin))));
        });
}

void Ice::OnNatTestResult(RefPtr<Event> event)
{
    lastNatType_ = static_cast<StunTestResultEvent*>(event.Get())->natType;
    SendEvent(event);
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
        keepAliveTimer_.Start(stunServers_->GetKeepAliveInterval());
    }
}

void Ice::OnSipReturnedCandidates(RefPtr<Event> event)
{
    IceCandidateList list = static_cast<SipReturnedCandidatesEvent*>(event.Get())->candidates;
    int received = list.GetCount();
    if (KeepHighestPriority(list, MaxPeerCandidates) > 0)
    {
        DEBUG_INFO("caller's candidate list %08x cut from %d to %d candidates", list.GetListId(), received,
                   static_cast<int>(MaxPeerCandidates));
    }
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        SendBindingRequest(candidate.GetAddress(), list.GetListId());
        PauseAfterCheck();
    }
}

void Ice::OnSipRequestIceIp(RefPtr<Event> event)
{
    const SipRequestIceIpEvent& request = *static_cast<SipRequestIceIpEvent*>(event.Get());
    StartChecks();
    IcePendingMember* member = pending_.FindByListId(request.candidates.GetListId());
    if (member != nullptr)
    {
        for (const IceCandidate& candidate : request.candidates.GetCandidates())
        {
            InsertByPriority(*member, candidate);
        }
        member->SetSipRequestId(request.requestId);
        member->BuildPairs();
        member->Tick();
    }
    else
    {
        if (request.candidates.GetCount() == 0)
        {
            return;
        }
        IcePendingMember created = IcePendingMember::ForSipRequest(*this, request.requestId);
        created.SetCandidates(request.candidates);
        created.BuildPairs();
        created.Tick();
        pending_.Append(created);
    }
    checkTimer_.Start(CheckTickMs);
}

// ---- publishing the LAN list ----

void Ice::SetConnectionTypePublisher(std::shared_ptr<IceConnectionTypePublisher> publisher)
{
    publisher_ = std::move(publisher);
}

void Ice::PublishConnectionTypes()
{
    uint32_t now = GetTimeMs();
    if (TimeDiffMs(now, publishDeadlineMs_) < 0)
    {
        return;
    }
    publishDeadlineMs_ = now + PublishIntervalMs;
    uint32_t ownId = GroupInfo::GetInstance()->GetMyUserID();
    if (ownId == 0)
    {
        return;
    }
    if (currentTypes_ == publishedTypes_ && !republish_)
    {
        return;
    }
    republish_ = false;
    if (currentTypes_.GetCount() == 0 && !hasPublished_)
    {
        return;
    }
    if (publisher_)
    {
        bool first = !hasPublished_;
        if (!publisher_->Publish(ownId, currentTypes_, first))
        {
            republish_ = true;
        }
    }
    hasPublished_ = true;
    publishedTypes_ = currentTypes_;
}

// ---- messages ----

IceCandidateList Ice::TakePeerList(const IceCandidateList& received, const sockaddr_in& senderAddress,
                                   const char* what)
{
    IceCandidateList peer = received;
    if (KeepHighestPriority(peer, MaxPeerCandidates) > 0)
    {
        DEBUG_INFO("%s from %s: candidate list %08x cut from %d to %d candidates", what,
                   EndpointText(senderAddress).c_str(), peer.GetListId(), received.GetCount(),
                   static_cast<int>(MaxPeerCandidates));
    }
    if (!HasAddress(peer, senderAddress))
    {
        InsertByPriority(peer, MakePeerReflexiveCandidate(peer, senderAddress));
    }
    return peer;
}

bool Ice::HasRoomForPendingMember(const char* what, const sockaddr_in& senderAddress)
{
    if (pending_.GetCount() < MaxPendingMembers)
    {
        pendingFullLogged_ = false;
        return true;
    }
    // One line per episode, not one per refused message of a flood.
    if (!pendingFullLogged_)
    {
        DEBUG_ERROR("%s from %s refused: %d peers are pending already", what,
                    EndpointText(senderAddress).c_str(), static_cast<int>(MaxPendingMembers));
        pendingFullLogged_ = true;
    }
    return false;
}

void Ice::OnIceOffer(IceOfferMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    // A repeated offer of a peer (its list id, sent from one of its endpoints) updates
    // the member it made before.
    IcePendingMember* known = nullptr;
    for (IcePendingMember& member : pending_.GetMembers())
    {
        if (member.GetListId() == message.candidates.GetListId() && HasAddress(member, senderAddress))
        {
            known = &member;
            break;
        }
    }
    if (known == nullptr && !HasRoomForPendingMember("offer", senderAddress))
    {
        return;
    }
    if (sender_ != nullptr)
    {
        IceAnswerMessage* answer = new IceAnswerMessage();
        answer->joinId = message.joinId;
        answer->candidates = IceMyCandidateList::GetInstance().GetCopy();
        answer->memberId = 0;
        answer->AddAddress(senderAddress);
        sender_->SendNetMessage(RefPtr<NetMessage>(answer));
    }
    IceCandidateList peer = TakePeerList(message.candidates, senderAddress, "offer");
    if (known != nullptr)
    {
        known->SetJoinId(message.joinId);
        // The same candidates keep their pairs and the candidate in use.
        if (!SameCandidates(*known, peer))
        {
            known->SetCandidates(peer);
            known->BuildPairs();
            known->Tick();
        }
        return;
    }
    IcePendingMember member(*this, message.joinId);
    member.SetCandidates(peer);
    member.BuildPairs();
    member.Tick();
    pending_.Append(member);
}

void Ice::OnIceAnswer(IceAnswerMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    IcePendingMember* known = pending_.FindByListId(message.candidates.GetListId());
    if (known != nullptr)
    {
        known->SetJoinId(message.joinId);
        return;
    }
    if (!HasRoomForPendingMember("answer", senderAddress))
    {
        return;
    }
    IcePendingMember member(*this, message.joinId);
    member.SetMemberId(message.memberId);
    member.SetCandidates(TakePeerList(message.candidates, senderAddress, "answer"));
    member.BuildPairs();
    StartChecks();
    member.Tick();
    pending_.Append(member);
}

void Ice::OnIceRemoteCandidate(IceRemoteCandidateMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    IcePendingMember* member = pending_.FindByListId(message.listId);
    if (member == nullptr || HasAddress(*member, senderAddress))
    {
        return;
    }
    if (member->GetRemoteCandidatesAdded() >= MaxPeerCandidates)
    {
        if (!member->IsRemoteCandidateRefusalLogged())
        {
            DEBUG_ERROR("remote candidate %s for list %08x refused: %d added already",
                        EndpointText(senderAddress).c_str(), message.listId,
                        static_cast<int>(MaxPeerCandidates));
            member->SetRemoteCandidateRefusalLogged();
        }
        return;
    }
    if (member->AddPeerReflexive(senderAddress))
    {
        member->CountRemoteCandidate();
    }
}

void Ice::OnStunIncoming(StunIncomingMessage& message)
{
    sockaddr_in senderAddress;
    if (!GetMessageSender(message, senderAddress))
    {
        return;
    }
    const std::vector<uint8_t>& bytes = message.GetData();
    StunMessage stun;
    std::string reason;
    if (!StunParseMessage(bytes.data(), bytes.size(), stun, &reason))
    {
        DEBUG_INFO("STUN datagram from %s dropped: %s", EndpointText(senderAddress).c_str(), reason.c_str());
        return;
    }
    if (stun.type == kStunBindingRequest)
    {
        // A peer's check: answered only when it names this client's list id.
        if (!stun.hasUsername ||
            UsernameValue(stun.username) != IceMyCandidateList::GetInstance().GetListId())
        {
            return;
        }
        StunMessage answer;
        if (!StunBuildBindingAnswer(stun, ToStunEndpoint(senderAddress), serverDescription_, answer))
        {
            return;
        }
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(answer, buffer, sizeof(buffer));
        if (length == 0)
        {
            DEBUG_INFO("answer to the check from %s does not fit", EndpointText(senderAddress).c_str());
            return;
        }
        SendStunDatagram(buffer, length, senderAddress);
        return;
    }
    if (stun.type != kStunBindingResponse)
    {
        return;
    }
    StunEndpoint mapped;
    const StunEndpoint* mappedPointer = stun.GetMappedEndpoint(mapped) ? &mapped : nullptr;
    StunResponseId responseId = stun.GetResponseId();
    if (mode_ == ModeWaitingForStun)
    {
        if (stunServers_->OnBindingResponse(responseId, mappedPointer, senderAddress))
        {
            StartChecks();
        }
        return;
    }
    IcePendingMember* member = nullptr;
    int pairIndex = -1;
    bool matched = pending_.FindPair(responseId, member, pairIndex);
    if (matched)
    {
        member->OnCheckAnswered(pairIndex);
    }
    stunServers_->OnBindingResponse(responseId, mappedPointer, senderAddress);
    if (matched || stunServers_->IsServerAddress(senderAddress))
    {
        return;
    }
    // A peer answered a check that no pair waits for: tell it the own list id, so that it
    // adds the endpoint this message comes from and tests it.
    if (sender_ == nullptr)
    {
        return;
    }
    IceRemoteCandidateMessage* hint = new IceRemoteCandidateMessage();
    hint->listId = IceMyCandidateList::GetInstance().GetListId();
    hint->AddAddress(senderAddress);
    sender_->SendNetMessage(RefPtr<NetMessage>(hint));
}

// ---- status for tools ----

void Ice::UpdateStatus()
{
    IceStatus status;
    status.mode = mode_;
    status.localAddress = localAddress_;
    status.lastNatType = lastNatType_;
    status.publicAddress = IceZeroAddress();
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
    std::lock_guard<std::mutex> guard(statusLock_);
    status_ = std::move(status);
}

IceStatus Ice::GetStatus()
{
    std::lock_guard<std::mutex> guard(statusLock_);
    return status_;
}
