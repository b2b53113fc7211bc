// Guards QoS between real nodes: members whose profiles give different capacities learn
// each other's budgets from the capability announcements, their audio rates follow the
// receivers' download shares and their own upload shares, and a member that leaves is
// gone from every receiver list and client list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mods/gcp/gcp_node_support.h"
#include "support/file_io.h"
#include "support/node_queries.h"
#include "support/temp_dir.h"

namespace
{

using gcp_test::ReadTable;

struct Link
{
    int upload, download; // kbit/s, from the profile
};

std::unique_ptr<NodeProcess> StartWithProfile(const TempDir& dir, const std::string& name, const Link& link,
                                              bool inviter)
{
    const std::string profile = dir.File(name + ".ini");
    const std::string text = "[gui/network]\nuser_upload=" + std::to_string(link.upload) +
                             "\nuser_download=" + std::to_string(link.download) + "\nuse_clustering=0\n";
    if (!WriteTextFile(profile, text))
    {
        ADD_FAILURE() << "cannot write " << profile;
        return nullptr;
    }
    std::vector<std::string> args = {"--profile", profile};
    if (!inviter)
        args.insert(args.end(), {"--auto-answer", "accept"});
    auto node = gcp_test::StartNode(args);
    // Audio and video capture present; video 32..512 (as main speaker 64..1024), audio
    // 8..64 (8..96) kbit/s, as the media modules would declare them.
    if (node)
        node->Send("qos-media 3 32 512 64 1024 8 64 8 96");
    return node;
}

using node_queries::ReadQosStatus;

// Member id -> audio download share, as the node holds the members' records.
std::map<uint64_t, int64_t> ReadAudioDownShares(NodeProcess& node)
{
    std::map<uint64_t, int64_t> shares;
    for (const auto& [id, client] : node_queries::ReadQosClients(node))
        shares[id] = client.Get("audioDown").AsInt();
    return shares;
}

} // namespace

TEST(QosGroupNodeTest, RatesFollowTheMembersBudgetsAndALeaverIsDropped)
{
    TempDir dir;
    // Budgets with three members (factor 85 %; audio takes 20 % of the pool after the
    // base's 15 kbit/s):
    //   A: upload 512 -> limit 435, audio up 84;  download 2048 -> limit 1740, audio down 345
    //   B: upload 256 -> limit 217, audio up 40;  download 1024 -> limit  870, audio down 171
    //   C: upload 128 -> limit 108, audio up 18;  download 4096 -> limit 3481, audio down 693
    const Link links[3] = {{512, 2048}, {256, 1024}, {128, 4096}};
    const int64_t audioDown[3] = {345, 171, 693};
    // Each sends to two receivers that each receive two streams: rate = min(own audio up /
    // 2, the receivers' audio down / 2), within 8..64 kbit/s.
    const int64_t audioRate[3] = {42000, 20000, 9000};

    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back(StartWithProfile(dir, std::string(1, char('a' + i)), links[i], i == 0));
        ASSERT_TRUE(nodes.back());
    }
    ASSERT_TRUE(gcp_test::Admit(*nodes[0], *nodes[1]));
    ASSERT_TRUE(gcp_test::Admit(*nodes[0], *nodes[2]));
    std::vector<NodeProcess*> all = {nodes[0].get(), nodes[1].get(), nodes[2].get()};
    ASSERT_TRUE(gcp_test::SameTables(all, 3, 20000));
    uint64_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = ReadTable(*nodes[i]).ownId;

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("member " + std::to_string(i));
        std::vector<uint64_t> others;
        for (int k = 0; k < 3; ++k)
        {
            if (k != i)
                others.push_back(ids[k]);
        }
        std::sort(others.begin(), others.end());
        // The others' three-member budgets arrive with their announcements.
        std::map<uint64_t, int64_t> shares;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                shares = ReadAudioDownShares(*nodes[i]);
                for (int k = 0; k < 3; ++k)
                {
                    if (shares[ids[k]] != audioDown[k])
                        return false;
                }
                return true;
            },
            15000))
            << "shares " << shares[ids[0]] << " " << shares[ids[1]] << " " << shares[ids[2]];
        node_queries::QosStatus view;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                view = ReadQosStatus(*nodes[i]);
                return view.ok && view.audioTo == others && view.audioBps == audioRate[i];
            },
            15000))
            << "audio rate " << view.audioBps << ", " << view.audioTo.size() << " receivers";
        EXPECT_EQ(view.ownId, ids[i]);
    }

    // C leaves: it is gone from the receivers and the records of A and B.
    nodes[2]->Send("leave");
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("member " + std::to_string(i));
        const std::vector<uint64_t> other = {ids[1 - i]};
        node_queries::QosStatus view;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                view = ReadQosStatus(*nodes[i]);
                return view.ok && view.audioTo == other;
            },
            10000))
            << view.audioTo.size() << " receivers";
        EXPECT_EQ(ReadAudioDownShares(*nodes[i]).count(ids[2]), 0u);
    }
    // Alone again: no receivers.
    EXPECT_TRUE(WaitUntil([&] { return ReadQosStatus(*nodes[2]).audioTo.empty(); }, 10000));
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0) << node->LogText();
}
