// Guards the LAN clusters: the order inside a cluster, which members form a cluster, the
// heads a sender reaches over the wide-area link, relaying inside a cluster and the own
// cluster's upload share.
#include "mods/qos/clustering/cluster_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "qos_test_support.h"
#include "support/log_capture.h"

namespace
{
// Both flags together: the member takes part in clustering and may head a cluster. Tests that need
// a member of a LAN cluster that may not head it pass the plain value 1 instead.
constexpr uint32_t kBoth = ClusterManager::kClusteringFlag | ClusterManager::kMayHeadFlag;

// Copies the ids in position order, so comparing the result checks the ranking inside the cluster
// as well as its membership.
std::vector<uint32_t> Ids(const Cluster& cluster)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < cluster.GetCount(); ++i)
        ids.push_back(cluster.At(i).id);
    return ids;
}

// Keeps the manager's own order of clusters. Expectations compared with this result therefore pin
// which cluster comes first, and a change in the order in which Build forms clusters fails them
// even when the grouping is right.
std::vector<std::vector<uint32_t>> ClusterIds(ClusterManager& manager)
{
    std::vector<std::vector<uint32_t>> all;
    for (const Cluster& cluster : manager.GetClusters())
        all.push_back(Ids(cluster));
    return all;
}
} // namespace

TEST(Cluster, EntriesSortFlaggedFirstThenByCapacity)
{
    struct Add
    {
        uint32_t id;
        int32_t capacity;
        bool flagged;
    };
    // The adds run in the order given and the order is read back from the head down. In the third
    // case 1 and 2 tie on flag and capacity; 2 is added later and ends up in front, so with equal
    // entries the insertion order decides who leads.
    struct Case
    {
        const char* name;
        std::vector<Add> adds;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"flagged before unflagged", {{1, 900, false}, {2, 100, true}}, {2, 1}},
        {"higher capacity first", {{1, 100, true}, {2, 300, true}, {3, 200, true}}, {2, 3, 1}},
        {"a new entry goes before equal ones", {{1, 100, true}, {2, 100, true}}, {2, 1}},
        {"unflagged by capacity", {{1, 10, false}, {2, 30, false}, {3, 50, true}}, {3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        Cluster cluster;
        for (const Add& add : c.adds)
            ASSERT_TRUE(cluster.Add(add.id, add.capacity, add.flagged));
        EXPECT_EQ(Ids(cluster), c.order) << c.name;
        // The last expected id must sit at position count - 1, which ties IndexOf to the same
        // order that At shows. An id that was never added gives -1.
        EXPECT_EQ(cluster.IndexOf(c.order.back()), cluster.GetCount() - 1) << c.name;
        EXPECT_EQ(cluster.IndexOf(77), -1);
    }

    // A cluster holds 20 entries. The 21st Add returns false and leaves the count at 20, so a
    // caller has to look at the result to know whether the member went in.
    Cluster full;
    for (uint32_t id = 1; id <= 20; ++id)
        ASSERT_TRUE(full.Add(id, 1, true));
    EXPECT_FALSE(full.Add(21, 1, true));
    EXPECT_EQ(full.GetCount(), 20);
}

TEST(ClusterManager, FormsClustersOfMutualLanPairs)
{
    struct Case
    {
        const char* name;
        std::vector<ClientSpec> members; // the last is the own member
        // Each pair is a member's id and the ids which that member names as its LAN neighbours. A
        // link counts when both sides name each other, so a full LAN of three needs three pairs
        // here.
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> lanLists;
        std::vector<std::vector<uint32_t>> clusters;
    };
    // In the first case 2 is a LAN partner of both 1 and 3, but 1 and 3 are no pair, so the three
    // cannot share a cluster. 2 can be in one cluster only: it joins 3, and 1 is left alone. Being
    // linked through a third member is not enough.
    const Case cases[] = {
        {"A-B and B-C but not A-C: C with B (B first, equal rank), then A alone",
         {{1, 256, 1024, kBoth}, {2, 256, 1024, kBoth}, {3, 256, 1024, kBoth}},
         {{1, {2}}, {2, {1, 3}}, {3, {2}}},
         {{2, 3}, {1}}},
        {"a pair named in one direction only is not a LAN pair",
         {{1, 256, 1024, kBoth}, {2, 256, 1024, kBoth}},
         {{1, {2}}},
         {{2}, {1}}},
        {"clustering switched off: a flagged cluster of its own despite the LAN",
         {{1, 256, 1024, kBoth}, {2, 256, 1024, 0}, {3, 256, 1024, kBoth}},
         {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}},
         {{2}, {1, 3}}},
        {"three on one LAN: one cluster, the larger download first",
         {{1, 256, 2048, kBoth}, {2, 256, 512, kBoth}, {3, 256, 1024, kBoth}},
         {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}},
         {{1, 3, 2}}},
        {"no LAN lists: every member alone", {{1}, {2}, {3, 256, 1024, kBoth}}, {}, {{2}, {1}, {3}}},
    };
    for (const Case& c : cases)
    {
        // The lists are passed to no call below, yet Build takes the LAN pairs from them. They
        // must be filled before Build runs, and a new object for each case keeps the pairs of one
        // case out of the next.
        TestLists lists;
        int32_t n = 0;
        for (const auto& list : c.lanLists)
        {
            QosListView view;
            // A list says whose it is through its name, the member's id as decimal text. The
            // values and types run in parallel: the type at an index describes the link to the id
            // at the same index.
            view.name = std::to_string(list.first);
            for (uint32_t id : list.second)
            {
                view.values.push_back(id);
                view.types.push_back(QosListKind::LanConnectionType);
            }
            lists.Set(QosListKind::ConnectionTypes, n++, view);
        }
        QosMembers members;
        // MakeClients fills members as well as returning the clients, so members.ownId can be read
        // only after this call.
        const QosClientList clients = MakeClients(c.members, members);
        ClusterManager manager;
        manager.Build(clients, clients.Find(members.ownId)->bandWidth, members);
        EXPECT_EQ(ClusterIds(manager), c.clusters) << c.name;
    }
}

