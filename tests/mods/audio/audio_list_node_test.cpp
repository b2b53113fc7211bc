// Who is heard follows the conference lists across real nodes: the lists one member changes
// reach the others through the group, and each listener's audio module silences the members
// the lists say: in the strict conference mode everyone but the main speaker (first of the
// speaker list) and the first leader; members in the audio permission list unless they are one
// of those two.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/node_process.h"
#include "support/wait_until.h"

namespace
{

std::set<int64_t> Silenced(NodeProcess& node)
{
    node.Send("audio-status");
    auto status = node.WaitForEvent("AudioStatus", 5000);
    std::set<int64_t> ids;
    if (status)
        for (const JsonValue& id : status->Get("silenced").Items())
            ids.insert(id.AsInt());
    return ids;
}

TEST(AudioListNode, TheConferenceListsDecideWhomEveryListenerSilences)
{
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < 3; ++i)
    {
        NodeProcess::Options options;
        options.args = {"--auto-answer", "accept"};
        nodes.push_back(std::make_unique<NodeProcess>());
        ASSERT_TRUE(nodes.back()->Start(options)) << nodes.back()->LastError();
    }
    NodeProcess& a = *nodes[0];
    NodeProcess& b = *nodes[1];
    NodeProcess& c = *nodes[2];
    a.Send("invite " + b.Address() + "," + c.Address());
    ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
    ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
    std::map<char, int64_t> id;
    for (const auto& entry : {std::pair<char, NodeProcess*>{'A', &a}, {'B', &b}, {'C', &c}})
    {
        const char name = entry.first;
        NodeProcess* node = entry.second;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                node->Send("members");
                auto members = node->WaitForEvent("Members", 5000);
                if (!members || members->Get("members").Items().size() != 3)
                    return false;
                id[name] = members->Get("ownId").AsInt();
                return true;
            },
            20000));
    }
    // B and C play A's and each other's voice before any list says otherwise.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            b.Send("audio-status");
            auto status = b.WaitForEvent("AudioStatus", 5000);
            return status && status->Get("members").AsInt() == 2 && status->Get("silenced").Items().empty();
        },
        10000));

    std::map<int, int64_t> listOf; // kind -> list id
    for (int kind : {1, 3, 4, 7})
    {
        a.Send("list-create " + std::to_string(kind) + " list" + std::to_string(kind));
        auto created = a.WaitFor(
            [kind](const JsonValue& line) {
                return line.Get("event").AsString() == "DLMDListCreatedEvent" &&
                       line.Get("kind").AsInt() == kind;
            },
            10000);
        ASSERT_TRUE(created) << kind;
        listOf[kind] = created->Get("listId").AsInt();
    }
    auto insert = [&](int kind, char member)
    { a.Send("list-insert-id " + std::to_string(listOf[kind]) + " -1 " + std::to_string(id[member])); };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::set<char> silencedAtB;
    } steps[] = {
        {"strict mode: nobody is heard",
         [&] { a.Send("list-insert-id " + std::to_string(listOf[1]) + " 0 2"); },
         {'A', 'C'}},
        {"C becomes the main speaker", [&] { insert(4, 'C'); }, {'A'}},
        {"A becomes the first leader", [&] { insert(3, 'A'); }, {}},
        {"the strict mode ends", [&] { a.Send("list-delete " + std::to_string(listOf[1]) + " 0"); }, {}},
        {"A, the first leader, is refused the audio permission", [&] { insert(7, 'A'); }, {}},
        {"A is no leader any more",
         [&] { a.Send("list-delete " + std::to_string(listOf[3]) + " 0"); },
         {'A'}},
        {"C, the main speaker, is refused the audio permission", [&] { insert(7, 'C'); }, {'A'}},
        {"C is no main speaker any more",
         [&] { a.Send("list-delete " + std::to_string(listOf[4]) + " 0"); },
         {'A', 'C'}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        std::set<int64_t> expected;
        for (char member : step.silencedAtB)
            expected.insert(id[member]);
        std::set<int64_t> silenced;
        EXPECT_TRUE(WaitUntil([&] { return (silenced = Silenced(b)) == expected; }, 10000))
            << silenced.size() << " silenced, " << expected.size() << " expected";
    }
    // The lists reach every member alike: C, too, silences A and nobody else.
    EXPECT_EQ(Silenced(c), (std::set<int64_t>{id['A']}));
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

} // namespace
