// Qos: the thread loop, the capability announcements and messages, and the recomputation.
#include "mods/qos/qos.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "mods/network/network.h"

namespace
{
// Without a view of the member table the module sees no group.
class NoGroupView : public QosGroupView
{
public:
    QosMembers ReadMembers() override { return QosMembers(); }
    // An id of 0 means "outside a group" throughout the module: SendCapabilities then sends
    // nothing, and Recompute asks for no receivers.
    uint32_t GetMyUserID() override { return 0; }
    bool GetUserInfo(uint32_t, UserInfo&) override { return false; }
    std::vector<sockaddr_in> GetKnownAddresses(uint32_t) override { return {}; }
    bool UpdateCapabilities(uint32_t, const QosBandWidthCapabilities*, const QosMediaCapabilities*,
                            const std::function<void()>&) override
    {
        return false;
    }
};

// Address and port must both match, so a datagram from a known host but another port counts as
// foreign. Both sides are in network byte order, and equality needs no conversion.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
} // namespace

// The announcement clock starts at construction time, so the first regular announcement is due one
// full interval later. The placeholder view keeps view_ non-null from the start, because the code
// calls it without a check.
Qos::Qos() : lastSendMs_(GetTimeMs()), view_(std::make_unique<NoGroupView>())
{
    // Receive only queues these events, and Entry's loop calls the handlers. They therefore run on
    // the module thread and may use the unlocked members freely.
    Connect(EventId::AppTerminate, &Qos::OnAppTerminate);
    Connect(EventId::GcpJoinConfirm, &Qos::OnMembershipChanged);
    Connect(EventId::GcpJoinNotification, &Qos::OnMembershipChanged);
    Connect(EventId::GcpLeaveConfirm, &Qos::OnMembershipChanged);
    Connect(EventId::GcpLeaveNotification, &Qos::OnMembershipChanged);
    Connect(EventId::DLMDListCreated, &Qos::OnListCreated);
    Connect(EventId::DLMSetDList, &Qos::OnListChanged);
    Connect(EventId::Timer100ms, &Qos::OnTick);
    Connect(EventId::UpdateQosBandWidth, &Qos::OnOwnCapabilitiesChanged);
    Connect(EventId::UpdateQosMediaCaps, &Qos::OnOwnCapabilitiesChanged);
}

Qos::~Qos()
{
    // No event may reach the queue while the members go away.
    EventReceiver::distributor_->Disconnect(this);
    // The installed source is cleared only if it is still this module's own; one that somebody
    // else installed since stays in place.
    if (listSource_ && QosListSource::Get() == listSource_.get())
        QosListSource::Install(nullptr);
}

void Qos::SetGroupView(std::unique_ptr<QosGroupView> view)
{
    // A null view is ignored and the current one stays, which keeps view_ usable without checks.
    if (view)
        view_ = std::move(view);
}

void Qos::SetListSource(std::unique_ptr<QosListSource> source)
{
    // The global pointer must be cleared before the assignment below destroys the old source, or
    // readers could reach a deleted object in between.
    if (listSource_ && QosListSource::Get() == listSource_.get())
        QosListSource::Install(nullptr);
    listSource_ = std::move(source);
    if (listSource_)
        QosListSource::Install(listSource_.get());
}

// Runs on the sender's thread, so it touches only atomics and the queue. The test of tickWanted_
// comes first in the condition below, so an unwanted tick is dropped without setting tickPending_;
// a set flag with no queued tick would block every later one, since only OnTick clears it.
void Qos::Receive(const RefPtr<Event>& event)
{
    if (!event || terminate_)
        return;
    // No tick while it has nothing to do (outside a group, nothing to recompute), and one at a time.
    if (event->GetTypeId() == EventId::Timer100ms && (!tickWanted_ || tickPending_.exchange(true)))
        return;
    queue_.Push(new EventQueueObject(event));
}

void Qos::SendNetMessage(const RefPtr<NetMessage>&)
{
    DEBUG_ASSERT("module does not handle send");
}

void Qos::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message || terminate_)
        return;
    // The distribution-tree messages and unknown types are dropped here, unqueued.
    const uint32_t type = message->GetType();
    // The type is checked before admission, so that a message dropped here takes up none of the
    // limited queue places.
    if (type != QosLocalBandWidthMessage::kType && type != QosLocalMediaCapsMessage::kType)
        return;
    // Each successful Admit is paired with the Release that Entry makes when it takes the message
    // off the queue. Queueing without admission, or dropping a message after it, would upset the
    // count.
    if (!admission_.Admit())
        return;
    queue_.Push(new NetMessageQueueObject(message));
}