// Connection-type lists come from every member: a list of a stranger, and the 25 strangers a
// member's list names (more than a row of the LAN matrix holds), change no cluster and reach
// no assertion.
TEST(ClusterManager, ConnectionTypeListsNamingStrangersChangeNoCluster)
{
    // Must exist before Build runs, since the last check counts the assertion messages logged
    // while the clusters are formed.
    LogCapture log;
    TestLists lists;
    QosListView one{"1", {}, {}};
    for (uint32_t id = 100; id < 125; ++id)
    {
        one.values.push_back(id);
        one.types.push_back(QosListKind::LanConnectionType);
    }
    // The one real neighbour comes after the 25 strangers (ids 100 to 124). It must still be
    // found, so strangers may not use up the room for known members.
    one.values.push_back(2);
    one.types.push_back(QosListKind::LanConnectionType);
    lists.Set(QosListKind::ConnectionTypes, 0, one);
    // Member 2 names 1 and 3, but 3 names only the stranger 300. So 1 and 2 are a mutual pair,
    // while 2 and 3 are not. The list named 300 belongs to no member and adds no link, although it
    // names 2 and 3.
    lists.Set(QosListKind::ConnectionTypes, 1, QosListView{"2", {1, 3}, {1, 1}});
    lists.Set(QosListKind::ConnectionTypes, 2, QosListView{"300", {2, 3}, {1, 1}});
    lists.Set(QosListKind::ConnectionTypes, 3, QosListView{"3", {300}, {1}});
    QosMembers members;
    const QosClientList clients =
        MakeClients({{1, 256, 2048, kBoth}, {2, 256, 1024, kBoth}, {3, 256, 512, kBoth}}, members);
    ClusterManager manager;
    manager.Build(clients, clients.Find(3)->bandWidth, members);
    EXPECT_EQ(ClusterIds(manager), (std::vector<std::vector<uint32_t>>{{3}, {1, 2}}));
    EXPECT_EQ(log.Count("Assert:"), 0u);
}

TEST(ClusterManager, ConnectionTypesOtherThanLanDoNotCount)
{
    TestLists lists;
    // Both members name each other, but 1 gives the link type 2 and only 2 gives it the LAN type.
    // A pair needs the LAN type from both sides, so each stays in a cluster of its own.
    QosListView a{"1", {2}, {2}};
    QosListView b{"2", {1}, {1}};
    lists.Set(QosListKind::ConnectionTypes, 0, a);
    lists.Set(QosListKind::ConnectionTypes, 1, b);
    QosMembers members;
    const QosClientList clients = MakeClients({{1, 256, 1024, kBoth}, {2, 256, 1024, kBoth}}, members);
    ClusterManager manager;
    manager.Build(clients, clients.Find(2)->bandWidth, members);
    EXPECT_EQ(manager.GetClusterSize(2), 1);
    EXPECT_FALSE(manager.IsInMyCluster(1));
}

