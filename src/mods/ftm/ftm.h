// Ftm: the file-transfer module thread. It shares, offers and withdraws files, moves their fragments between
// members and reports progress.
//
// This is the module's public header: it brings in the file types, the events and the messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/message_admission.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "base/timer/global_timer.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_events.h"
#include "mods/ftm/ftm_file_id.h"
#include "mods/ftm/ftm_group_view.h"
#include "mods/ftm/ftm_messages.h"
#include "mods/ftm/real_file.h"

class FtmController;

// A copy of the module's shared files for tools and tests, refreshed after every item the
// module handles.
struct FtmStatus
{
    struct File
    {
        std::string md5;
        int32_t size = 0;
        uint32_t availableBytes = 0;
        bool downloading = false;
        int sources = 0;
        int leeches = 0;
        int entries = 0;
    };
    uint32_t ownId = 0;
    int32_t grantedBps = 0;
    std::vector<File> files;
};

// Control messages (offer, cancel offer, share, unshare) go out through the group node
// (SetSender: the group protocol) and must come back through it; transfer messages
// (fragments, requests, waiting for request) go out through the direct node (the network
// module) and must come in through DirectReceiver(). A message on the other road is dropped.
class Ftm : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    static constexpr int32_t kMaxQueuedMessages = 4096;

    Ftm();
    ~Ftm() override;

    void Receive(const RefPtr<Event>& event) override;
    // No module sends through Ftm.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    // Messages delivered by the group protocol.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // The network module's node, for the transfer messages.
    void SetDirectNode(NetworkCommunicationNode* node) { directNode_ = node; }
    // The member table; set during wiring, before the thread runs.
    void SetGroupView(FtmGroupView* view) { groupView_ = view; }
    // What the demultiplexer above the network module hands the transfer messages to.
    NetworkCommunicationNode* DirectReceiver() { return &directReceiver_; }

    FtmStatus GetStatus();

protected:
    void Entry() override;

private:
    class Environment;
    class DirectReceiverNode : public NetworkCommunicationNode
    {
    public:
        explicit DirectReceiverNode(Ftm& owner) : owner_(owner) {}
        void SendNetMessage(const RefPtr<NetMessage>& message) override { owner_.SendNetMessage(message); }
        void ReceiveNetMessage(const RefPtr<NetMessage>& message) override { owner_.Queue(message, true); }

    private:
        Ftm& owner_;
    };

    void Queue(const RefPtr<NetMessage>& message, bool direct);
    void HandleMessage(const RefPtr<NetMessage>& message, bool direct);
    void RefreshStatus();

    void OnAppTerminate(RefPtr<Event> event);
    void OnOfferFile(RefPtr<Event> event);
    void OnCancelFileOffer(RefPtr<Event> event);
    void OnShareFile(RefPtr<Event> event);
    void OnUnshareFile(RefPtr<Event> event);
    void OnJoinConfirm(RefPtr<Event> event);
    void OnJoinNotification(RefPtr<Event> event);
    void OnLeaveConfirm(RefPtr<Event> event);
    void OnLeaveNotification(RefPtr<Event> event);
    void OnTimer100ms(RefPtr<Event> event);
    void OnSetFtmBandWidth(RefPtr<Event> event);
    void OnCapabilitiesChanged(RefPtr<Event> event);
    void OnClusterUpdate(RefPtr<Event> event);

    SafeQueue<QueueObject> queue_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> tickPending_{false};
    std::atomic<bool> tickWanted_{true};
    TickWish tenthTicks_{TickWish::Rate::Tenth}; // the process timer's 100 ms ticks (module thread)
    NetworkCommunicationNode* directNode_ = nullptr;
    FtmGroupView* groupView_ = nullptr;
    DirectReceiverNode directReceiver_{*this};
    MessageAdmission admission_{"file transfer", kMaxQueuedMessages};
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<FtmController> controller_;
    Mutex statusLock_;
    FtmStatus status_ GUARDED_BY(statusLock_);
};