// Sets up the shared objects, computes a first result, then handles one queue object at a time
// until terminate_ is set. Everything that changes clients_, members_ or the own records happens
// on this thread.
void Qos::Entry()
{
    connections_ = QosConnectionSet::GetInstance();
    clusters_ = ClusterManager::GetInstance();
    // The selector keeps references to these objects, so both instances must exist first, and the
    // own records must be updated in place rather than replaced.
    selector_ =
        std::make_unique<QosBandWidthSelector>(clients_, ownBandWidth_, ownMedia_, *connections_, *clusters_);
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Qos)));

    // Gives GetStatus and the listeners a first result before any event is handled. Update has not
    // run yet, so the selector's member count is 0 and the audio and video rates are the
    // configured minimums.
    ReloadOwnCapabilities();
    Recompute();

    // The process timer ticks every 100 ms only while some module has work for those ticks.
    tickWanted_ = recompute_ || view_->GetMyUserID() != 0;
    tenthTicks_.Set(tickWanted_.load());
    while (!terminate_)
    {
        HandleQueueObject(queue_.Pop(), *this,
                          [this](const RefPtr<NetMessage>& message)
                          {
                              // The place is given back before the message is handled, so the
                              // limit covers waiting messages and not the one in progress.
                              admission_.Release();
                              HandleMessage(message);
                          });
        // Evaluated after every object, because any handler may have set recompute_ or the group
        // may have been joined or left. Without this, a membership event that arrives while ticks
        // are off would never get the tick that runs Update.
        tickWanted_ = recompute_ || view_->GetMyUserID() != 0;
        tenthTicks_.Set(tickWanted_.load());
    }
    tenthTicks_.Set(false);

    // The selector goes first because it holds references to both instances deleted below.
    selector_.reset();
    clusters_ = nullptr;
    connections_ = nullptr;
    ClusterManager::DeleteInstance();
    QosConnectionSet::DeleteInstance();
}

// ---- events ----

void Qos::OnAppTerminate(RefPtr<Event> event)
{
    // Stop events naming other modules are ignored. The own one travels through the queue like any
    // event, so objects queued ahead of it are still handled, while Receive refuses new ones once
    // the flag is set.
    if (static_cast<const AppTerminateEvent&>(*event).moduleNumber == ModuleNumber::Qos)
        terminate_ = true;
}

void Qos::OnMembershipChanged(RefPtr<Event>)
{
    // Only marks the work, so a burst costs one rebuild: three joins between two ticks lead to a
    // single Update.
    recompute_ = true;
}

void Qos::OnListCreated(RefPtr<Event> event)
{
    // Every later change of a list the decisions read comes back as DLMSetDListEvent.
    if (listSource_)
        listSource_->ObserveCreated(*event, this);
    OnListChanged(event);
}

void Qos::OnListChanged(RefPtr<Event>)
{
    // Any list the distribution reads may have changed; the main speaker is the head of
    // the speaker list.
    ReadMainSpeaker();
    recompute_ = true;
}

// Falls back to 0, no main speaker, when the list cannot be read or is empty. The selector learns
// the id at once, but the rates follow with the next recomputation.
void Qos::ReadMainSpeaker()
{
    QosListView speakers;
    mainSpeakerId_ = 0;
    if (QosListSource::ReadList(QosListKind::Speaker, 0, speakers) && !speakers.values.empty())
        mainSpeakerId_ = speakers.values.front();
    if (selector_)
        selector_->SetMainSpeaker(mainSpeakerId_);
}

void Qos::OnTick(RefPtr<Event>)
{
    // Cleared before the work starts, so that a tick arriving during a long Update can be queued
    // again.
    tickPending_ = false;
    if (recompute_)
    {
        Update();
        // Clearing the flag after Update loses nothing: the handlers that set it run on this same
        // thread, so a change arriving meanwhile still waits in the queue.
        recompute_ = false;
    }
    const uint32_t now = GetTimeMs();
    // The interval is tested only at ticks and counted from the actual send time, so delays are
    // not caught up. With the last send at 5000, a tick at 6990 (1990 ms) does nothing, one at
    // 7090 (2090 ms) sends, and the next send is due from 9090 on. The clock moves on even if
    // SendCapabilities finds nobody to send to.
    if (TimeDiffMs(now, lastSendMs_) >= kAnnounceIntervalMs)
    {
        lastSendMs_ = now;
        SendCapabilities();
    }
}

