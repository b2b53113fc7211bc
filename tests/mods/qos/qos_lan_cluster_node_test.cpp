// Guards LAN clusters between real nodes: two members in one network namespace (one LAN) and a
// third behind a router namespace publish which members share their LAN, every member forms the
// same two clusters with one head each, and the outside member's video crosses to the LAN once,
// to the head, which relays it to the other LAN member; once the head leaves, the video goes
// straight to the one left, and the head invited again heads the pair again. The outside
// member's audio takes the same way. A member with clustering switched off stays alone. A LAN
// member's own video goes to the far member straight from it and to the head as the cluster's
// copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mods/gcp/gcp_node_support.h"
#include "support/file_io.h"
#include "support/net_namespaces.h"
#include "support/node_queries.h"
#include "support/pulse_sound_devices.h"
#include "support/require.h"
#include "support/sound_samples.h"
#include "support/temp_dir.h"

using test_netns::kIp;

namespace
{
const std::string kSuffix = std::to_string(getpid());
const std::string kLan = "vorlan-lan" + kSuffix;
const std::string kRouter = "vorlan-lanr" + kSuffix;
const std::string kFar = "vorlan-far" + kSuffix;
const std::vector<std::string> kNamespaces = {kLan, kRouter, kFar};
constexpr const char* kLanAddress = "10.1.0.2";
constexpr const char* kFarAddress = "10.2.0.2";

bool namespaces = false;
std::string namespacesWhy;

// LAN 10.1.0.2 (the members A and B) -- 10.1.0.1 router 10.2.0.1 -- 10.2.0.2 far (member C)
bool BuildNamespaces(std::string& why)
{
    return test_netns::BuildNamespaces(
        kNamespaces,
        test_netns::Join({
            test_netns::MemberBehind(kRouter, "r0", "10.1.0.1", kLan, kLanAddress),
            test_netns::MemberBehind(kRouter, "r1", "10.2.0.1", kFar, kFarAddress),
            {test_netns::ForwardingOn(kRouter)},
        }),
        why);
}

// Starts a node in the namespace with a profile of its own giving its link capacities (kbit/s).
std::unique_ptr<NodeProcess> StartIn(const std::string& space, const TempDir& dir, const std::string& name,
                                     int uploadKbps, int downloadKbps, std::vector<std::string> args,
                                     bool clustering = true)
{
    const std::string profile = dir.File(name + ".ini");
    if (!WriteTextFile(profile, "[gui/network]\nuser_upload=" + std::to_string(uploadKbps) +
                                    "\nuser_download=" + std::to_string(downloadKbps) +
                                    "\nuse_clustering=" + (clustering ? "1" : "0") + "\n"))
    {
        ADD_FAILURE() << "cannot write " << profile;
        return nullptr;
    }
    args.insert(args.end(), {"--profile", profile});
    test_netns::NamespaceVisit inside(space);
    if (!inside.Entered())
    {
        ADD_FAILURE() << "cannot enter " << space;
        return nullptr;
    }
    return gcp_test::StartNode(args);
}

bool Invite(NodeProcess& inviter, NodeProcess& invitee, const std::string& host)
{
    inviter.Send("invite " + host + ":" + std::to_string(invitee.Port()));
    return invitee
        .WaitFor(
            [](const JsonValue& line)
            { return line.Get("event").AsString() == "GcpJoinConfirmEvent" && line.Get("ownJoin").AsBool(); },
            20000)
        .has_value();
}

struct ClusterView
{
    uint64_t head = 0;
    std::vector<uint64_t> ids; // sorted
    bool operator==(const ClusterView& other) const { return head == other.head && ids == other.ids; }
    bool operator<(const ClusterView& other) const { return ids < other.ids; }
};

std::string Describe(const std::vector<ClusterView>& clusters)
{
    std::string text;
    for (const ClusterView& cluster : clusters)
    {
        text += "{head " + std::to_string(cluster.head) + ":";
        for (uint64_t id : cluster.ids)
            text += " " + std::to_string(id);
        text += "}";
    }
    return text;
}

// The clusters a node holds, ordered by their members.
std::vector<ClusterView> ReadClusters(NodeProcess& node)
{
    std::vector<ClusterView> clusters;
    auto line = node.Ask("qos-clusters", "QosClusters");
    if (!line)
        return clusters;
    for (const JsonValue& cluster : line->Get("clusters").Items())
    {
        ClusterView view;
        view.head = static_cast<uint64_t>(cluster.Get("head").AsInt());
        for (const JsonValue& entry : cluster.Get("entries").Items())
            view.ids.push_back(static_cast<uint64_t>(entry.Get("id").AsInt()));
        std::sort(view.ids.begin(), view.ids.end());
        clusters.push_back(view);
    }
    std::sort(clusters.begin(), clusters.end());
    return clusters;
}

std::vector<uint64_t> OwnCluster(NodeProcess& node)
{
    return node_queries::ReadQosStatus(node).cluster;
}

// Every node comes to hold the expected clusters.
void ExpectClusters(const std::vector<NodeProcess*>& nodes, std::vector<ClusterView> expected)
{
    std::sort(expected.begin(), expected.end());
    for (NodeProcess* node : nodes)
    {
        std::vector<ClusterView> clusters;
        EXPECT_TRUE(WaitUntil([&] { return (clusters = ReadClusters(*node)) == expected; }, 20000))
            << "member " << gcp_test::ReadTable(*node).ownId << " holds " << Describe(clusters)
            << ", expected " << Describe(expected);
    }
}

JsonValue ListsAt(NodeProcess& node)
{
    auto line = node.Ask("list-dump", "Lists");
    return line ? line->Get("lists") : JsonValue();
}

// Counters, in a namespace, of the datagrams carrying one kind of media message between an
// address and each of two ports (match, e.g. "ip saddr 10.2.0.2 udp dport", names the address
// and which port of the datagram): the whole message (its type word right behind the 6-byte
// prefix) or the first fragment of one (fragment type word 0x1001, then the message's type
// word at offset 22). @th offsets count bits from the UDP header, which takes 8 bytes;
// typeBytes is the type word's four bytes as they travel (little-endian), read as one
// big-endian number. The counters start at 0.
constexpr uint32_t kVideoDataBytes = 0x03100100; // type word 0x11003
constexpr uint32_t kAudioDataBytes = 0x02100100; // type word 0x11002
constexpr const char* kCounterTable = "vorlanlan";
constexpr const char* kFarCounterTable = "vorlanfar";

bool CountMessages(const std::string& space, const std::string& table, uint32_t typeBytes,
                   const std::string& match, const std::pair<uint16_t, const char*> (&counters)[2])
{
    char type[16];
    std::snprintf(type, sizeof type, "0x%08x", typeBytes);
    // Declaring the table first makes the deletion succeed when there is none yet.
    std::string rules = "table ip " + table + " {}\ndelete table ip " + table + "\n" + "table ip " + table +
                        " {\n" + "  counter " + counters[0].second + " {}\n  counter " + counters[1].second +
                        " {}\n" + "  chain input { type filter hook input priority 0; policy accept;\n";
    for (const auto& [port, counter] : counters)
    {
        const std::string rule = "    " + match + " " + std::to_string(port) + " @th,112,32 ";
        rules += rule + type + " counter name " + counter + "\n";
        rules += rule + "0x01100000 @th,240,32 " + type + " counter name " + counter + "\n";
    }
    rules += "  }\n}\n";
    return test_netns::LoadRules(space, rules);
}

// Counters, in the LAN namespace, of the media messages that come from the far member to
// each LAN member's port: toA and toB.
bool CountFarMessages(uint32_t typeBytes, uint16_t portA, uint16_t portB)
{
    return CountMessages(kLan, kCounterTable, typeBytes,
                         std::string("ip saddr ") + kFarAddress + " udp dport",
                         {{portA, "toA"}, {portB, "toB"}});
}

// Packets a counter of CountFarMessages saw; -1 when it cannot be read.
long long FarPackets(const std::string& counter)
{
    return test_netns::CounterPackets(kLan, kCounterTable, counter);
}

// Decoded pictures in a Y4M file written by --video-out.
size_t Frames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = bytes.find("FRAME"); at != std::string::npos; at = bytes.find("FRAME", at + 5))
        ++count;
    return count;
}

