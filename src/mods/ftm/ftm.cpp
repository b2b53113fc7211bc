// The file-transfer module thread: its queue, the two message roads, the events it handles and its
// environment.
#include "mods/ftm/ftm.h"

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/timer.h"
#include "config/config.h"
#include "mods/ftm/ftm_controller.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos.h"

namespace
{
// A received message and the road it came by.
class FtmQueuedMessage : public NetMessageQueueObject
{
public:
    FtmQueuedMessage(const RefPtr<NetMessage>& message, bool direct)
        : NetMessageQueueObject(message), direct(direct)
    {
    }
    // Carried with the message because the road can no longer be told once it is in the queue;
    // HandleMessage checks it against the message number.
    const bool direct;
};

// Relies on the transfer messages having consecutive numbers from Fragment to WaitingForRequest. A
// new number inside that range is accepted by the direct road only.
bool IsTransferMessage(uint16_t number)
{
    return number >= FtmMessageNumber::Fragment && number <= FtmMessageNumber::WaitingForRequest;
}
} // namespace

// The module's view of the group, the network, QoS and the own capabilities.
class Ftm::Environment : public FtmEnvironment
{
public:
    explicit Environment(Ftm& owner) : owner_(owner) {}

    uint32_t NowMs() override { return GetTimeMs(); }

    void SendDirect(const RefPtr<NetMessage>& message) override
    {
        // Without a direct node the message is dropped silently.
        if (owner_.directNode_ != nullptr)
            owner_.directNode_->SendNetMessage(message);
    }

    void SendGroup(const RefPtr<NetMessage>& message) override
    {
        // A missing sender drops the message without a log line, a refused one with an error.
        // Neither is reported to the caller or tried again here.
        if (owner_.GetSender() != nullptr && !owner_.GetSender()->TrySendNetMessage(message))
        {
            DEBUG_ERROR("file transfer message 0x%X not sent: the group protocol's queue is full",
                        message->GetType());
        }
    }

    void SendEvent(const RefPtr<Event>& event) override { owner_.EventSender::SendEvent(event); }

    bool IsInMyCluster(uint32_t memberId) override
    {
        return ClusterManager::GetInstance()->IsInMyCluster(memberId);
    }

    // False means the member is unknown, and kbps is then left as the caller had it.
    bool GetMemberDownload(uint32_t memberId, int32_t& kbps) override
    {
        UserInfo record;
        if (!Lookup(memberId, record))
            return false;
        kbps = record.GetCapabilities().GetBandWidthCapabilities().GetUsableDownload();
        return true;
    }

    bool IsMember(uint32_t memberId) override
    {
        UserInfo record;
        return Lookup(memberId, record);
    }

    bool IsMemberAddress(uint32_t memberId, const sockaddr_in& from) override
    {
        UserInfo record;
        if (!Lookup(memberId, record))
            return false;
        for (const IceCandidate& candidate : record.GetCandidateList().GetCandidates())
        {
            const sockaddr_in& known = candidate.GetAddress();
            // Address and port must both match one candidate, so the same host on another port is
            // refused. Both sides are in network byte order, so no conversion is needed.
            if (known.sin_addr.s_addr == from.sin_addr.s_addr && known.sin_port == from.sin_port)
                return true;
        }
        return false;
    }

    int GetOtherMemberIds(uint32_t* ids, int capacity) override
    {
        return owner_.groupView_ != nullptr ? owner_.groupView_->GetOtherMemberIds(ids, capacity) : 0;
    }

    void SetActivity(bool uploading, bool downloading) override
    {
        Config* config = Config::GetInstance();
        // The edits are made between BeginCapabilitiesUpdate and EndCapabilitiesUpdate, so both
        // directions belong to one update; each Begin needs its End.
        QosBandWidthCapabilities& bandWidth = config->BeginCapabilitiesUpdate().EditBandWidthCapabilities();
        bandWidth.SetFtmUpload(uploading ? 1 : 0, uploading ? -1 : 0);
        bandWidth.SetFtmDownload(downloading ? 1 : 0, downloading ? -1 : 0);
        config->EndCapabilitiesUpdate();
    }

private:
    // Gate for all the member queries above: id 0 or a missing group view counts as not a member,
    // and record is then not filled.
    bool Lookup(uint32_t memberId, UserInfo& record)
    {
        return memberId != 0 && owner_.groupView_ != nullptr &&
               owner_.groupView_->GetUserInfo(memberId, record);
    }

    Ftm& owner_;
};