void Qos::OnOwnCapabilitiesChanged(RefPtr<Event>)
{
    // The next tick announces both records.
    lastSendMs_ = GetTimeMs() - kAnnounceIntervalMs;
    // The reload must come first, since Recompute works from the own records and the client list.
    // The receiver matrices depend on membership and lists, so they are not rebuilt here.
    ReloadOwnCapabilities();
    Recompute();
    SendEvent(
        RefPtr<Event>(new QosCapabilitiesChangedEvent(view_->GetMyUserID(), &ownBandWidth_, &ownMedia_)));
}

// ---- capability messages ----

void Qos::SendCapabilities()
{
    const uint32_t ownId = view_->GetMyUserID();
    if (ownId == 0 || sender_ == nullptr)
        return;
    QosLocalBandWidthMessage* bandWidth = new QosLocalBandWidthMessage();
    bandWidth->senderId = ownId;
    bandWidth->bandWidth = ownBandWidth_;
    bandWidth->SetBroadcast();
    QosLocalMediaCapsMessage* media = new QosLocalMediaCapsMessage();
    media->senderId = ownId;
    media->media = ownMedia_;
    media->SetBroadcast();
    // Both messages are handed to reference pointers before the check below, so the early return
    // frees them both.
    RefPtr<NetMessage> first(bandWidth);
    RefPtr<NetMessage> second(media);
    if (first->GetAddressCount() == 0)
        return; // no other member to send to
    sender_->SendNetMessage(first);
    sender_->SendNetMessage(second);
}

void Qos::HandleMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return;
    // Network appends the address a datagram came from as the last destination.
    const int addresses = message->GetAddressCount();
    // Points into the message, so it is valid only while the message is held. Without any address
    // it stays null, and IsFromNamedMember then refuses the message.
    const sockaddr_in* from = addresses > 0 ? &message->GetAddress(addresses - 1) : nullptr;
    if (message->GetType() == QosLocalBandWidthMessage::kType)
    {
        OnBandWidthMessage(static_cast<const QosLocalBandWidthMessage&>(*message.Get()), from);
    }
    else if (message->GetType() == QosLocalMediaCapsMessage::kType)
    {
        OnMediaMessage(static_cast<const QosLocalMediaCapsMessage&>(*message.Get()), from);
    }
}

// Decides from the client list as of the last Update. A member that joined since then is refused
// until the next tick has listed it; its repeated announcements make up for the loss. Messages
// naming the own id are refused too, so the own records change only through Config.
bool Qos::IsFromNamedMember(uint32_t senderId, const sockaddr_in* from, const char* what)
{
    // Unlisted senders are dropped without a report: a member that has just left still
    // sends for a moment.
    if (senderId == 0 || senderId == members_.ownId || clients_.IndexOf(senderId) < 0)
        return false;
    bool known = false;
    if (from != nullptr)
    {
        for (const sockaddr_in& address : view_->GetKnownAddresses(senderId))
            known = known || SameEndpoint(address, *from);
    }
    // insert reports whether the id was new, which limits the log to one line per sender however
    // often it repeats the message. Update forgets ids that have left the list.
    if (!known && reportedSenders_.insert(senderId).second)
    {
        DEBUG_ERROR(
            "dropped a %s message naming member %u: it did not come from one of that member's addresses (%s)",
            what, senderId, from ? AddressToString(*from).c_str() : "no address");
    }
    return known;
}

void Qos::OnBandWidthMessage(const QosLocalBandWidthMessage& message, const sockaddr_in* from)
{
    if (!IsFromNamedMember(message.senderId, from, "bandwidth capability"))
        return;
    // Normalised on a copy, because the message is const, and before the comparison, so that the
    // stored and the new record are compared in the same form.
    QosBandWidthCapabilities record = message.bandWidth;
    record.Normalize();
    const QosClientList::Client* client = clients_.Find(message.senderId);
    // Announcements repeat every two seconds, mostly with unchanged values. Stopping here spares a
    // full recomputation and a change event for each repeat.
    if (client == nullptr || record.IsEqual(client->bandWidth))
        return;
    clients_.SetBandWidthCapabilities(record, message.senderId);
    Recompute();
    StoreInMemberTable(message.senderId, &record, nullptr);
}