class LanClusters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!namespaces)
            SKIP_WITHOUT(namespacesWhy);
    }
};
} // namespace

TEST_F(LanClusters, MembersOfOneLanFormAClusterWhoseHeadRelaysTheOutsideVideo)
{
    TempDir dir;
    const std::string videoA = dir.File("video-a"), videoB = dir.File("video-b");
    // B's larger download makes it the LAN cluster's head.
    auto a = StartIn(kLan, dir, "a", 2000, 4000, {"--video-out", videoA});
    auto b = StartIn(kLan, dir, "b", 2000, 8000, {"--video-out", videoB, "--auto-answer", "accept"});
    auto c = StartIn(kFar, dir, "c", 2000, 4000, {"--video-in", "test", "--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Invite(*a, *b, kLanAddress));
    ASSERT_TRUE(Invite(*a, *c, kFarAddress));
    std::vector<NodeProcess*> all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(gcp_test::SameTables(all, 3, 20000));
    const uint64_t idA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idB = gcp_test::ReadTable(*b).ownId;
    const uint64_t idC = gcp_test::ReadTable(*c).ownId;

    // Every member: the LAN pair headed by B, and C alone.
    const std::vector<uint64_t> lan = {std::min(idA, idB), std::max(idA, idB)};
    ExpectClusters(all, {{idB, lan}, {idC, {idC}}});
    // What the clusters come from: A and B each publish one list of kind 11, named by its id,
    // naming the other; C, with no neighbour, publishes none. C sees them as copies.
    std::vector<std::pair<std::string, int64_t>> lanLists;
    const JsonValue lists = ListsAt(*c);
    for (const JsonValue& list : lists.Items())
    {
        if (list.Get("kind").AsInt() == 11)
            lanLists.emplace_back(list.Get("name").AsString(), list.Get("items").AsInt());
    }
    std::sort(lanLists.begin(), lanLists.end());
    std::vector<std::pair<std::string, int64_t>> expectedLists = {{std::to_string(idA), 1},
                                                                  {std::to_string(idB), 1}};
    std::sort(expectedLists.begin(), expectedLists.end());
    EXPECT_EQ(lanLists, expectedLists);
    EXPECT_EQ(OwnCluster(*a), lan);
    EXPECT_EQ(OwnCluster(*b), lan);
    EXPECT_EQ(OwnCluster(*c), std::vector<uint64_t>{idC});

    // From now on C sends its pictures over the router to the head only, and B passes them on.
    ASSERT_TRUE(CountFarMessages(kVideoDataBytes, a->Port(), b->Port()));
    const std::string fileA = videoA + "/" + std::to_string(idC) + ".y4m";
    const std::string fileB = videoB + "/" + std::to_string(idC) + ".y4m";
    const size_t startA = Frames(fileA), startB = Frames(fileB);
    EXPECT_TRUE(
        WaitUntil([&] { return Frames(fileA) >= startA + 20 && Frames(fileB) >= startB + 20; }, 30000))
        << "pictures of C since the clusters formed: A " << Frames(fileA) - startA << ", B "
        << Frames(fileB) - startB;
    EXPECT_GT(FarPackets("toB"), 0);
    EXPECT_EQ(FarPackets("toA"), 0);

    // The head leaves: its list and A's item naming it go, A and C are clusters of their own,
    // and C's pictures now reach A directly.
    b->Send("leave");
    ExpectClusters({a.get(), c.get()}, {{idA, {idA}}, {idC, {idC}}});
    const size_t alone = Frames(fileA);
    EXPECT_TRUE(WaitUntil([&] { return Frames(fileA) >= alone + 10; }, 30000))
        << "pictures of C since B left: " << Frames(fileA) - alone;
    EXPECT_GT(FarPackets("toA"), 0);

    // Invited again, B announces a list anew (the one it published before went with it), and
    // the LAN pair forms again.
    ASSERT_TRUE(Invite(*a, *b, kLanAddress));
    ASSERT_TRUE(gcp_test::SameTables(all, 3, 20000));
    const uint64_t rejoined = gcp_test::ReadTable(*b).ownId;
    ExpectClusters(all, {{rejoined, {std::min(idA, rejoined), std::max(idA, rejoined)}}, {idC, {idC}}});

    for (NodeProcess* node : all)
        EXPECT_EQ(node->Quit(), 0) << node->LogText().substr(0, 4000);
}

TEST_F(LanClusters, AMemberWithClusteringSwitchedOffStaysAloneOnItsLan)
{
    TempDir dir;
    auto a = StartIn(kLan, dir, "a", 2000, 4000, {});
    auto b = StartIn(kLan, dir, "b", 2000, 8000, {"--auto-answer", "accept"}, false);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(Invite(*a, *b, kLanAddress));
    std::vector<NodeProcess*> both = {a.get(), b.get()};
    ASSERT_TRUE(gcp_test::SameTables(both, 2, 20000));
    const uint64_t idA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idB = gcp_test::ReadTable(*b).ownId;
    // Both still publish each other as LAN neighbours; B's capabilities take it out.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            int named = 0;
            const JsonValue lists = ListsAt(*a);
            for (const JsonValue& list : lists.Items())
                named += list.Get("kind").AsInt() == 11 && list.Get("items").AsInt() == 1;
            return named == 2;
        },
        20000));
    ExpectClusters(both, {{idA, {idA}}, {idB, {idB}}});
    EXPECT_EQ(a->Quit(), 0);
    EXPECT_EQ(b->Quit(), 0);
}

