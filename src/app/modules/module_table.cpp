// The client's module table: one row per module, in creation order.
#include "app/modules/module_stack.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "app/modules/group_info_qos_view.h"
#include "app/modules/ice_dlist_publisher.h"
#include "app/modules/qos_dlist_source.h"
#include "base/event/core_events.h"
#include "base/net_message/module_ids.h"

// ---- the modules' public headers (one line per module) ----
#include "mods/audio/audio.h"
#include "mods/chat/chat.h"
#include "mods/dlm/dlm.h"
#include "mods/ftm/ftm.h"
#include "mods/gcp/gcp.h"
#include "mods/http/http_connection_manager.h"
#include "mods/ice/ice.h"
#include "mods/network/network.h"
#include "mods/qos/qos.h"
#include "mods/sip/sip.h"
#include "mods/video/video.h"

namespace
{

constexpr int kDefaultPriority = 50;

Network* LowerNetwork(ModuleStack& stack)
{
    return stack.Find<Network>(ModuleNumber::Network);
}

// The group protocol as the lower node of the modules above it.
NetworkCommunicationNode* LowerGroup(ModuleStack& stack)
{
    return stack.Find<NetworkCommunicationNode>(ModuleNumber::Gcp);
}

// The member table as the lists and the chat read it: the process-wide GroupInfo.
class GroupInfoView : public DListGroupView
{
public:
    bool IsMember(uint32_t id) override
    {
        UserInfo record;
        return id != 0 && GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
    uint32_t GetMyUserID() override { return GroupInfo::GetInstance()->GetMyUserID(); }
    int GetMemberIds(uint32_t* ids, int capacity) override
    {
        GroupInfo* table = GroupInfo::GetInstance();
        SharedObjectLocker lock(table);
        int count = 0;
        for (int slot = 0; slot < table->GetMemberCount() && count < capacity; ++slot)
            ids[count++] = table->GetMemberIdAt(slot);
        return count;
    }
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        return id != 0 && GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
};

CreatedModule CreateListManager()
{
    static GroupInfoView view;
    DListGroupView::SetDefault(&view);
    return Instance<DListManager>();
}

// The file transfer's view of the process-wide member table.
class FtmGroupInfoView : public FtmGroupView
{
public:
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        return id != 0 && GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
    int GetOtherMemberIds(uint32_t* ids, int capacity) override
    {
        int count = capacity;
        GroupInfo::GetInstance()->GetOtherMemberIds(ids, count);
        return count;
    }
};

// A media module's view of the member table and of QoS's clusters; Receivers is the QoS
// connection set's list of the members that receive a sender's stream of that medium.
template <class View, void (QosConnectionSet::*Receivers)(uint32_t*, int32_t&, uint32_t)>
class MemberTableView : public View
{
public:
    uint32_t GetMyUserID() override { return GroupInfo::GetInstance()->GetMyUserID(); }
    bool IsKnownAddress(uint32_t id, const sockaddr_in& address) override
    {
        return GroupInfo::GetInstance()->IsKnownAddress(id, address);
    }
    uint32_t FindMemberByAddress(const sockaddr_in& address) override
    {
        return GroupInfo::GetInstance()->FindMemberByAddress(address);
    }
    void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* cluster, int32_t capacity,
                             int32_t& clusterCount, uint32_t own) override
    {
        ClusterManager::GetInstance()->ExtractClusterHeads(list, count, cluster, capacity, clusterCount, own);
    }
    int32_t GetClusterSize(uint32_t member) override
    {
        return ClusterManager::GetInstance()->GetClusterSize(member);
    }
    void GetRelayTargets(uint32_t sender, uint32_t own, uint32_t* ids, int32_t& count) override
    {
        (QosConnectionSet::GetInstance()->*Receivers)(ids, count, sender);
        ClusterManager::GetInstance()->ExtractClusterMembers(ids, count, own);
    }
    bool ReadMemberList(int32_t kind, std::vector<uint32_t>& values) override
    {
        QosListView list;
        if (!QosListSource::ReadList(kind, 0, list))
            return false;
        values = list.values;
        return true;
    }
};

using VideoGroupInfoView = MemberTableView<VideoGroupView, &QosConnectionSet::GetVideoReceivers>;

CreatedModule CreateVideo()
{
    static VideoGroupInfoView view;
    VideoGroupView::SetDefault(&view);
    return Owned<Video>();
}

// The audio module's view, which also tells the module of changes of the lists it reads.
class AudioGroupInfoView : public MemberTableView<AudioGroupView, &QosConnectionSet::GetAudioReceivers>
{
public:
    // The conference mode, leader, speaker and audio permission lists report every change.
    void ObserveList(const Event& created, EventReceiver* owner) override
    {
        if (created.GetTypeId() != EventId::DLMDListCreated || owner == nullptr)
            return;
        const RefPtr<DList>& list = static_cast<const DLMDListCreatedEvent&>(created).list;
        const uint32_t kind = list ? list->GetKind() : 0;
        if (kind != 1 && kind != 3 && kind != 4 && kind != 7)
            return;
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ != owner)
        {
            DetachAll();
            observer_ = std::make_unique<DListSafeObserver>(owner, DListSafeObserver::kSetDList);
            owner_ = owner;
        }
        if (std::find(observed_.begin(), observed_.end(), list) != observed_.end())
            return;
        list->Attach(observer_.get());
        observed_.push_back(list);
    }
    void StopObserving(EventReceiver* owner) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ == owner)
            DetachAll();
    }