void Qos::OnMediaMessage(const QosLocalMediaCapsMessage& message, const sockaddr_in* from)
{
    if (!IsFromNamedMember(message.senderId, from, "media capability"))
        return;
    QosMediaCapabilities record = message.media;
    record.Normalize();
    const QosClientList::Client* client = clients_.Find(message.senderId);
    if (client == nullptr || record.IsEqual(client->media))
        return;
    clients_.SetMediaCapabilities(record, message.senderId);
    Recompute();
    // Exactly one of the two record pointers is set, which tells the member table and the
    // listeners which record changed; OnBandWidthMessage passes the other one.
    StoreInMemberTable(message.senderId, nullptr, &record);
}

void Qos::StoreInMemberTable(uint32_t senderId, const QosBandWidthCapabilities* bandWidth,
                             const QosMediaCapabilities* media)
{
    // The report goes out while the table is locked, so that it names a member.
    view_->UpdateCapabilities(
        senderId, bandWidth, media,
        [this, senderId, bandWidth, media]
        { SendEvent(RefPtr<Event>(new QosCapabilitiesChangedEvent(senderId, bandWidth, media))); });
}

// ---- computations ----

void Qos::ReloadOwnCapabilities()
{
    const UserInfo own = Config::GetInstance()->GetUserInfo();
    // Assigned in place, so the selector sees the new values through its references without being
    // told.
    ownBandWidth_ = own.GetCapabilities().GetBandWidthCapabilities();
    ownMedia_ = own.GetCapabilities().GetMediaCapabilities();
    const uint32_t ownId = view_->GetMyUserID();
    if (ownId == 0)
        return;
    // The own member has an entry in the client list as well, and the cluster build reads that
    // list, so both copies have to be kept equal.
    clients_.SetBandWidthCapabilities(ownBandWidth_, ownId);
    clients_.SetMediaCapabilities(ownMedia_, ownId);
}

// Takes a fresh membership snapshot and brings everything derived from it up to date in dependency
// order: selector, client list, matrices, then clusters and rates. OnTick calls it when recompute_
// is set.
void Qos::Update()
{
    members_ = view_->ReadMembers();
    // The own member is added to the others, so three others give 4. Outside a group the count is
    // 0, which makes SelectRate return the minimum rates.
    selector_->SetMemberCount(members_.ownId != 0 ? members_.otherCount + 1 : 0);
    selector_->SetOwnId(members_.ownId);
    const uint32_t ownId = members_.ownId;
    clients_.Update(members_,
                    [this, ownId](uint32_t id, UserInfo& record)
                    {
                        if (id == ownId)
                        {
                            // The own record comes from Config, the same source that
                            // ReloadOwnCapabilities uses, so the two cannot disagree about where
                            // the current values are.
                            record = Config::GetInstance()->GetUserInfo();
                            return true;
                        }
                        return view_->GetUserInfo(id, record);
                    });
    // Members that left are no longer reported once they come back.
    for (auto it = reportedSenders_.begin(); it != reportedSenders_.end();)
        it = clients_.IndexOf(*it) < 0 ? reportedSenders_.erase(it) : std::next(it);
    // Needs the updated client list, and must precede Recompute, which reads the receiver lists
    // and stream counts from the matrices.
    connections_->Rebuild(clients_, members_);
    Recompute();
}

