// Guards the receiver matrices against a member's lists: a member that fills shown-video,
// speaker and connection-type lists with ids that are not members ends no client; every
// member keeps running, holds rows only for members, and quits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mods/gcp/gcp_node_support.h"
#include "support/node_queries.h"

namespace
{

using node_queries::QosMatrix;

// Creates a list at the node and returns its id (0 when it was not created in time).
int64_t CreateList(NodeProcess& node, int kind, const std::string& name)
{
    node.Send("list-create " + std::to_string(kind) + " " + name);
    auto created = node.WaitFor(
        [&](const JsonValue& line)
        {
            return line.Get("event").AsString() == "DLMDListCreatedEvent" &&
                   line.Get("kind").AsInt() == kind && line.Get("name").AsString() == name;
        },
        10000);
    return created ? created->Get("listId").AsInt() : 0;
}

} // namespace

TEST(QosHostileListNodeTest, ListsNamingStrangersEndNoMemberAndGiveThemNoRows)
{
    auto a = gcp_test::StartNode();
    auto b = gcp_test::StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(gcp_test::Admit(*a, *b));
    ASSERT_TRUE(gcp_test::SameTables({a.get(), b.get()}, 2, 20000));
    const uint64_t idA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idB = gcp_test::ReadTable(*b).ownId;
    // Both capture audio and video, as their media modules would declare.
    for (NodeProcess* node : {a.get(), b.get()})
        node->Send("qos-media 3 32 512 64 1024 8 64 8 96");

    // 25 ids that are not members (a connection row holds at most 20).
    std::vector<uint64_t> strangers;
    for (uint64_t id = 4000000001u; strangers.size() < 25; ++id)
    {
        if (id != idA && id != idB)
            strangers.push_back(id);
    }

    // A's own shown-video list, B's shown-video list, the speaker list and A's connection
    // types: each names the strangers first; A's own list and its connection types then name B.
    const int64_t ownWindows = CreateList(*a, 8, std::to_string(idA));
    const int64_t othersWindows = CreateList(*a, 8, std::to_string(idB));
    const int64_t speakers = CreateList(*a, 4, "speakers");
    const int64_t connections = CreateList(*a, 11, std::to_string(idA));
    ASSERT_TRUE(ownWindows && othersWindows && speakers && connections);
    const std::string lan = " 1";
    for (uint64_t id : strangers)
    {
        const std::string item = " -1 " + std::to_string(id);
        a->Send("list-insert-id " + std::to_string(ownWindows) + item);
        a->Send("list-insert-id " + std::to_string(othersWindows) + item);
        a->Send("list-insert-id " + std::to_string(speakers) + item);
        a->Send("list-insert-id " + std::to_string(connections) + item + lan);
    }
    a->Send("list-insert-id " + std::to_string(ownWindows) + " -1 " + std::to_string(idB));
    a->Send("list-insert-id " + std::to_string(speakers) + " -1 " + std::to_string(idB));
    a->Send("list-insert-id " + std::to_string(connections) + " -1 " + std::to_string(idB) + lan);

    const std::map<int64_t, int64_t> full = {
        {ownWindows, 26}, {othersWindows, 25}, {speakers, 26}, {connections, 26}};
    // Every member sends audio to the other (the speaker list's head is no member); B sends
    // its video to A, whose list names it; nobody else has a row.
    const QosMatrix audio = {{idA, {idB}}, {idB, {idA}}};
    const QosMatrix video = {{idB, {idA}}};
    for (NodeProcess* node : {a.get(), b.get()})
    {
        SCOPED_TRACE(node == a.get() ? "A" : "B");
        std::map<int64_t, int64_t> counts;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                counts = node_queries::ListItemCounts(*node);
                return std::all_of(full.begin(), full.end(),
                                   [&](const auto& list) { return counts[list.first] == list.second; });
            },
            20000))
            << node->LogText();
        node_queries::QosRows rows;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                rows = node_queries::ReadQosRows(*node);
                return rows.ok && rows.audio == audio && rows.video == video;
            },
            15000))
            << rows.audio.size() << " audio rows, " << rows.video.size() << " video rows\n"
            << node->LogText();
    }

    // Both still answer, reported no critical error, and end as a user's quit ends them.
    for (NodeProcess* node : {a.get(), b.get()})
    {
        EXPECT_TRUE(gcp_test::ReadTable(*node).ok);
        const std::vector<std::string> lines = node->OutputLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line)
                                { return line.find("AppCriticalErrorEvent") != std::string::npos; }),
                  0);
        EXPECT_EQ(node->CountLog("Assert:"), 0u) << node->LogText();
        EXPECT_EQ(node->Quit(), 0) << node->LogText();
    }
}