Ftm::Ftm()
{
    RegisterFtmMessages();
    Connect(EventId::AppTerminate, &Ftm::OnAppTerminate);
    Connect(EventId::OfferFile, &Ftm::OnOfferFile);
    Connect(EventId::CancelFileOffer, &Ftm::OnCancelFileOffer);
    Connect(EventId::ShareFile, &Ftm::OnShareFile);
    Connect(EventId::UnshareFile, &Ftm::OnUnshareFile);
    Connect(EventId::GcpJoinConfirm, &Ftm::OnJoinConfirm);
    Connect(EventId::GcpJoinNotification, &Ftm::OnJoinNotification);
    Connect(EventId::GcpLeaveConfirm, &Ftm::OnLeaveConfirm);
    Connect(EventId::GcpLeaveNotification, &Ftm::OnLeaveNotification);
    Connect(EventId::Timer100ms, &Ftm::OnTimer100ms);
    Connect(EventId::QosSetFtmBandWidth, &Ftm::OnSetFtmBandWidth);
    Connect(EventId::QosCapabilitiesChanged, &Ftm::OnCapabilitiesChanged);
    Connect(EventId::QosClusterUpdate, &Ftm::OnClusterUpdate);
}

Ftm::~Ftm()
{
    // The flag alone would not wake a thread blocked in Pop, so an event is queued as well. It is
    // pushed directly because Receive drops everything once terminate_ is set. The wait is limited
    // to 5000 ms.
    if (IsRunning())
    {
        terminate_ = true;
        queue_.Push(new EventQueueObject(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ftm))));
        Wait(5000);
    }
    EventReceiver::distributor_->Disconnect(this);
}

// Only queues the event; the handlers connected in the constructor run later, when Entry takes it
// out. That keeps the controller on the module thread.
void Ftm::Receive(const RefPtr<Event>& event)
{
    if (!event || terminate_.load())
        return;
    if (event->GetTypeId() == EventId::Timer100ms)
    {
        // No tick while it has nothing to do, and at most one waits in the queue.
        if (!tickWanted_.load() || tickPending_.exchange(true))
            return;
    }
    queue_.Push(new EventQueueObject(event));
}

void Ftm::SendNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "module does not handle send");
}

void Ftm::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    Queue(message, false);
}

// Each message admitted here is matched by one Release in Entry. Without that pairing the
// admission count would no longer follow what is waiting in the queue. Events do not pass through
// admission.
void Ftm::Queue(const RefPtr<NetMessage>& message, bool direct)
{
    if (!message || terminate_.load() || !admission_.Admit())
        return;
    queue_.Push(new FtmQueuedMessage(message, direct));
}

void Ftm::Entry()
{
    // The controller keeps using the environment, so the environment is created first and
    // destroyed last. The status is filled before the initialized event goes out, so a receiver of
    // that event can already read it.
    environment_ = std::make_unique<Environment>(*this);
    controller_ = std::make_unique<FtmController>(*environment_, 0);
    RefreshStatus();
    EventSender::SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Ftm)));
    // The process timer ticks every 100 ms only while some module has work for those ticks.
    tickWanted_ = controller_->HasTickWork();
    tenthTicks_.Set(tickWanted_.load());
    while (!terminate_.load())
    {
        // A download with a request outstanding wakes when that request is overdue, and a
        // busy queue does not hold an overdue request back.
        int32_t reaskMs = controller_->GetMsUntilReask();
        if (reaskMs == 0)
        {
            controller_->ReaskOverdue();
            // Asked again because re-asking changes when the next request is due; the old value of
            // 0 would make the wait below pointless.
            reaskMs = controller_->GetMsUntilReask();
        }
        // A negative time means no request is outstanding, so the thread sleeps until something is
        // queued. With 40 it wakes after at most 40 ms, gets null and goes round to the overdue
        // check.
        QueueObject* object = reaskMs < 0 ? queue_.Pop() : queue_.PopFor(reaskMs);
        if (object == nullptr)
            continue;
        switch (object->GetKind())
        {
        case QueueObjectKind::Event:
            HandleEvent(static_cast<EventQueueObject*>(object)->GetEvent());
            break;
        case QueueObjectKind::NetMessage:
        {
            // Gives the admission slot back before the message is handled, including messages that
            // HandleMessage then drops.
            admission_.Release();
            auto* queued = static_cast<FtmQueuedMessage*>(object);
            HandleMessage(queued->GetMessage(), queued->direct);
            break;
        }
        default:
            DEBUG_ASSERT("Unknown queue object type: %i.", static_cast<int>(object->GetKind()));
            break;
        }
        delete object;
        RefreshStatus();
        // Any event or message can start or finish work, so the need for ticks is worked out again
        // after each object. tickWanted_ is what Receive tests, tenthTicks_ is this module's
        // request to the process timer.
        tickWanted_ = controller_->HasTickWork();
        tenthTicks_.Set(tickWanted_.load());
    }
    // Withdraws the tick request on the way out, so a stopped module does not keep the process
    // timer ticking.
    tenthTicks_.Set(false);
    controller_.reset();
    environment_.reset();
}

void Ftm::HandleMessage(const RefPtr<NetMessage>& message, bool direct)
{
    if (message->GetModuleId() != ModuleId::Ftm)
        return;
    const uint16_t number = message->GetMessageNumber();
    if (number < FtmMessageNumber::Fragment || number > FtmMessageNumber::UnshareFile)
        return;
    // Transfer messages must come by the direct road and all others by the group road. A Fragment
    // from the group gives true != false and is dropped, as is an UnshareFile that came directly.
    if (IsTransferMessage(number) != direct)
    {
        DEBUG_INFO("dropped file-transfer message %u: it came by the %s road", static_cast<unsigned>(number),
                   direct ? "network" : "group");
        return;
    }
    controller_->HandleMessage(message);
}

