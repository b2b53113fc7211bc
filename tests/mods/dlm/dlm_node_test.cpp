// Lists and chat between real vorlan-node processes over loopback UDP: equal lists after concurrent changes,
// version-checked requests and transactions that race, a request to delete lists applied alike, copies for a
// member that joins late, and chat lines in group order with private lines to one member.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <regex>
#include <set>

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

// Nodes A, B and C (B and C answer invitations by themselves); A admits B, and C too when
// the group is to have three members.
struct Members
{
    std::unique_ptr<NodeProcess> a, b, c;
    std::vector<NodeProcess*> nodes; // those in the group

    // True once the members show one table. envOfA: extra environment entries of A.
    bool Form(size_t members, const std::vector<std::string>& envOfA = {})
    {
        NodeProcess::Options options;
        options.env = envOfA;
        a = std::make_unique<NodeProcess>();
        if (!a->Start(options))
        {
            ADD_FAILURE() << a->LastError();
            return false;
        }
        b = StartNode({"--auto-answer", "accept"});
        c = StartNode({"--auto-answer", "accept"});
        if (!b || !c || !Admit(*a, *b) || (members == 3 && !Admit(*a, *c)))
            return false;
        nodes = {a.get(), b.get()};
        if (members == 3)
            nodes.push_back(c.get());
        return SameTables(nodes, members, 20000);
    }
};