private:
    void DetachAll()
    {
        for (const RefPtr<DList>& list : observed_)
            list->Detach(observer_.get());
        observed_.clear();
        observer_.reset();
        owner_ = nullptr;
    }

    std::mutex lock_;
    std::unique_ptr<DListSafeObserver> observer_;
    EventReceiver* owner_ = nullptr;
    std::vector<RefPtr<DList>> observed_;
};

CreatedModule CreateAudio()
{
    static AudioGroupInfoView view;
    Audio::SetDefaultView(&view);
    return Owned<Audio>();
}

} // namespace

// Lower nodes: Gcp, Audio, Video, Ice, Sip, Qos send through Network; Chat, DListManager, Ftm
// send through Gcp; Ftm also keeps a direct link to Network. Receivers: the network
// demultiplexer above Network takes Gcp 0x1009, Video 0x1003, Audio 0x1002, Ice 0x1005,
// Sip 0x1006, Qos 0x1008, Ftm 0x1084; the group demultiplexer above Gcp takes DListManager
// 0x1080, Chat 0x1082, Ftm 0x1084.
const std::vector<ModuleDescriptor>& ClientModules()
{
    // clang-format off
    static const std::vector<ModuleDescriptor> table = {
        //  thread     priority          module number          run stage delete
        {{"network", 80,               ModuleNumber::Network, 1,  5,    10},
         Owned<Network>,
         ConnectAs<Network>([](ModuleStack& stack, Network& network) {
             network.SetReceiver(&stack.NetworkDemultiplexer(), 0);
         })},
        {{"http",    kDefaultPriority, ModuleNumber::Http,    2,  6,    11},
         [] {
             CreatedModule created = Instance<HttpConnectionManager>();
             auto* manager = static_cast<HttpConnectionManager*>(created.thread);
             created.stop = [manager] { manager->Stop(); };
             return created;
         },
         {}},
        {{"ice",     70,               ModuleNumber::Ice,     4,  2,    9},
         Instance<Ice>,
         ConnectAs<Ice>([](ModuleStack& stack, Ice& ice) {
             if (Network* network = LowerNetwork(stack))
                 ice.SetSender(network);
             stack.NetworkDemultiplexer().SetReceiver(&ice, ModuleId::Ice);
         })},
        {{"sip",     kDefaultPriority, ModuleNumber::Sip,     3,  2,    8},
         Owned<Sip>,
         ConnectAs<Sip>([](ModuleStack& stack, Sip& sip) {
             if (Network* network = LowerNetwork(stack))
                 sip.SetSender(network);
             sip.SetOwnCandidateSource(stack.Find<Ice>(ModuleNumber::Ice));
             stack.NetworkDemultiplexer().SetReceiver(&sip, ModuleId::Sip);
         })},
        {{"gcp",     Gcp::ThreadPriority, ModuleNumber::Gcp,  5,  4,    7},
         Owned<Gcp>,
         ConnectAs<Gcp>([](ModuleStack& stack, Gcp& gcp) {
             if (Network* network = LowerNetwork(stack))
                 gcp.SetSender(network);
             gcp.SetReceiver(&stack.GroupDemultiplexer(), 0);
             if (Ice* ice = stack.Find<Ice>(ModuleNumber::Ice))
             {
                 OwnCandidateSource* own = ice;
                 gcp.SetValidatedAddressCheck(
                     [ice](uint32_t joinId, const sockaddr_in& address) {
                         return ice->HasSucceededPair(joinId, address);
                     },
                     [own] { return own->GetOwnCandidates().GetCount() > 0; });
             }
             stack.NetworkDemultiplexer().SetReceiver(&gcp, ModuleId::Gcp);
         })},
        {{"dlm",     kDefaultPriority, ModuleNumber::DListManager, 6, 3, 6},
         CreateListManager,
         ConnectAs<DListManager>([](ModuleStack& stack, DListManager& lists) {
             if (NetworkCommunicationNode* group = LowerGroup(stack))
                 lists.SetSender(group);
             stack.GroupDemultiplexer().SetReceiver(&lists, ModuleId::DListManager);
             // The ICE module's LAN neighbours go to the group as a list of their own.
             if (Ice* ice = stack.Find<Ice>(ModuleNumber::Ice))
                 ice->SetConnectionTypePublisher(std::make_shared<IceDListPublisher>(lists, ice));
         })},
        {{"qos",     kDefaultPriority, ModuleNumber::Qos,     8,  2,    5},
         Owned<Qos>,
         ConnectAs<Qos>([](ModuleStack& stack, Qos& qos) {
             if (Network* network = LowerNetwork(stack))
                 qos.SetSender(network);
             qos.SetGroupView(std::make_unique<GroupInfoQosView>());
             if (DListManager* lists = stack.Find<DListManager>(ModuleNumber::DListManager))
                 qos.SetListSource(std::make_unique<QosDListSource>(*lists));
             stack.NetworkDemultiplexer().SetReceiver(&qos, ModuleId::Qos);
         })},
        {{"chat",    kDefaultPriority, ModuleNumber::Chat,    7,  1,    3},
         Owned<Chat>,
         ConnectAs<Chat>([](ModuleStack& stack, Chat& chat) {
             if (NetworkCommunicationNode* group = LowerGroup(stack))
                 chat.SetSender(group);
             stack.GroupDemultiplexer().SetReceiver(&chat, ModuleId::Chat);
         })},
        {{"ftm",     kDefaultPriority, ModuleNumber::Ftm,     9,  1,    4},
         Owned<Ftm>,
         ConnectAs<Ftm>([](ModuleStack& stack, Ftm& ftm) {
             // Transfer messages go straight to and come straight from the network module;
             // the control messages take the group protocol's road.
             if (Gcp* gcp = stack.Find<Gcp>(ModuleNumber::Gcp))
                 ftm.SetSender(gcp);
             static FtmGroupInfoView view;
             ftm.SetGroupView(&view);
             ftm.SetDirectNode(LowerNetwork(stack));
             stack.NetworkDemultiplexer().SetReceiver(ftm.DirectReceiver(), ModuleId::Ftm);
             stack.GroupDemultiplexer().SetReceiver(&ftm, ModuleId::Ftm);
         })},
        {{"audio",   Audio::kThreadPriority, ModuleNumber::Audio, 10, 1, 1},
         CreateAudio,
         ConnectAs<Audio>([](ModuleStack& stack, Audio& audio) {
             if (Network* network = LowerNetwork(stack))
                 audio.SetSender(network);
             stack.NetworkDemultiplexer().SetReceiver(&audio, ModuleId::Audio);
         })},
        {{"video",   Video::kThreadPriority, ModuleNumber::Video, 11, 1, 2},
         CreateVideo,
         ConnectAs<Video>([](ModuleStack& stack, Video& video) {
             if (Network* network = LowerNetwork(stack))
                 video.SetSender(network);
             stack.NetworkDemultiplexer().SetReceiver(&video, ModuleId::Video);
         })},
    };
    // clang-format on
    return table;
}