// Builds a complete snapshot without the lock, reading the controller on the module thread, and
// takes the lock only to move it in. GetStatus therefore never touches the controller and waits
// only briefly.
void Ftm::RefreshStatus()
{
    FtmStatus status;
    if (controller_)
    {
        status.ownId = controller_->GetOwnId();
        status.grantedBps = controller_->GetGrantedBandwidth();
        for (const auto& shared : controller_->GetSharedFiles())
        {
            FtmStatus::File file;
            file.md5 = shared->GetFileId().Md5Hex();
            file.size = shared->GetFileId().size;
            file.availableBytes = shared->AvailableBytes();
            file.downloading = shared->HasDownload();
            // A shared file without a download reports 0 sources.
            file.sources = shared->GetDownload() != nullptr ? shared->GetDownload()->GetSourceCount() : 0;
            file.leeches = shared->GetUpload()->GetLeechCount();
            file.entries = static_cast<int>(shared->GetEntries().size());
            status.files.push_back(file);
        }
    }
    MutexLock guard(statusLock_);
    status_ = std::move(status);
}

// Returns a copy, so the caller can keep it while the module thread replaces status_. It is as old
// as the last object handled.
FtmStatus Ftm::GetStatus()
{
    MutexLock guard(statusLock_);
    return status_;
}

void Ftm::OnAppTerminate(RefPtr<Event> event)
{
    // The event names the module it is meant for; one for another module is ignored. Entry leaves
    // its loop after finishing this object.
    if (static_cast<const AppTerminateEvent*>(event.Get())->moduleNumber == ModuleNumber::Ftm)
        terminate_ = true;
}

void Ftm::OnOfferFile(RefPtr<Event> event)
{
    controller_->OfferFile(*static_cast<const FtmFileOfferEvent*>(event.Get()));
}

void Ftm::OnCancelFileOffer(RefPtr<Event> event)
{
    controller_->CancelOffer(*static_cast<const FtmFileOfferEvent*>(event.Get()));
}

void Ftm::OnShareFile(RefPtr<Event> event)
{
    const auto* share = static_cast<const ShareFileEvent*>(event.Get());
    controller_->ShareFile(share->file, share->specs);
}

void Ftm::OnUnshareFile(RefPtr<Event> event)
{
    controller_->UnshareFile(static_cast<const UnshareFileEvent*>(event.Get())->file);
}

// Finds the own record first, so the controller knows its own id before it hears of other members.
// The own record is the last one when this member joined, and the first when it created the group.
void Ftm::OnJoinConfirm(RefPtr<Event> event)
{
    const auto* confirm = static_cast<const GcpJoinConfirmEvent*>(event.Get());
    if (confirm->count <= 0)
        return;
    int own = -1;
    if (confirm->ownJoinFlag)
    {
        // With 3 records, own is 2 and records 0 and 1 are reported as joined members.
        own = confirm->count - 1;
    }
    else if (confirm->groupCreatedFlag)
    {
        own = 0;
    }
    // With neither flag set own stays -1: the own id is left alone and the loop below reports
    // every record as a member.
    if (own >= 0)
        controller_->SetOwnId(confirm->records[static_cast<size_t>(own)].GetId());
    for (int32_t i = 0; i < confirm->count && i < GcpEventLimits::MaxEntries; ++i)
    {
        if (i != own)
            controller_->MemberJoined(confirm->records[static_cast<size_t>(i)].GetId());
    }
}

void Ftm::OnJoinNotification(RefPtr<Event> event)
{
    controller_->MemberJoined(static_cast<const GcpJoinNotificationEvent*>(event.Get())->member.GetId());
}

void Ftm::OnLeaveConfirm(RefPtr<Event> /*event*/)
{
    controller_->ConferenceLeft();
}

void Ftm::OnLeaveNotification(RefPtr<Event> event)
{
    controller_->MemberLeft(static_cast<const GcpLeaveNotificationEvent*>(event.Get())->memberId);
}

void Ftm::OnTimer100ms(RefPtr<Event> /*event*/)
{
    // Cleared before the work, so a tick that arrives while OnTick runs can be queued. If it were
    // never cleared, Receive would drop all later ticks.
    tickPending_ = false;
    controller_->OnTick();
}

void Ftm::OnSetFtmBandWidth(RefPtr<Event> event)
{
    controller_->SetGrantedBandwidth(static_cast<const QosSetFtmBandWidthEvent*>(event.Get())->bitRate);
}

void Ftm::OnCapabilitiesChanged(RefPtr<Event> event)
{
    controller_->CapabilitiesChanged(static_cast<const QosCapabilitiesChangedEvent*>(event.Get())->memberId);
}

void Ftm::OnClusterUpdate(RefPtr<Event> /*event*/)
{
    controller_->ClusterUpdate();
}
