// ClusterManager: the LAN clusters of the group and the queries that relay streams through their heads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/queue/shared_object.h"
#include "mods/qos/clustering/cluster.h"
#include "mods/qos/qos_client_list.h"
#include "mods/qos/qos_connection_list.h"

// Which members reach each other over the LAN, from the connection-type lists every member
// publishes: row X holds the members Y whose list names X as reached over the LAN. X and Y
// are LAN-connected when each is in the other's row.
class ClusteringLanMatrix
{
public:
    // Reads every connection-type list through QosListSource; lists of ids that are not
    // members and items naming them are skipped (with a log line).
    void Rebuild(const uint32_t* members, int32_t count);
    bool IsLanConnected(uint32_t a, uint32_t b) const;

private:
    QosConnectionMatrix matrix_;
};

// Members that reach each other over the LAN both ways form a cluster; a stream for
// several members of another cluster crosses the wide-area link once, to that cluster's
// best head, which relays it inside its LAN. The QoS thread rebuilds the clusters at
// every recomputation; the audio, video and file-transfer threads query them. Every
// query and the rebuild hold the manager's lock.
class ClusterManager : public SharedObject
{
public:
    static constexpr int32_t kMaxClusters = 20;
    static constexpr int32_t kMaxReceivers = 20;
    // Flags of QosBandWidthCapabilities.
    static constexpr uint32_t kClusteringFlag = 1;
    static constexpr uint32_t kMayHeadFlag = 2;

    ClusterManager() = default;

    // The process-wide manager, created on first use; DeleteInstance clears the handle.
    static ClusterManager* GetInstance();
    static void DeleteInstance();

    // Rebuilds the LAN matrix and the clusters of the members (none outside a group) and
    // returns the own cluster's upload share (kbit/s) the own capabilities should take:
    // the best upload capacity in the own cluster divided by its size.
    int32_t Build(const QosClientList& clients, const QosBandWidthCapabilities& own,
                  const QosMembers& members);

    // Reduces list (count in/out, at most 20 used) to the receivers the sender reaches over
    // the wide-area link: one best flagged head per other cluster, every receiver of a
    // cluster without a flagged one among the receivers, every receiver in no cluster. The
    // receivers in the sender's own cluster go to direct (at most directCapacity;
    // directCount out). A sender in no cluster leaves the list unchanged.
    void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* direct, int32_t directCapacity,
                             int32_t& directCount, uint32_t sender);
    // When the member is in a cluster and may head it: reduces ids to those in its cluster,
    // itself removed, in their order. Otherwise nothing changes.
    void ExtractClusterMembers(uint32_t* ids, int32_t& count, uint32_t member);
    // Entries of the member's cluster, 0 when it is in none.
    int32_t GetClusterSize(uint32_t member);
    // Both the own id and member are not 0 and member is in the own cluster.
    bool IsInMyCluster(uint32_t member);
    // Index of the first cluster holding the member (and its entry), -1 when none.
    int32_t FindCluster(uint32_t member, int32_t* entry = nullptr);

    // A copy of the clusters, for status and tests.
    std::vector<Cluster> GetClusters();

private:
    int32_t OwnUploadShare(const QosClientList& clients, const QosMembers& members);

    ClusteringLanMatrix lan_;
    std::vector<Cluster> clusters_;
    uint32_t ownId_ = 0;
};
