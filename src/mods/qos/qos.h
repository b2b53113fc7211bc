// Qos: the module thread that decides the own send rates and the receivers of the own audio and video.
//
// This is the module's public header: it brings in its events, the clusters and the
// receiver matrices that the media and file-transfer modules query.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/bandwidth/qos_band_width_estimator.h"
#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/message_admission.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "base/timer/global_timer.h"
#include "mods/qos/clustering/cluster_manager.h"
#include "mods/qos/qos_band_width_selector.h"
#include "mods/qos/qos_client_list.h"
#include "mods/qos/qos_connection_set.h"
#include "mods/qos/qos_events.h"
#include "mods/qos/qos_group_view.h"
#include "mods/qos/qos_list_source.h"

class QosLocalBandWidthMessage;
class QosLocalMediaCapsMessage;

// What the module last decided, for tools and tests.
struct QosStatus
{
    uint32_t ownId = 0;
    std::vector<uint32_t> cluster; // the own cluster's members, the own id included
    std::vector<uint32_t> audioTo;
    std::vector<uint32_t> videoTo;
    int32_t audioBps = 0;
    int32_t videoBps = 0;
    int32_t ftmBps = 0;
    int32_t wbBps = 0;
    uint32_t mainSpeakerId = 0;
    int32_t clients = 0;
    std::vector<Cluster> clusters; // every cluster of the group, as the last rebuild left them
    // Every row of the audio and of the video matrix: the sender and its receivers in row order.
    using Row = std::pair<uint32_t, std::vector<uint32_t>>;
    std::vector<Row> audioRows;
    std::vector<Row> videoRows;
};

// Every member announces its bandwidth and media capabilities to all others every 2 s;
// the module keeps every member's records, rebuilds the receiver matrices at the 100 ms
// tick after a membership or list change, and recomputes clusters and rates at once when
// capabilities change. It sends through Network and receives module id 0x1008.
class Qos : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    static constexpr int32_t kAnnounceIntervalMs = 2000;
    // Received capability messages that may wait in the queue at once; a group of four
    // sends two every two seconds each.
    static constexpr int32_t kMaxQueuedMessages = 64;

    Qos();
    ~Qos() override;

    // EventReceiver: queues the event (a Timer100msEvent is dropped while one waits;
    // everything is dropped after the own stop event).
    void Receive(const RefPtr<Event>& event) override;
    // The module forwards nothing downwards.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    // Queues the two capability messages; every other message is dropped.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // The member table the module reads (the application installs its view over the
    // group protocol's table; none: no group). Before Run.
    void SetGroupView(std::unique_ptr<QosGroupView> view);
    // The conference-state lists, installed as the process's list source while the module
    // lives; the module has every created list of the kinds it reads observed. Before Run.
    void SetListSource(std::unique_ptr<QosListSource> source);

    QosStatus GetStatus();
    // A copy of the client list as of the last recomputation.
    std::vector<QosClientList::Client> GetClients();

protected:
    void Entry() override;

private:
    void OnAppTerminate(RefPtr<Event> event);
    void OnMembershipChanged(RefPtr<Event> event);
    void OnListCreated(RefPtr<Event> event);
    void OnListChanged(RefPtr<Event> event);
    void OnTick(RefPtr<Event> event);
    void OnOwnCapabilitiesChanged(RefPtr<Event> event);

    void HandleMessage(const RefPtr<NetMessage>& message);
    void OnBandWidthMessage(const QosLocalBandWidthMessage& message, const sockaddr_in* from);
    void OnMediaMessage(const QosLocalMediaCapsMessage& message, const sockaddr_in* from);
    // The message names a listed member other than the own one and came from one of that
    // member's known addresses.
    bool IsFromNamedMember(uint32_t senderId, const sockaddr_in* from, const char* what);
    // Writes the sender's new record into the member table and reports it.
    void StoreInMemberTable(uint32_t senderId, const QosBandWidthCapabilities* bandWidth,
                            const QosMediaCapabilities* media);

    // The membership as the member table holds it now, read under its lock.
    QosMembers ReadMembers();
    void ReloadOwnCapabilities();
    void Update();
    void Recompute();
    void ReadMainSpeaker();
    void SendCapabilities();
    void PublishStatus(const uint32_t* audio, int32_t audioCount, const uint32_t* video, int32_t videoCount);

    SafeQueue<QueueObject> queue_;
    MessageAdmission admission_{"qos", kMaxQueuedMessages};
    std::atomic<bool> terminate_{false};
    std::atomic<bool> tickPending_{false};
    std::atomic<bool> tickWanted_{true}; // the tick has work: in a group, or a recompute waits
    bool recompute_ = false;
    TickWish tenthTicks_{TickWish::Rate::Tenth}; // the process timer's 100 ms ticks (module thread)

    QosBandWidthCapabilities ownBandWidth_;
    QosMediaCapabilities ownMedia_;
    QosClientList clients_;
    QosMembers members_;
    uint32_t mainSpeakerId_ = 0;
    uint32_t lastSendMs_;
    int32_t lastAudio_ = 0;
    int32_t lastVideo_ = 0;
    int32_t lastFtm_ = 0;
    int32_t lastWb_ = 0;
    // Senders already reported as coming from an unknown address (one log line each).
    std::set<uint32_t> reportedSenders_;

    std::unique_ptr<QosGroupView> view_;
    std::unique_ptr<QosListSource> listSource_;

    QosConnectionSet* connections_ = nullptr;
    ClusterManager* clusters_ = nullptr;
    std::unique_ptr<QosBandWidthSelector> selector_;

    Mutex statusLock_;
    QosStatus status_ GUARDED_BY(statusLock_);
    std::vector<QosClientList::Client> clientCopy_ GUARDED_BY(statusLock_);
};

// Sets (on) or clears both clustering flags of the own bandwidth capabilities, as the
// network settings do when "gui/network/use_clustering" is applied.
void QosApplyClusteringSetting(bool on);