void ExpectCleanQuit(const std::vector<NodeProcess*>& nodes)
{
    for (NodeProcess* node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

// Waits until both nodes show the same `lists` lists and each holds `items` items.
::testing::AssertionResult FilledAtBoth(const std::vector<NodeProcess*>& pair, size_t lists, int items)
{
    std::string full;
    const std::string filled = "/" + std::to_string(items) + "/";
    // Hundreds of changes pass the token one by one: on a loaded machine they may take longer
    // than one period, so the wait goes on while the lists still change and fails only after
    // a whole period without a change.
    std::string before;
    for (int period = 0; period < 10; ++period)
    {
        if (WaitUntil([&] { return SameLists(pair, lists, 0, &full) && Occurrences(full, filled) == lists; },
                      60000))
            return ::testing::AssertionSuccess();
        const std::string now = Dump(*pair[0]);
        if (now == before)
            break;
        before = now;
    }
    return ::testing::AssertionFailure() << full;
}

TEST(DlmNodeTest, ThreeMembersChangingAListAtOnceEndWithEqualLists)
{
    Members group;
    ASSERT_TRUE(group.Form(3));
    const std::vector<NodeProcess*>& nodes = group.nodes;

    group.a->Send("list-create 3 shared");
    group.b->Send("list-create 4 unique");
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
    ExpectCleanQuit(nodes);
}

// What a node printed about one list, in output order.
struct ListLog
{
    std::vector<int64_t> requests;           // request ids of the node's ListRequest lines
    std::vector<std::vector<int64_t>> steps; // and, for transactions, their steps' request ids
    std::vector<std::string> added;          // texts of the items added, as applied here
    std::map<int64_t, std::string> ownAdded; // request id -> text, for the node's own added items
    std::set<int64_t> failed;                // request ids of its failed changes
    int failures = 0;                        // DLMFailedEvent lines (one per failed request)
    int errors = 0;                          // refused commands
};

ListLog ReadLog(NodeProcess& node, int64_t listId)
{
    ListLog log;
    for (const std::string& text : node.OutputLines())
    {
        auto line = JsonValue::Parse(text);
        if (!line || !line->IsObject())
            continue;
        if (line->Has("error"))
        {
            ++log.errors;
            continue;
        }
        const std::string event = line->Get("event").AsString();
        if (line->Get("listId").AsInt() != listId)
            continue;
        const int64_t requestId = line->Get("requestId").AsInt();
        if (event == "ListRequest")
        {
            log.requests.push_back(requestId);
            std::vector<int64_t> steps;
            for (const JsonValue& step : line->Get("steps").Items())
                steps.push_back(step.AsInt());
            log.steps.push_back(steps);
        }
        else if (event == "DLMAddAtEvent")
        {
            log.added.push_back(line->Get("text").AsString());
            if (requestId != 0)
                log.ownAdded[requestId] = line->Get("text").AsString();
        }
        else if (event == "DLMFailedEvent")
        {
            log.failed.insert(requestId);
            ++log.failures;
        }
    }
    return log;
}

// The version of the list at the node, -1 when it has none.
int64_t VersionOf(NodeProcess& node, int64_t listId)
{
    node.Send("list-dump");
    auto line = node.WaitForEvent("Lists", 5000);
    if (!line)
        return -1;
    for (const JsonValue& list : line->Get("lists").Items())
    {
        if (list.Get("id").AsInt() == listId)
            return list.Get("version").AsInt();
    }
    return -1;
}

// Three members in one group, and a list of kind 3 that A created, usable at all three.
struct RaceGroup : Members
{
    int64_t listId = -1;

    bool Form()
    {
        if (!Members::Form(3))
            return false;
        a->Send("list-create 3 race");
        for (NodeProcess* node : nodes)
        {
            const int64_t id = CreatedListId(*node);
            if (id <= 0 || (listId > 0 && id != listId))
                return false;
            listId = id;
        }
        return true;
    }

    // Waits until node n printed requests[n] requests and heard back of each (applied or
    // failed), and all show the same lists. A transaction counts as applied once its last
    // step is.
    bool Settled(const std::vector<size_t>& requests)
    {
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            const bool answered = WaitUntil(
                [&]
                {
                    const ListLog log = ReadLog(*nodes[n], listId);
                    if (log.requests.size() != requests[n])
                        return false;
                    for (size_t k = 0; k < log.requests.size(); ++k)
                    {
                        const int64_t last = log.steps[k].empty() ? log.requests[k] : log.steps[k].back();
                        if (log.ownAdded.count(last) == 0 && log.failed.count(log.requests[k]) == 0)
                            return false;
                    }
                    return true;
                },
                20000);
            if (!answered)
                return false;
        }
        return SameLists(nodes, 1, 10000);
    }
};

// A member's request to delete lists (one by id, then every list of a kind) leaves every
// member, the requester included, with the same lists.
TEST(DlmNodeTest, ARequestToDeleteListsLeavesEveryMemberWithTheSameLists)
{
    Members group;
    ASSERT_TRUE(group.Form(3));
    const std::vector<NodeProcess*>& nodes = group.nodes;
    group.a->Send("list-create 3 first");
    const int64_t first = CreatedListId(*group.a);
    ASSERT_GT(first, 0);
    group.c->Send("list-create 3 second");
    group.a->Send("list-create 4 other");
    std::string lists;
    ASSERT_TRUE(SameLists(nodes, 3, 20000, &lists)) << lists;

    group.b->Send("list-delete-lists 3 " + std::to_string(first));
    EXPECT_TRUE(SameLists(nodes, 2, 20000, &lists)) << lists;
    EXPECT_EQ(lists.find(std::to_string(first) + "/3/"), std::string::npos) << lists;
    group.b->Send("list-delete-lists 3 0");
    EXPECT_TRUE(SameLists(nodes, 1, 20000, &lists)) << lists;
    EXPECT_NE(lists.find("/4/other/"), std::string::npos) << lists;
    for (NodeProcess* node : nodes)
        EXPECT_FALSE(node->WaitForError(0));
    ExpectCleanQuit(nodes);
}

TEST(DlmNodeTest, OfVersionCheckedRequestsRacingFromThreeMembersOnlyTheWinnersApplyOnEveryMember)
{
    RaceGroup group;
    ASSERT_TRUE(group.Form());
    const std::string list = std::to_string(group.listId);
    constexpr int kRounds = 8;
    // texts[n][k]: what node n asked to add in round k, all three at once and each expecting
    // the version that the round starts with.
    std::vector<std::vector<std::string>> texts(3);
    for (int round = 0; round < kRounds; ++round)
    {
        for (size_t n = 0; n < 3; ++n)
            texts[n].push_back("r" + std::to_string(round) + "n" + std::to_string(n));
        for (size_t n = 0; n < 3; ++n)
            group.nodes[n]->Send("list-insert " + list + " -1 " + texts[n].back() + " check");
        const size_t each = static_cast<size_t>(round + 1);
        ASSERT_TRUE(group.Settled({each, each, each})) << "round " << round;
    }

    std::set<std::string> winners;
    std::vector<int> winnersOfRound(kRounds);
    int losers = 0;
    for (size_t n = 0; n < 3; ++n)
    {
        const ListLog log = ReadLog(*group.nodes[n], group.listId);
        EXPECT_EQ(log.errors, 0) << "node " << n;
        ASSERT_EQ(log.requests.size(), static_cast<size_t>(kRounds));
        for (int k = 0; k < kRounds; ++k)
        {
            const int64_t id = log.requests[k];
            const bool applied = log.ownAdded.count(id) == 1;
            const bool failed = log.failed.count(id) == 1;
            EXPECT_NE(applied, failed) << "node " << n << " round " << k;
            if (applied)
            {
                EXPECT_EQ(log.ownAdded.at(id), texts[n][k]);
                winners.insert(texts[n][k]);
                ++winnersOfRound[k];
            }
            losers += failed ? 1 : 0;
        }
        // Only the requester learns of its failures, once each.
        EXPECT_EQ(log.failures, static_cast<int>(log.failed.size())) << "node " << n;
    }
    // Every member applied exactly the winners, in one order, and nothing of the losers.
    const std::vector<std::string> applied = ReadLog(*group.a, group.listId).added;
    EXPECT_EQ(std::set<std::string>(applied.begin(), applied.end()), winners);
    EXPECT_EQ(applied.size(), winners.size());
    for (NodeProcess* node : group.nodes)
    {
        EXPECT_EQ(ReadLog(*node, group.listId).added, applied);
        EXPECT_EQ(VersionOf(*node, group.listId), 1 + static_cast<int64_t>(winners.size()));
    }
    for (int k = 0; k < kRounds; ++k)
        EXPECT_GE(winnersOfRound[k], 1) << "round " << k << ": the first in group order must win";
    EXPECT_GT(losers, 0) << "no request lost: the members did not race";
    ExpectCleanQuit(group.nodes);
}

TEST(DlmNodeTest, TransactionsRacingFromThreeMembersApplyWholeOrNotAtAllOnEveryMember)
{
    RaceGroup group;
    ASSERT_TRUE(group.Form());
    const std::string list = std::to_string(group.listId);
    auto steps = [](const std::string& name)
    { return " insert:-1:" + name + "a insert:0:" + name + "b insert:-1:" + name + "c"; };
    // names[n][k]: node n's k-th transaction, whose steps add name+"a", name+"b", name+"c".
    std::vector<std::vector<std::string>> names(3);
    // Alone, a version-checked transaction applies.
    names[0].push_back("alone");
    group.a->Send("list-transaction " + list + " check" + steps("alone"));
    ASSERT_TRUE(group.Settled({1, 0, 0}));
    // Then A and B race with checked transactions and C with an unchecked one, all at once.
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round)
    {
        for (size_t n = 0; n < 3; ++n)
            names[n].push_back("r" + std::to_string(round) + "n" + std::to_string(n));
        for (size_t n = 0; n < 3; ++n)
            group.nodes[n]->Send("list-transaction " + list + (n < 2 ? " check" : "") +
                                 steps(names[n].back()));
        ASSERT_TRUE(group.Settled({names[0].size(), names[1].size(), names[2].size()})) << "round " << round;
    }

    const std::vector<std::string> applied = ReadLog(*group.a, group.listId).added;
    int appliedTransactions = 0;
    int dropped = 0;
    for (size_t n = 0; n < 3; ++n)
    {
        const ListLog log = ReadLog(*group.nodes[n], group.listId);
        EXPECT_EQ(log.errors, 0) << "node " << n;
        ASSERT_EQ(log.requests.size(), names[n].size());
        for (size_t k = 0; k < names[n].size(); ++k)
        {
            const std::string& name = names[n][k];
            ASSERT_EQ(log.steps[k].size(), 3u);
            // At the requester: every step applied, or the transaction failed and no step did.
            int stepsApplied = 0;
            for (size_t step = 0; step < 3; ++step)
            {
                auto found = log.ownAdded.find(log.steps[k][step]);
                if (found == log.ownAdded.end())
                    continue;
                ++stepsApplied;
                EXPECT_EQ(found->second, name + "abc"[step]);
            }
            const bool failed = log.failed.count(log.requests[k]) == 1;
            EXPECT_TRUE((stepsApplied == 3 && !failed) || (stepsApplied == 0 && failed))
                << name << ": " << stepsApplied << " steps applied, failed " << failed;
            EXPECT_TRUE(n < 2 || !failed) << name << " expected no version and cannot fail";
            EXPECT_TRUE(k > 0 || n > 0 || !failed) << "a checked transaction with nothing before it failed";
            // At every member: all three steps one after the other, in step order, or none.
            const auto first = std::find(applied.begin(), applied.end(), name + "a");
            const size_t seen = std::count(applied.begin(), applied.end(), name + "a") +
                                std::count(applied.begin(), applied.end(), name + "b") +
                                std::count(applied.begin(), applied.end(), name + "c");
            if (failed)
            {
                EXPECT_EQ(seen, 0u) << name;
                ++dropped;
                continue;
            }
            ++appliedTransactions;
            ASSERT_EQ(seen, 3u) << name;
            ASSERT_GE(applied.end() - first, 3) << name;
            EXPECT_EQ(*(first + 1), name + "b");
            EXPECT_EQ(*(first + 2), name + "c");
        }
    }
    for (NodeProcess* node : group.nodes)
    {
        EXPECT_EQ(ReadLog(*node, group.listId).added, applied);
        // One version for each step and one for each transaction.
        EXPECT_EQ(VersionOf(*node, group.listId), 1 + 4 * appliedTransactions);
    }
    EXPECT_GT(dropped, 0) << "no transaction lost: the members did not race";
    ExpectCleanQuit(group.nodes);
}

