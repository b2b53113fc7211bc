// Lists and chat between real vorlan-node processes over loopback UDP: equal lists after concurrent changes,
// copies for a member that joins late, and chat lines in group order with private lines to one member.
#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "mods/gcp/gcp_node_support.h"

namespace
{

using gcp_test::Admit;
using gcp_test::SameTables;
using gcp_test::StartNode;

// The members' lists of LAN neighbours, which the nodes publish of themselves whenever they see
// each other on one network (as nodes on one machine do); the tests leave them aside.
constexpr int64_t kLanListKind = 11;

// The list-dump line of a node, without the "event" key's surroundings: the lists array.
std::string Dump(NodeProcess& node)
{
    node.Send("list-dump");
    auto line = node.WaitForEvent("Lists", 5000);
    if (!line)
        return "no answer";
    std::string text;
    for (const JsonValue& list : line->Get("lists").Items())
    {
        if (list.Get("kind").AsInt() == kLanListKind)
            continue;
        text += std::to_string(list.Get("id").AsInt()) + "/" + std::to_string(list.Get("kind").AsInt()) +
                "/" + list.Get("name").AsString() + "/v" + std::to_string(list.Get("version").AsInt()) + "/" +
                std::to_string(list.Get("items").AsInt()) + "/" + list.Get("sha256").AsString() + ";";
    }
    return text;
}

// Every node shows the same lists, and count of them.
bool SameLists(const std::vector<NodeProcess*>& nodes, size_t count, int timeoutMs,
               std::string* lists = nullptr)
{
    return WaitUntil(
        [&]
        {
            const std::string first = Dump(*nodes[0]);
            if (static_cast<size_t>(std::count(first.begin(), first.end(), ';')) != count)
                return false;
            for (size_t i = 1; i < nodes.size(); ++i)
            {
                if (Dump(*nodes[i]) != first)
                    return false;
            }
            if (lists != nullptr)
                *lists = first;
            return true;
        },
        timeoutMs);
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What a node printed of its list requests so far.
struct Outcome
{
    int requests = 0; // ListRequest lines: requests that went out
    int refused = 0;  // refusals at request time
    int reported = 0; // list events that carry a request id: applied or failed changes
    int failed = 0;
};

Outcome Count(NodeProcess& node)
{
    Outcome outcome;
    for (const std::string& text : node.OutputLines())
    {
        if (text.find("\"ListRequest\"") != std::string::npos)
            ++outcome.requests;
        else if (text.find("\"error\"") != std::string::npos)
            ++outcome.refused;
        else if (text.find("\"event\":\"DLM") != std::string::npos &&
                 text.find("DLMSetDListEvent") == std::string::npos && // the LAN lists' content
                 text.find("\"requestId\":0") == std::string::npos &&
                 text.find("\"requestId\"") != std::string::npos)
        {
            ++outcome.reported;
            outcome.failed += text.find("DLMFailedEvent") != std::string::npos ? 1 : 0;
        }
    }
    return outcome;
}

// The id of the next list that becomes usable at the node (LAN lists aside).
int64_t CreatedListId(NodeProcess& node)
{
    auto created = node.WaitFor(
        [](const JsonValue& line)
        {
            return line.Get("event").AsString() == "DLMDListCreatedEvent" &&
                   line.Get("kind").AsInt() != kLanListKind;
        },
        10000);
    return created ? created->Get("listId").AsInt() : -1;
}

TEST(DlmNodeTest, ThreeMembersChangingAListAtOnceEndWithEqualLists)
{
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    ASSERT_TRUE(Admit(*a, *c));
    std::vector<NodeProcess*> nodes{a.get(), b.get(), c.get()};
    ASSERT_TRUE(SameTables(nodes, 3, 20000));

    a->Send("list-create 3 shared");
    b->Send("list-create 4 unique");
    std::vector<int64_t> ids;
    for (NodeProcess* node : nodes)
    {
        const int64_t first = CreatedListId(*node);
        const int64_t second = CreatedListId(*node);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ids = {std::min(first, second), std::max(first, second)};
    }

    std::mt19937 random(11);
    std::vector<int> sent(3);
    for (int i = 0; i < 500; ++i)
    {
        const size_t which = random() % 3;
        ++sent[which];
        NodeProcess& node = *nodes[which];
        const std::string list = std::to_string(ids[random() % 2]);
        const std::string index = std::to_string(static_cast<int>(random() % 6) - 1);
        const std::string text = "v" + std::to_string(random() % 30);
        switch (random() % 4)
        {
        case 0:
        case 1:
            node.Send("list-insert " + list + " " + index + " " + text);
            break;
        case 2:
            node.Send("list-set " + list + " " + (index == "-1" ? "0" : index) + " " + text);
            break;
        default:
            node.Send("list-delete " + list + " " + (index == "-1" ? "0" : index));
            break;
        }
    }
    // Every command was answered (a request id or a refusal), and every request came back
    // to its requester as an applied change or a failure, exactly once.
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                const Outcome outcome = Count(*nodes[n]);
                return outcome.requests + outcome.refused == sent[n] && outcome.reported == outcome.requests;
            },
            60000))
            << "node " << n << ": " << Count(*nodes[n]).requests << " requests, " << Count(*nodes[n]).refused
            << " refused, " << Count(*nodes[n]).reported << " reported of " << sent[n] << " commands";
    }
    std::string lists;
    EXPECT_TRUE(SameLists(nodes, 2, 10000, &lists)) << lists;
    int failed = 0;
    for (NodeProcess* node : nodes)
        failed += Count(*node).failed;
    EXPECT_GT(failed, 0) << "no change failed at application: the members did not race";
    for (NodeProcess* node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST(DlmNodeTest, AMemberJoiningLateReceivesAbout30KilobytesOfListsAndTheSameIds)
{
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    std::vector<NodeProcess*> pair{a.get(), b.get()};
    ASSERT_TRUE(SameTables(pair, 2, 20000));
    std::vector<int64_t> ids;
    for (int n = 0; n < 10; ++n)
    {
        (n % 2 ? b : a)->Send("list-create 3 list" + std::to_string(n));
        ids.push_back(CreatedListId(*a));
        ASSERT_GT(ids.back(), 0);
    }
    // 10 lists of 100 items of about 20 bytes: some 30 KB in their serialized forms.
    for (int64_t n : ids)
    {
        for (int i = 0; i < 100; ++i)
            (i % 2 ? b : a)
                ->Send("list-insert " + std::to_string(n) + " -1 item-" + std::to_string(n) + "-" +
                       std::to_string(i) + "-padding");
    }
    std::string full;
    ASSERT_TRUE(
        WaitUntil([&] { return SameLists(pair, 10, 0, &full) && Occurrences(full, "/100/") == 10; }, 60000))
        << full;

    // C joins while A keeps creating lists.
    a->Send("invite " + c->Address());
    for (int n = 0; n < 5; ++n)
        a->Send("list-create 4 fast" + std::to_string(n));
    auto initialised = c->WaitForEvent("DLMInitialisedEvent", 30000);
    ASSERT_TRUE(initialised);
    std::vector<NodeProcess*> nodes{a.get(), b.get(), c.get()};
    std::string lists;
    EXPECT_TRUE(SameLists(nodes, 15, 30000, &lists)) << lists;
    EXPECT_EQ(Occurrences(lists, "/100/"), 10) << lists;
    for (NodeProcess* node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST(DlmNodeTest, WhenTheMemberAskedForCopiesCrashesTheJoinerAsksAnotherAndCatchesUp)
{
    // A answers B's request for the copies but leaves C's unanswered (test builds), as a
    // member that crashes before it answers; then it crashes.
    NodeProcess::Options crashing;
    crashing.env = {"VORLAN_TEST_IGNORE_LIST_REQUESTS=1"};
    auto a = std::make_unique<NodeProcess>();
    ASSERT_TRUE(a->Start(crashing)) << a->LastError();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(b && c);
    ASSERT_TRUE(Admit(*a, *b));
    std::vector<NodeProcess*> pair{a.get(), b.get()};
    ASSERT_TRUE(SameTables(pair, 2, 20000));
    std::vector<int64_t> ids;
    for (int n = 0; n < 20; ++n)
    {
        b->Send("list-create 3 list" + std::to_string(n));
        ids.push_back(CreatedListId(*a));
        ASSERT_GT(ids.back(), 0);
    }
    for (int64_t n : ids)
    {
        for (int i = 0; i < 60; ++i)
            b->Send("list-insert " + std::to_string(n) + " -1 item-" + std::to_string(i) + "-of-" +
                    std::to_string(n));
    }
    std::string full;
    ASSERT_TRUE(
        WaitUntil([&] { return SameLists(pair, 20, 0, &full) && Occurrences(full, "/60/") == 20; }, 60000))
        << full;

    // C joins; the first member, A, which C asks for the copies, crashes at once.
    a->Send("invite " + c->Address());
    ASSERT_TRUE(c->WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "GcpJoinConfirmEvent" && line.Get("ownJoin").AsBool(); },
        20000));
    ASSERT_TRUE(a->WaitForLog("left unanswered", 20000));
    EXPECT_FALSE(c->WaitForEvent("DLMInitialisedEvent", 500)); // nothing comes from A
    a->Signal(SIGKILL);
    ASSERT_TRUE(c->WaitForEvent("DLMInitialisedEvent", 90000)) << "the joiner waits for the crashed member";
    std::vector<NodeProcess*> survivors{b.get(), c.get()};
    std::string lists;
    EXPECT_TRUE(SameLists(survivors, 20, 30000, &lists)) << lists;
    EXPECT_EQ(Occurrences(lists, "/60/"), 20) << lists;
    EXPECT_EQ(b->Quit(), 0);
    EXPECT_EQ(c->Quit(), 0);
}

TEST(DlmNodeTest, ChatLinesArriveInGroupOrderAndPrivateLinesOnlyAtTheAddressee)
{
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    ASSERT_TRUE(Admit(*a, *c));
    std::vector<NodeProcess*> nodes{a.get(), b.get(), c.get()};
    std::vector<uint64_t> ids;
    ASSERT_TRUE(SameTables(nodes, 3, 20000, &ids));
    const uint64_t idOfA = gcp_test::ReadTable(*a).ownId;
    const uint64_t idOfC = gcp_test::ReadTable(*c).ownId;

    for (int i = 0; i < 5; ++i)
    {
        a->Send("chat a" + std::to_string(i));
        b->Send("chat b" + std::to_string(i));
    }
    b->Send("chat-to " + std::to_string(idOfC) + " \"just for you\"");
    std::vector<std::vector<std::string>> seen(3);
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const size_t expected = n == 0 ? 10 : 11; // A is not told the private line
        while (seen[n].size() < expected)
        {
            auto line = nodes[n]->WaitForEvent("ChatLine", 20000);
            ASSERT_TRUE(line) << "node " << n << " after " << seen[n].size() << " lines";
            seen[n].push_back(std::to_string(line->Get("from").AsInt()) + ">" +
                              std::to_string(line->Get("to").AsInt()) + ":" + line->Get("text").AsString());
        }
    }
    std::vector<std::string> publicAtB, publicAtC;
    for (const std::string& line : seen[1])
        if (line.find(":just for you") == std::string::npos)
            publicAtB.push_back(line);
    for (const std::string& line : seen[2])
        if (line.find(":just for you") == std::string::npos)
            publicAtC.push_back(line);
    EXPECT_EQ(publicAtB, seen[0]);
    EXPECT_EQ(publicAtC, seen[0]);
    const std::string privateLine =
        std::to_string(gcp_test::ReadTable(*b).ownId) + ">" + std::to_string(idOfC) + ":just for you";
    EXPECT_NE(std::find(seen[1].begin(), seen[1].end(), privateLine), seen[1].end());
    EXPECT_NE(std::find(seen[2].begin(), seen[2].end(), privateLine), seen[2].end());
    EXPECT_NE(seen[0].front().find(">-1:"), std::string::npos);
    (void)idOfA;
    for (NodeProcess* node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

} // namespace