// Derives clusters, rates and receiver lists from the current records and matrices, without
// reading the membership again. Rate events go out only on a change, while the cluster event and
// both receiver lists go out every time.
void Qos::Recompute()
{
    // Clusters come first: the selector asks them which receivers are reached over the wide-area
    // link.
    const int32_t share = clusters_->Build(clients_, ownBandWidth_, members_);
    if (members_.ownId != 0)
    {
        // The own budget follows the cluster's uplink and the group size; a change comes
        // back as UpdateQosBandWidthEvent and reloads the own records.
        Config* config = Config::GetInstance();
        // The rates below still use the old ownBandWidth_. A changed share reaches them only when
        // the resulting event has reloaded it and triggered another Recompute.
        config->BeginCapabilitiesUpdate().EditBandWidthCapabilities().SetClusterUploadShare(share);
        config->EndCapabilitiesUpdate();
    }

    // Audio and video must be computed before file transfer, whose result uses the totals they
    // leave in the selector.
    const int32_t audio = selector_->GetAudioBitRate();
    // The last values start at 0, so a first result of 0 sends no event.
    if (audio != lastAudio_)
        SendEvent(RefPtr<Event>(new QosSetAudioBitRateEvent(audio)));
    lastAudio_ = audio;
    const int32_t video = selector_->GetVideoBitRate();
    if (video != lastVideo_)
        SendEvent(RefPtr<Event>(new QosSetVideoBitRateEvent(video)));
    lastVideo_ = video;
    const int32_t ftm = selector_->GetFtmBandWidth();
    if (ftm != lastFtm_)
        SendEvent(RefPtr<Event>(new QosSetFtmBandWidthEvent(ftm)));
    lastFtm_ = ftm;
    const int32_t wb = selector_->GetWBBandWidth();
    if (wb != lastWb_)
        SendEvent(RefPtr<Event>(new QosSetWBBandWidthEvent(wb)));
    lastWb_ = wb;

    SendEvent(RefPtr<Event>(new QosClusterUpdateEvent()));

    const uint32_t ownId = view_->GetMyUserID();
    QosSetAudioReceiverListEvent* audioList = new QosSetAudioReceiverListEvent();
    QosSetVideoReceiverListEvent* videoList = new QosSetVideoReceiverListEvent();
    // The count is the room offered to the calls below; outside a group it is 0 and the published
    // lists stay empty.
    audioList->count = videoList->count = ownId != 0 ? QosReceiverListEvent::kCapacity : 0;
    connections_->GetAudioReceivers(audioList->ids.data(), audioList->count, ownId);
    connections_->GetVideoReceivers(videoList->ids.data(), videoList->count, ownId);
    // Must precede the two sends: after them the events may already be released and their id
    // arrays gone. It also means that a listener calling GetStatus on one of these events finds
    // the matching status.
    PublishStatus(audioList->ids.data(), audioList->count, videoList->ids.data(), videoList->count);
    SendEvent(RefPtr<Event>(audioList));
    SendEvent(RefPtr<Event>(videoList));
}

// Builds a complete snapshot in locals and swaps it in at the end, so readers on other threads
// never see a mix of two recomputations. The last rates must already be stored when it runs.
void Qos::PublishStatus(const uint32_t* audio, int32_t audioCount, const uint32_t* video, int32_t videoCount)
{
    QosStatus status;
    status.ownId = members_.ownId;
    status.clusters = clusters_->GetClusters();
    for (const Cluster& cluster : status.clusters)
    {
        if (cluster.IndexOf(members_.ownId) < 0)
            continue;
        for (int32_t i = 0; i < cluster.GetCount(); ++i)
            status.cluster.push_back(cluster.At(i).id);
    }
    status.audioTo.assign(audio, audio + audioCount);
    status.videoTo.assign(video, video + videoCount);
    status.audioBps = lastAudio_;
    status.videoBps = lastVideo_;
    status.ftmBps = lastFtm_;
    status.wbBps = lastWb_;
    status.mainSpeakerId = mainSpeakerId_;
    status.clients = clients_.GetCount();
    {
        // Held only while the rows are copied and released before statusLock_ is taken, so the two
        // locks are never nested here.
        SharedObjectLocker lock(connections_);
        auto copyRows = [](const QosConnectionMatrix& matrix, std::vector<QosStatus::Row>& rows)
        {
            for (int32_t r = 0; r < matrix.GetRowCount(); ++r)
            {
                const QosConnectionList& row = matrix.Row(r);
                rows.emplace_back(row.GetOwner(),
                                  std::vector<uint32_t>(row.Receivers(), row.Receivers() + row.GetCount()));
            }
        };
        copyRows(connections_->AudioMatrix(), status.audioRows);
        copyRows(connections_->VideoMatrix(), status.videoRows);
    }
    std::vector<QosClientList::Client> copy;
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        copy.push_back(clients_.At(i));
    MutexLock guard(statusLock_);
    status_ = status;
    clientCopy_ = std::move(copy);
}

std::vector<QosClientList::Client> Qos::GetClients()
{
    MutexLock guard(statusLock_);
    return clientCopy_;
}

QosStatus Qos::GetStatus()
{
    MutexLock guard(statusLock_);
    return status_;
}

// Changes only the two clustering bits and keeps the other flags as they are. It edits Config and
// not the module, which picks up the change through its own capabilities event.
void QosApplyClusteringSetting(bool on)
{
    constexpr uint32_t kBothFlags = ClusterManager::kClusteringFlag | ClusterManager::kMayHeadFlag;
    Config* config = Config::GetInstance();
    QosBandWidthCapabilities& own = config->BeginCapabilitiesUpdate().EditBandWidthCapabilities();
    own.SetFlags(on ? (own.GetFlags() | kBothFlags) : (own.GetFlags() & ~kBothFlags));
    config->EndCapabilitiesUpdate();
}