TEST(DlmNodeTest, AMemberJoiningLateReceivesAbout30KilobytesOfListsAndTheSameIds)
{
    Members group;
    ASSERT_TRUE(group.Form(2));
    NodeProcess *a = group.a.get(), *b = group.b.get(), *c = group.c.get();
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
    ASSERT_TRUE(FilledAtBoth(group.nodes, 10, 100));

    // C joins while A keeps creating lists.
    a->Send("invite " + c->Address());
    for (int n = 0; n < 5; ++n)
        a->Send("list-create 4 fast" + std::to_string(n));
    auto initialised = c->WaitForEvent("DLMInitialisedEvent", 30000);
    ASSERT_TRUE(initialised);
    std::vector<NodeProcess*> nodes{a, b, c};
    std::string lists;
    EXPECT_TRUE(SameLists(nodes, 15, 30000, &lists)) << lists;
    EXPECT_EQ(Occurrences(lists, "/100/"), 10) << lists;
    // Every node announces that it takes compressed copies: the member asked sent the 30 KB
    // in several of them.
    const std::regex sent("\\d+ lists for member \\d+: (\\d+) compressed copies, (\\d+) lists uncompressed");
    std::smatch found;
    const std::string log = a->LogText() + b->LogText();
    ASSERT_TRUE(std::regex_search(log, found, sent));
    EXPECT_GE(std::stoi(found[1]), 4) << found[0];
    EXPECT_EQ(std::stoi(found[2]), 0) << found[0];
    ExpectCleanQuit(nodes);
}