TEST(ClusterManager, OutsideAGroupThereAreNoClusters)
{
    TestLists lists;
    lists.OneLan({1, 2});
    QosClientList clients;
    ClusterManager manager;
    QosBandWidthCapabilities own;
    own.SetFlags(kBoth);
    // The client list and the members are empty here. Own flags that allow clustering and LAN
    // lists naming 1 and 2 are not enough: clusters are made from the members of the group.
    manager.Build(clients, own, QosMembers());
    EXPECT_TRUE(manager.GetClusters().empty());
    EXPECT_EQ(manager.GetClusterSize(1), 0);
    EXPECT_FALSE(manager.IsInMyCluster(1));
}

TEST(ClusterManager, ExtractsOneHeadPerOtherCluster)
{
    // Sender 9 is alone; members 1, 2 share one LAN, members 3, 4 another; 5 is alone.
    struct Case
    {
        const char* name;
        uint32_t flags1, flags2;
        int32_t download1, download2;
        std::vector<uint32_t> receivers, expected;
    };
    // In the last case 2 stands for {1, 2} by its larger download and 3 for {3, 4}. From 5, 1, 3,
    // 2, 4 the entries 1 and 4 drop out and the others close up as 5, 3, 2. A head stays at its
    // own position and does not move to where its cluster was first met.
    const Case cases[] = {
        {"the flagged head of higher capacity stands for its cluster", kBoth, kBoth, 512, 2048, {1, 2}, {2}},
        {"two flagged heads of equal capacity: the one met first", kBoth, kBoth, 1024, 1024, {2, 1}, {2}},
        {"no flagged member: every receiver stays", 1, 1, 512, 2048, {1, 2}, {1, 2}},
        {"a flagged one wins over an unflagged one of higher capacity", 1, kBoth, 4096, 256, {1, 2}, {2}},
        {"other clusters and lone members keep their place",
         kBoth,
         kBoth,
         512,
         2048,
         {5, 1, 3, 2, 4},
         {5, 3, 2}},
    };
    for (const Case& c : cases)
    {
        TestLists lists;
        lists.OneLan({1, 2});
        lists.OneLan({3, 4}, 2);
        QosMembers members;
        const QosClientList clients = MakeClients({{1, 256, c.download1, c.flags1},
                                                   {2, 256, c.download2, c.flags2},
                                                   {3, 256, 1024, kBoth},
                                                   {4, 256, 512, kBoth},
                                                   {5, 256, 1024, kBoth},
                                                   {9, 256, 1024, kBoth}},
                                                  members);
        ClusterManager manager;
        manager.Build(clients, clients.Find(9)->bandWidth, members);

        std::vector<uint32_t> list = c.receivers;
        list.resize(20);
        // The count goes in as the number of receivers and comes back as the number kept, with the
        // list rewritten in place. Entries past the returned count mean nothing, so the list is
        // trimmed to it before the comparison.
        int32_t count = static_cast<int32_t>(c.receivers.size());
        uint32_t direct[20];
        // Starts at -1 so that the later check for 0 proves the call sets the count itself, even
        // when no receiver shares the sender's LAN.
        int32_t directCount = -1;
        manager.ExtractClusterHeads(list.data(), count, direct, 20, directCount, 9);
        list.resize(static_cast<size_t>(count));
        EXPECT_EQ(list, c.expected) << c.name;
        EXPECT_EQ(directCount, 0) << c.name;
    }
}

