// Feeds conference lists of arbitrary items, as any member may write them, to what reads them:
// the QoS client list, receiver matrices, clusters and rates, and the video module's stream
// states and receivers. No input may reach an assertion; rows, receivers and cluster entries
// are members only.
//
// Input: byte 0 the group size (1 + b % 20; members 1..size, the last one the own member),
// byte 1 the members' media flags (bit 0 audio, bit 1 video: the pattern of all members), then
// lists: kind (1 byte), name length (1 byte, % 12) and name, item count (1 byte), and per
// item its length (1 byte, % 9) and bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modules/qos_dlist_source.h"
#include "base/debug/context_member.h"
#include "config/config.h"
#include "fuzz/fuzz_critical_error_trap.h"
#include "languages/service/language.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos.h"
#include "mods/video/video.h"

namespace
{

struct Group
{
    uint32_t size = 1;
    bool IsMember(uint32_t id) const { return id >= 1 && id <= size; }
};
Group group;

class Members : public DListGroupView
{
public:
    bool IsMember(uint32_t id) override { return group.IsMember(id); }
    uint32_t GetMyUserID() override { return group.size; }
    int GetMemberIds(uint32_t* ids, int capacity) override
    {
        int count = 0;
        for (uint32_t id = 1; id <= group.size && count < capacity; ++id)
            ids[count++] = id;
        return count;
    }
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        if (!IsMember(id))
            return false;
        record = UserInfo();
        record.SetId(id);
        return true;
    }
};

// The video module's view as the application wires it: the lists through the installed
// source, the relay targets from the video matrix and the clusters.
class VideoView : public VideoGroupView
{
public:
    uint32_t GetMyUserID() override { return group.size; }
    bool IsKnownAddress(uint32_t, const sockaddr_in&) override { return false; }
    uint32_t FindMemberByAddress(const sockaddr_in&) override { return 0; }
    void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* cluster, int32_t capacity,
                             int32_t& clusterCount, uint32_t own) override
    {
        clusters->ExtractClusterHeads(list, count, cluster, capacity, clusterCount, own);
    }
    int32_t GetClusterSize(uint32_t member) override { return clusters->GetClusterSize(member); }
    void GetRelayTargets(uint32_t sender, uint32_t own, uint32_t* ids, int32_t& count) override
    {
        connections->GetVideoReceivers(ids, count, sender);
        clusters->ExtractClusterMembers(ids, count, own);
    }
    bool ReadMemberList(int32_t kind, std::vector<uint32_t>& values) override
    {
        QosListView list;
        if (!QosListSource::ReadList(kind, 0, list))
            return false;
        values = list.values;
        return true;
    }
    QosConnectionSet* connections = nullptr;
    ClusterManager* clusters = nullptr;
};

// Every row and receiver of the matrix is a member.
void CheckRows(const QosConnectionMatrix& matrix)
{
    for (int32_t r = 0; r < matrix.GetRowCount(); ++r)
    {
        const QosConnectionList& row = matrix.Row(r);
        if (!group.IsMember(row.GetOwner()))
            abort();
        for (int32_t i = 0; i < row.GetCount(); ++i)
        {
            if (!group.IsMember(row.At(i)))
                abort();
        }
    }
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    bool Byte(uint8_t& out)
    {
        if (size == 0)
            return false;
        out = *data++;
        --size;
        return true;
    }
};