TEST(DlmNodeTest, WhenTheMemberAskedForCopiesCrashesTheJoinerAsksAnotherAndCatchesUp)
{
    // A answers B's request for the copies but leaves C's unanswered (test builds), as a
    // member that crashes before it answers; then it crashes.
    Members group;
    ASSERT_TRUE(group.Form(2, {"VORLAN_TEST_IGNORE_LIST_REQUESTS=1"}));
    NodeProcess *a = group.a.get(), *b = group.b.get(), *c = group.c.get();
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
    ASSERT_TRUE(FilledAtBoth(group.nodes, 20, 60));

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
    std::vector<NodeProcess*> survivors{b, c};
    std::string lists;
    EXPECT_TRUE(SameLists(survivors, 20, 30000, &lists)) << lists;
    EXPECT_EQ(Occurrences(lists, "/60/"), 20) << lists;
    ExpectCleanQuit(survivors);
}

TEST(DlmNodeTest, ChatLinesArriveInGroupOrderAndPrivateLinesOnlyAtTheAddressee)
{
    Members group;
    ASSERT_TRUE(group.Form(3));
    const std::vector<NodeProcess*>& nodes = group.nodes;
    NodeProcess *a = group.a.get(), *b = group.b.get(), *c = group.c.get();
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
    // A line that C sends after the private one reaches A, which never saw the private one.
    c->Send("chat last");
    auto last = a->WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "ChatLine" && line.Get("text").AsString() == "last"; },
        20000);
    ASSERT_TRUE(last);
    for (const std::string& text : a->OutputLines())
        EXPECT_EQ(text.find("just for you"), std::string::npos) << text;
    (void)idOfA;
    ExpectCleanQuit(nodes);
}

} // namespace