TEST(ClusterManager, ReceiversInTheSendersLanGoDirect)
{
    TestLists lists;
    lists.OneLan({1, 2, 3});
    QosMembers members;
    const QosClientList clients = MakeClients(
        {{1, 256, 1024, kBoth}, {2, 256, 1024, kBoth}, {4, 256, 1024, kBoth}, {3, 256, 1024, kBoth}},
        members);
    ClusterManager manager;
    manager.Build(clients, clients.Find(3)->bandWidth, members);

    // With 3 as the sender, 1 and 2 share its cluster and move to the direct list in the order
    // met. 4 is outside and stays, and 3 is in neither result.
    uint32_t list[20] = {1, 4, 3, 2};
    int32_t count = 4;
    uint32_t direct[20];
    int32_t directCount = 0;
    manager.ExtractClusterHeads(list, count, direct, 20, directCount, 3);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 4u);
    ASSERT_EQ(directCount, 2); // the sender itself is dropped
    EXPECT_EQ(direct[0], 1u);
    EXPECT_EQ(direct[1], 2u);

    // The direct list holds at most its capacity.
    uint32_t again[20] = {1, 2};
    count = 2;
    // 1 and 2 both leave the receiver list although direct has room for one, so the count falls to
    // 0 and just one of them is reported. A caller that must reach all of them has to pass a
    // direct array as large as its list.
    manager.ExtractClusterHeads(again, count, direct, 1, directCount, 3);
    EXPECT_EQ(directCount, 1);
    EXPECT_EQ(count, 0);

    // Relaying: a head passes a stream on to the rest of its cluster only.
    uint32_t ids[20] = {4, 1, 3, 2};
    count = 4;
    // Works in place like the head extraction but keeps the opposite part: 4 goes because it is in
    // another cluster, 3 because it is the relaying member itself.
    manager.ExtractClusterMembers(ids, count, 3);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(manager.GetClusterSize(1), 3);
    EXPECT_EQ(manager.GetClusterSize(4), 1);
    // The argument is a member's id, not a cluster's index. An id that is in no cluster gives 0,
    // which differs from the 1 of a member alone in its cluster.
    EXPECT_EQ(manager.GetClusterSize(8), 0);
    EXPECT_TRUE(manager.IsInMyCluster(2));
    EXPECT_FALSE(manager.IsInMyCluster(4));
    EXPECT_FALSE(manager.IsInMyCluster(0));
}

TEST(ClusterManager, MemberThatMayNotHeadRelaysNothing)
{
    TestLists lists;
    lists.OneLan({1, 2});
    QosMembers members;
    const QosClientList clients = MakeClients({{1, 256, 1024, 1}, {2, 256, 1024, kBoth}}, members);
    ClusterManager manager;
    manager.Build(clients, clients.Find(2)->bandWidth, members);
    uint32_t ids[20] = {2, 7};
    int32_t count = 2;
    // Member 1 shares a cluster with 2 but lacks the head flag, so the list comes back as it went
    // in, even with 7, which is in no cluster. The refusal shows as an unchanged list, not as an
    // empty one.
    manager.ExtractClusterMembers(ids, count, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[1], 7u);
}

TEST(ClusterManager, OwnUploadShareDividesTheBestUplinkOfTheCluster)
{
    struct Case
    {
        const char* name;
        bool oneLan;
        int32_t otherUpload, ownUpload;
        int32_t share;
    };
    // The share is the largest upload in the own cluster divided by its number of members:
    // max(2000, 300) / 2 = 1000 and max(100, 512) / 2 = 256. Alone, the other member's 2000 does
    // not count and the own 300 remains.
    const Case cases[] = {
        {"alone in its cluster: its own upload", false, 2000, 300, 300},
        {"two on one LAN: half the larger upload", true, 2000, 300, 1000},
        {"two on one LAN, the own uplink the better", true, 100, 512, 256},
    };
    for (const Case& c : cases)
    {
        TestLists lists;
        if (c.oneLan)
            lists.OneLan({1, 2});
        QosMembers members;
        const QosClientList clients =
            MakeClients({{1, c.otherUpload, 1024, kBoth}, {2, c.ownUpload, 1024, kBoth}}, members);
        ClusterManager manager;
        // Build returns the own upload share besides forming the clusters. The own member is 2,
        // the last one given to MakeClients.
        EXPECT_EQ(manager.Build(clients, clients.Find(2)->bandWidth, members), c.share) << c.name;
    }
}

TEST(ClusterManager, TooManyReceiversAreCut)
{
    TestLists lists;
    QosMembers members;
    const QosClientList clients = MakeClients({{1}, {2, 256, 1024, kBoth}}, members);
    ClusterManager manager;
    manager.Build(clients, clients.Find(2)->bandWidth, members);
    // The ids 100 to 124 belong to no cluster, so none is merged into a head or sent direct. The
    // drop from 25 to 20 comes from the limit on receivers alone.
    uint32_t list[25];
    for (uint32_t i = 0; i < 25; ++i)
        list[i] = 100 + i;
    int32_t count = 25;
    uint32_t direct[20];
    int32_t directCount = 0;
    manager.ExtractClusterHeads(list, count, direct, 20, directCount, 2);
    EXPECT_EQ(count, 20);
}