// One list record of the input, created in the manager as a copied list arrives.
bool ReadList(Reader& in, DListManager& manager)
{
    uint8_t kind = 0, nameLength = 0, itemCount = 0;
    if (!in.Byte(kind) || !in.Byte(nameLength))
        return false;
    std::string name;
    for (uint8_t i = 0, c = 0; i < nameLength % 12 && in.Byte(c); ++i)
        name += static_cast<char>(c);
    if (!in.Byte(itemCount))
        itemCount = 0;
    std::vector<DListItem> items;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        uint8_t length = 0;
        if (!in.Byte(length))
            break;
        std::vector<uint8_t> bytes;
        for (uint8_t k = 0, b = 0; k < length % 9 && in.Byte(b); ++k)
            bytes.push_back(b);
        items.push_back(DListItem(i + 1, bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    }
    manager.NewDList(kind % 12u, DList::kClassTag, name, 0, false);
    const std::vector<RefPtr<DList>> lists = manager.GetDLists();
    if (lists.empty())
        return false;
    lists.back()->ApplySetDList(0, items, 0, true);
    return true;
}

QosClientList MakeClients(const QosMembers& members, uint8_t mediaFlags)
{
    QosClientList clients;
    clients.Update(
        members,
        [mediaFlags](uint32_t id, UserInfo& record)
        {
            record = UserInfo();
            record.SetId(id);
            QosBandWidthCapabilities& bandWidth = record.EditCapabilities().EditBandWidthCapabilities();
            bandWidth.SetFlags(id % 3);
            bandWidth.SetBandWidth(static_cast<int32_t>(128 * id), 1024, 100, 100);
            record.EditCapabilities().EditMediaCapabilities().SetFlags((mediaFlags >> (id % 4 * 2)) & 3u);
            return true;
        });
    return clients;
}

// What the QoS module's full update and recomputation do.
void RunQos(const QosClientList& clients, const QosMembers& members, QosConnectionSet& connections,
            ClusterManager& clusters)
{
    const QosClientList::Client* own = clients.Find(members.ownId);
    const QosBandWidthCapabilities ownBandWidth = own ? own->bandWidth : QosBandWidthCapabilities();
    const QosMediaCapabilities ownMedia = own ? own->media : QosMediaCapabilities();
    connections.Rebuild(clients, members);
    CheckRows(connections.AudioMatrix());
    CheckRows(connections.VideoMatrix());
    clusters.Build(clients, ownBandWidth, members);
    for (const Cluster& cluster : clusters.GetClusters())
    {
        for (int32_t i = 0; i < cluster.GetCount(); ++i)
        {
            if (!group.IsMember(cluster.At(i).id))
                abort();
        }
    }
    QosBandWidthSelector selector(clients, ownBandWidth, ownMedia, connections, clusters);
    selector.SetMemberCount(static_cast<int32_t>(group.size));
    selector.SetOwnId(members.ownId);
    QosListView speakers;
    if (QosListSource::ReadList(QosListKind::Speaker, 0, speakers) && !speakers.values.empty())
        selector.SetMainSpeaker(speakers.values.front());
    (void)selector.GetAudioBitRate();
    (void)selector.GetVideoBitRate();
    (void)selector.GetFtmBandWidth();
    (void)selector.GetWBBandWidth();
}

// The video module (one for the run, its members following the group): the receivers of the
// own stream, the stream states the permission and speaker lists set, and the relay targets
// of every member's stream.
void RunVideo(uint32_t ownId, QosConnectionSet& connections, ClusterManager& clusters)
{
    static VideoView videoView;
    videoView.connections = &connections;
    videoView.clusters = &clusters;
    static Video* video = []
    {
        auto* module = new Video(&videoView, false);
        module->Start();
        return module;
    }();
    static std::vector<uint32_t> joined;
    for (uint32_t id = 1; id <= 20; ++id)
    {
        const bool listed = std::find(joined.begin(), joined.end(), id) != joined.end();
        const bool other = id < group.size;
        if (other && !listed)
        {
            UserInfo record;
            record.SetId(id);
            video->Receive(RefPtr<Event>(new GcpJoinNotificationEvent(0, record)));
            joined.push_back(id);
        }
        else if (!other && listed)
        {
            video->Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(id)));
            joined.erase(std::find(joined.begin(), joined.end(), id));
        }
    }
    auto* receivers = new QosSetVideoReceiverListEvent();
    receivers->count = QosReceiverListEvent::kCapacity;
    connections.GetVideoReceivers(receivers->ids.data(), receivers->count, ownId);
    video->Receive(RefPtr<Event>(receivers));
    video->ProcessQueued();
    video->RefreshStreamStates();
    for (uint32_t sender = 1; sender <= group.size; ++sender)
    {
        uint32_t ids[QosReceiverListEvent::kCapacity];
        int32_t count = QosReceiverListEvent::kCapacity;
        videoView.GetRelayTargets(sender, ownId, ids, count);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!group.IsMember(ids[i]))
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A peer's data reaching an assertion or a critical error is the fault this target looks for.
    static FuzzCriticalErrorTrap trap;
    // The language and the profile's settings that the modules read live for the whole run.
    static ContextMember<Language>* const language = new ContextMember<Language>();
    static ContextMember<Config>* const settings = new ContextMember<Config>();
    (void)language;
    (void)settings;
    Reader in{data, size};
    uint8_t sizeByte = 0, flagByte = 0;
    if (!in.Byte(sizeByte) || !in.Byte(flagByte))
        return 0;
    group.size = 1u + sizeByte % 20u;

    static Members view;
    DListManager manager(&view, false);
    for (int n = 0; n < 16 && ReadList(in, manager); ++n)
    {
    }
    QosDListSource source(manager);
    QosListSource::Install(&source);

    QosMembers members;
    for (uint32_t id = 1; id < group.size; ++id)
        members.others[members.otherCount++] = id;
    members.ownId = group.size;
    const QosClientList clients = MakeClients(members, flagByte);
    static QosConnectionSet connections;
    static ClusterManager clusters;
    RunQos(clients, members, connections, clusters);
    RunVideo(members.ownId, connections, clusters);
    QosListSource::Install(nullptr);
    return 0;
}