// Rising edges of the loudness (5 ms windows) above a quarter of the loudest window.
int Onsets(const std::string& file)
{
    const std::vector<double> envelope = RmsEnvelope(ReadRawSamples(file), PulseSoundDevices::kRate / 200);
    const double peak = envelope.empty() ? 0 : *std::max_element(envelope.begin(), envelope.end());
    int onsets = 0;
    for (size_t j = 1; j < envelope.size(); ++j)
        onsets += peak > 100 && envelope[j] > peak / 4 && envelope[j - 1] <= peak / 4;
    return onsets;
}

TEST_F(LanClusters, TheOutsideMembersAudioReachesTheLanOnceAndIsRelayedByTheHead)
{
    TempDir dir;
    PulseSoundDevices devices(dir.Path(), {"micc", "spka", "spkb"});
    if (!devices.Start())
        SKIP_WITHOUT("the PulseAudio daemon (Debian package pulseaudio) did not start");
    auto a = StartIn(kLan, dir, "a", 2000, 4000, {"--audio-out", "spka_out"});
    auto b = StartIn(kLan, dir, "b", 2000, 8000, {"--audio-out", "spkb_out", "--auto-answer", "accept"});
    auto c = StartIn(kFar, dir, "c", 2000, 4000, {"--audio-in", "micc_in", "--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    for (NodeProcess* node : {a.get(), b.get(), c.get()})
    {
        auto result = node->WaitForEvent("AudioRunResultEvent", 20000);
        ASSERT_TRUE(result) << node->LogText();
        ASSERT_EQ(result->Get("code").AsInt(), 0) << result->Get("device").AsString();
    }
    ASSERT_TRUE(Invite(*a, *b, kLanAddress));
    ASSERT_TRUE(Invite(*a, *c, kFarAddress));
    std::vector<NodeProcess*> all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(gcp_test::SameTables(all, 3, 20000));
    const uint64_t idA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idB = gcp_test::ReadTable(*b).ownId;
    const uint64_t idC = gcp_test::ReadTable(*c).ownId;
    ExpectClusters(all, {{idB, {std::min(idA, idB), std::max(idA, idB)}}, {idC, {idC}}});

    // From now on C's audio crosses the router to the head only; both LAN speakers play it.
    ASSERT_TRUE(CountFarMessages(kAudioDataBytes, a->Port(), b->Port()));
    int clicks = 0;
    const std::string fed = dir.File("clicks.raw");
    ASSERT_TRUE(WriteTextFile(fed, RawSampleBytes(ClickTrain(PulseSoundDevices::kRate, 4000, &clicks))));
    const std::string heardA = dir.File("heard-a.raw"), heardB = dir.File("heard-b.raw");
    const pid_t recordA = devices.Record("spka", heardA);
    const pid_t recordB = devices.Record("spkb", heardB);
    const pid_t mouth = devices.Feed("micc", fed);
    auto heardMost = [&](const std::string& file) { return Onsets(file) >= clicks * 3 / 4; };
    EXPECT_TRUE(WaitUntil([&] { return heardMost(heardA) && heardMost(heardB); }, 20000))
        << "clicks heard: A " << Onsets(heardA) << ", B " << Onsets(heardB) << " of " << clicks;
    PulseSoundDevices::StopChild(mouth);
    PulseSoundDevices::StopChild(recordA);
    PulseSoundDevices::StopChild(recordB);
    EXPECT_GT(FarPackets("toB"), 0);
    EXPECT_EQ(FarPackets("toA"), 0);
    for (NodeProcess* node : all)
        EXPECT_EQ(node->Quit(), 0) << node->LogText().substr(0, 4000);
}

// Counters, in the far namespace, of the video datagrams that come from each LAN member's port
// (both LAN members have the LAN address): fromA and fromB.
bool CountLanVideoAtFar(uint16_t portA, uint16_t portB)
{
    return CountMessages(kFar, kFarCounterTable, kVideoDataBytes,
                         std::string("ip saddr ") + kLanAddress + " udp sport",
                         {{portA, "fromA"}, {portB, "fromB"}});
}

// Packets a counter of CountLanVideoAtFar saw; -1 when it cannot be read.
long long LanPacketsAtFar(const std::string& counter)
{
    return test_netns::CounterPackets(kFar, kFarCounterTable, counter);
}

// A LAN member's own video: the far member gets it straight from the sender, not through the
// head, and the head gets the cluster's copy from the sender.
TEST_F(LanClusters, ALanMembersOwnVideoCrossesTheRouterFromTheSenderAndReachesItsCluster)
{
    TempDir dir;
    const std::string videoB = dir.File("video-b"), videoC = dir.File("video-c");
    auto a = StartIn(kLan, dir, "a", 2000, 4000, {"--video-in", "test"});
    auto b = StartIn(kLan, dir, "b", 2000, 8000, {"--video-out", videoB, "--auto-answer", "accept"});
    auto c = StartIn(kFar, dir, "c", 2000, 4000, {"--video-out", videoC, "--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Invite(*a, *b, kLanAddress));
    ASSERT_TRUE(Invite(*a, *c, kFarAddress));
    std::vector<NodeProcess*> all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(gcp_test::SameTables(all, 3, 20000));
    const uint64_t idA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idB = gcp_test::ReadTable(*b).ownId;
    const uint64_t idC = gcp_test::ReadTable(*c).ownId;
    ExpectClusters(all, {{idB, {std::min(idA, idB), std::max(idA, idB)}}, {idC, {idC}}});

    ASSERT_TRUE(CountLanVideoAtFar(a->Port(), b->Port()));
    const std::string fileB = videoB + "/" + std::to_string(idA) + ".y4m";
    const std::string fileC = videoC + "/" + std::to_string(idA) + ".y4m";
    const size_t startB = Frames(fileB), startC = Frames(fileC);
    EXPECT_TRUE(
        WaitUntil([&] { return Frames(fileB) >= startB + 20 && Frames(fileC) >= startC + 20; }, 30000))
        << "pictures of A since the clusters formed: B " << Frames(fileB) - startB << ", C "
        << Frames(fileC) - startC;
    EXPECT_GT(LanPacketsAtFar("fromA"), 0);
    EXPECT_EQ(LanPacketsAtFar("fromB"), 0);
    for (NodeProcess* node : all)
        EXPECT_EQ(node->Quit(), 0) << node->LogText().substr(0, 4000);
}

int main(int argc, char** argv)
{
    namespaces = BuildNamespaces(namespacesWhy);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    test_netns::RemoveNamespaces(kNamespaces);
    return result;
}
