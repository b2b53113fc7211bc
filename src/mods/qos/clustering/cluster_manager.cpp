// ClusterManager: cluster formation, the head and member extraction, the own upload share.
#include "mods/qos/clustering/cluster_manager.h"

#include <algorithm>
#include <mutex>

#include "base/debug/debug.h"
#include "mods/qos/qos_list_source.h"

namespace
{
std::mutex instanceLock;
ClusterManager* instance = nullptr;
// The id that stands for the first pending id (its entry xEntry in cluster) and the other
// pending members of its cluster: the flagged one of the most capacity, which takes them out of
// pending; when none is flagged, the first id itself, and they stay pending.
uint32_t TakeClusterHead(const Cluster& cluster, int32_t xEntry, std::vector<uint32_t>& pending)
{
    const uint32_t x = pending.front();
    Cluster::Entry best = cluster.At(xEntry);
    std::vector<uint32_t> takenOut;
    for (size_t i = 1; i < pending.size();)
    {
        const int32_t e = cluster.IndexOf(pending[i]);
        if (e < 0)
        {
            ++i;
            continue;
        }
        const Cluster::Entry& candidate = cluster.At(e);
        if (candidate.flagged && (!best.flagged || best.capacity < candidate.capacity))
            best = candidate;
        takenOut.push_back(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (best.flagged)
        return best.id;
    pending.insert(pending.end(), takenOut.begin(), takenOut.end());
    return x;
}

} // namespace

// ---- ClusteringLanMatrix ----

void ClusteringLanMatrix::Rebuild(const uint32_t* members, int32_t count)
{
    matrix_.Clear();
    auto isMember = [members, count](uint32_t id)
    { return std::find(members, members + count, id) != members + count; };
    QosListView list;
    for (int32_t n = 0; QosListSource::ReadList(QosListKind::ConnectionTypes, n, list); ++n)
    {
        const uint32_t owner = QosListOwner(list.name);
        if (!isMember(owner))
        {
            DEBUG_INFO("connection-type list \"%s\" names no member: skipped",
                       LogSafeText(list.name, 16).c_str());
            continue;
        }
        const size_t items = std::min(list.values.size(), list.types.size());
        size_t strangers = 0;
        for (size_t i = 0; i < items; ++i)
        {
            if (!isMember(list.values[i]))
            {
                ++strangers;
                continue;
            }
            if (list.types[i] == QosListKind::LanConnectionType)
                matrix_.SetConnectionState(list.values[i], owner, true);
        }
        if (strangers == 0)
            continue;
        DEBUG_INFO("connection-type list of member %u: %zu ids that are not members skipped", owner,
                   strangers);
    }
}

bool ClusteringLanMatrix::IsLanConnected(uint32_t a, uint32_t b) const
{
    return a != 0 && b != 0 && matrix_.IsConnected(a, b) && matrix_.IsConnected(b, a);
}

// ---- ClusterManager ----

ClusterManager* ClusterManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (instance == nullptr)
        instance = new ClusterManager();
    return instance;
}

void ClusterManager::DeleteInstance()
{
    ClusterManager* doomed;
    {
        std::lock_guard<std::mutex> guard(instanceLock);
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

int32_t ClusterManager::Build(const QosClientList& clients, const QosBandWidthCapabilities& own,
                              const QosMembers& members)
{
    {
        SharedObjectLocker lock(this);
        uint32_t ids[QosClientList::kCapacity];
        const int32_t count = members.All(ids);
        lan_.Rebuild(ids, count);
        clusters_.clear();
        ownId_ = members.ownId;
        if (ownId_ == 0)
            return own.GetClusterUploadShare();

        struct Pending
        {
            uint32_t id;
            bool clustering;
            bool mayHead;
            int32_t capacity;
        };
        std::vector<Pending> pending;
        for (int32_t i = 0; i < count; ++i)
        {
            const QosBandWidthCapabilities* record = nullptr;
            if (ids[i] == ownId_)
            {
                record = &own;
            }
            else if (const QosClientList::Client* client = clients.Find(ids[i]))
            {
                record = &client->bandWidth;
            }
            Pending entry{ids[i], false, false, 0};
            if (record != nullptr)
            {
                entry.clustering = (record->GetFlags() & kClusteringFlag) != 0;
                entry.mayHead = (record->GetFlags() & kMayHeadFlag) != 0;
                entry.capacity = int32_t{record->GetUse(QosBandWidthCapabilities::kAudio).downloadShare} +
                                 record->GetUse(QosBandWidthCapabilities::kVideo).downloadShare;
            }
            pending.push_back(entry);
        }
        auto leave = [&pending](size_t at)
        {
            pending[at] = pending.back();
            pending.pop_back();
        };

        // Members that take no part in clustering: a cluster each, headed by themselves.
        for (size_t i = pending.size(); i-- > 0;)
        {
            if (pending[i].clustering)
                continue;
            if (static_cast<int32_t>(clusters_.size()) >= kMaxClusters)
                break;
            Cluster alone;
            alone.Add(pending[i].id, pending[i].capacity, true);
            clusters_.push_back(alone);
            leave(i);
        }

        // The last pending member opens a cluster; every other member LAN-connected with
        // all members of it joins.
        while (!pending.empty() && static_cast<int32_t>(clusters_.size()) < kMaxClusters)
        {
            Cluster cluster;
            cluster.Add(pending.back().id, pending.back().capacity, pending.back().mayHead);
            pending.pop_back();
            for (size_t i = pending.size(); i-- > 0;)
            {
                bool joins = true;
                for (int32_t e = 0; e < cluster.GetCount() && joins; ++e)
                    joins = lan_.IsLanConnected(pending[i].id, cluster.At(e).id);
                if (!joins)
                    continue;
                cluster.Add(pending[i].id, pending[i].capacity, pending[i].mayHead);
                leave(i);
            }
            clusters_.push_back(cluster);
        }
    }
    return OwnUploadShare(clients, members);
}

int32_t ClusterManager::OwnUploadShare(const QosClientList& clients, const QosMembers& members)
{
    uint32_t ids[QosClientList::kCapacity + 1];
    int32_t count = 0;
    for (int32_t i = 0; i < members.otherCount && i < QosMembers::kMaxOthers; ++i)
        ids[count++] = members.others[i];
    ExtractClusterMembers(ids, count, members.ownId);
    ids[count++] = members.ownId;

    int32_t best = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (const QosClientList::Client* client = clients.Find(ids[i]))
            best = std::max<int32_t>(best, client->bandWidth.GetUploadCapacity());
    }
    return best / count;
}

int32_t ClusterManager::FindCluster(uint32_t member, int32_t* entry)
{
    SharedObjectLocker lock(this);
    for (size_t c = 0; c < clusters_.size(); ++c)
    {
        const int32_t index = clusters_[c].IndexOf(member);
        if (index < 0)
            continue;
        if (entry != nullptr)
            *entry = index;
        return static_cast<int32_t>(c);
    }
    return -1;
}

void ClusterManager::ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* direct,
                                         int32_t directCapacity, int32_t& directCount, uint32_t sender)
{
    SharedObjectLocker lock(this);
    if (count > kMaxReceivers)
    {
        DEBUG_ASSERT("too many receiver clients");
        count = kMaxReceivers;
    }
    count = std::max(count, 0);
    directCount = 0;
    const int32_t own = FindCluster(sender);
    if (clusters_.empty() || own < 0)
        return;

    std::vector<uint32_t> pending;
    for (int32_t i = 0; i < count; ++i)
    {
        if (clusters_[static_cast<size_t>(own)].IndexOf(list[i]) >= 0)
        {
            if (list[i] != sender && directCount < directCapacity)
                direct[directCount++] = list[i];
            continue;
        }
        pending.push_back(list[i]);
    }
    count = 0;

    while (!pending.empty())
    {
        const uint32_t x = pending.front();
        int32_t xEntry = -1;
        const int32_t c = FindCluster(x, &xEntry);
        if (c < 0)
        {
            list[count++] = x;
        }
        else
        {
            list[count++] = TakeClusterHead(clusters_[static_cast<size_t>(c)], xEntry, pending);
        }
        // x leaves; the last pending id takes the first place.
        pending.front() = pending.back();
        pending.pop_back();
    }
}

void ClusterManager::ExtractClusterMembers(uint32_t* ids, int32_t& count, uint32_t member)
{
    SharedObjectLocker lock(this);
    int32_t entry = -1;
    const int32_t c = FindCluster(member, &entry);
    if (c < 0 || !clusters_[static_cast<size_t>(c)].At(entry).flagged)
        return;
    const Cluster& cluster = clusters_[static_cast<size_t>(c)];
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (ids[i] != member && cluster.IndexOf(ids[i]) >= 0)
            ids[kept++] = ids[i];
    }
    count = kept;
}

int32_t ClusterManager::GetClusterSize(uint32_t member)
{
    SharedObjectLocker lock(this);
    const int32_t c = FindCluster(member);
    return c < 0 ? 0 : clusters_[static_cast<size_t>(c)].GetCount();
}

bool ClusterManager::IsInMyCluster(uint32_t member)
{
    SharedObjectLocker lock(this);
    if (ownId_ == 0 || member == 0)
        return false;
    const int32_t c = FindCluster(ownId_);
    return c >= 0 && clusters_[static_cast<size_t>(c)].IndexOf(member) >= 0;
}

std::vector<Cluster> ClusterManager::GetClusters()
{
    SharedObjectLocker lock(this);
    return clusters_;
}
