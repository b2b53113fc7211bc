// Guards the group's ordered, acknowledged delivery between real vorlan-node processes in
// a private network, with a total-order checker: every message handed to the group reaches
// every surviving member once, in one order that keeps each sender's order, with 2, 3 and
// 4 members, under packet loss (nftables), with members killed or stopped mid-stream (a
// holder killed when its transfer had reached one destination only, the others completing it);
// also leaving, a departure that dissolves a group of two, admitting members while
// messages flow, and a sender of 10,000 messages paced rather than dropped.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "../ice/private_network.h"
#include "gcp_node_support.h"
#include "support/namespace_test.h"

using namespace gcp_test;

namespace
{
// Drops the given share of all UDP datagrams sent in the test's network namespace while
// it lives (every link between the nodes loses that much).
class PacketLoss
{
public:
    explicit PacketLoss(int percent)
    {
        if (percent <= 0)
            return;
        Run("nft add table inet gcp_loss");
        Run("nft add chain inet gcp_loss out '{ type filter hook output priority 0; }'");
        active = Run("nft add rule inet gcp_loss out meta l4proto udp numgen random mod 100 '<' " +
                     std::to_string(percent) + " drop");
    }
    ~PacketLoss()
    {
        if (active)
            Run("nft delete table inet gcp_loss");
    }
    bool active = false;

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
};

// Drops the data from one port to another while it lives: every UDP datagram over 100 bytes
// (the token's and the acknowledgements' datagrams are smaller and pass).
class DataCut
{
public:
    DataCut(uint16_t fromPort, uint16_t toPort)
    {
        Run("nft add table inet gcp_cut");
        Run("nft add chain inet gcp_cut out '{ type filter hook output priority 0; }'");
        active = Run("nft add rule inet gcp_cut out udp sport " + std::to_string(fromPort) + " udp dport " +
                     std::to_string(toPort) + " udp length '>' 100 drop");
    }
    ~DataCut() { Run("nft delete table inet gcp_cut"); }
    bool active = false;

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
};

class GroupDelivery : public test_netns::NamespaceTest
{
protected:
    // A group of count members formed by the first one's invitations.
    bool Form(size_t count)
    {
        nodes.push_back(StartNode());
        for (size_t i = 1; i < count; ++i)
            nodes.push_back(StartNode({"--auto-answer", "accept"}));
        for (auto& node : nodes)
        {
            if (!node)
                return false;
        }
        for (size_t i = 1; i < count; ++i)
        {
            if (!Admit(*nodes[0], *nodes[i]))
                return false;
        }
        return SameTables(All(), count, 20000, &ids);
    }

    std::vector<NodeProcess*> All()
    {
        std::vector<NodeProcess*> all;
        for (auto& node : nodes)
            all.push_back(node.get());
        return all;
    }

    // Waits until every one of members delivered total messages; when they do not, says
    // what each one delivered and how it sees the group.
    static bool AllDelivered(const std::vector<NodeProcess*>& members, size_t total, int timeoutMs)
    {
        const bool all = WaitUntil(
            [&]
            {
                for (NodeProcess* node : members)
                {
                    if (DeliveredAt(*node).size() < total)
                        return false;
                }
                return true;
            },
            timeoutMs);
        if (!all)
        {
            for (NodeProcess* node : members)
            {
                Table table = ReadTable(*node);
                ADD_FAILURE() << "delivered " << DeliveredAt(*node).size() << " of " << total << ", state "
                              << table.state << ", " << table.ids.size() << " members";
            }
        }
        return all;
    }

    static std::vector<std::vector<Delivered>> Deliveries(const std::vector<NodeProcess*>& members)
    {
        std::vector<std::vector<Delivered>> all;
        for (NodeProcess* node : members)
            all.push_back(DeliveredAt(*node));
        return all;
    }

    // The member holding the token, stopped or killed with signal at that moment.
    size_t SignalHolder(int signal, const std::vector<size_t>& among)
    {
        size_t found = nodes.size();
        WaitUntil(
            [&]
            {
                for (size_t i : among)
                {
                    const std::string state = ReadTable(*nodes[i], 1000).state;
                    if (state == "TokenOwned" || state == "Sending")
                    {
                        nodes[i]->Signal(signal);
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            15000);
        return found;
    }

    // Every member sends perSender messages of length bytes; their own member ids, in node
    // order.
    std::vector<uint64_t> SendFromEvery(size_t length, uint64_t perSender)
    {
        std::vector<uint64_t> own;
        for (auto& node : nodes)
        {
            own.push_back(ReadTable(*node).ownId);
            node->Send("send-group " + std::to_string(length) + " " + std::to_string(perSender));
        }
        return own;
    }

    // After SendFromEvery, with the members at gone ended: the others, and each sender's
    // record (all it sent must arrive from the survivors).
    void Survivors(const std::vector<uint64_t>& own, uint64_t perSender, const std::vector<size_t>& gone,
                   std::vector<NodeProcess*>& survivors, std::vector<SenderRecord>& senders)
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const bool survived = std::find(gone.begin(), gone.end(), i) == gone.end();
            if (survived)
                survivors.push_back(nodes[i].get());
            senders.push_back({own[i], perSender, survived});
        }
    }

    std::vector<std::unique_ptr<NodeProcess>> nodes;
    std::vector<uint64_t> ids;
};

} // namespace

TEST_F(GroupDelivery, EveryMemberDeliversEveryMessageInOneOrder)
{
    struct Case
    {
        size_t members;
        int lossPercent;
        uint64_t perSender;
    };
    // Loss stays at 10 %: a member is excluded when nine sends or eleven token forwards in a
    // row find no answer, and at 20 % on every link (a round trip then fails 36 % of the time)
    // that happens in a few runs of a hundred: the group then rightly goes on without it.
    const Case cases[] = {{2, 0, 60}, {3, 0, 40}, {4, 0, 30}, {3, 10, 30}, {4, 10, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.members) + " members, " + std::to_string(c.lossPercent) + " % loss");
        nodes.clear();
        ASSERT_TRUE(Form(c.members));
        PacketLoss loss(c.lossPercent);
        if (c.lossPercent > 0)
        {
            ASSERT_TRUE(loss.active) << "nftables rule could not be made";
        }
        std::vector<SenderRecord> senders;
        for (size_t i = 0; i < c.members; ++i)
        {
            // Sizes from one byte to a message larger than a pack.
            const size_t length = i == 0 ? 1 : (i == 1 ? 5000 : 300);
            nodes[i]->Send("send-group " + std::to_string(length) + " " + std::to_string(c.perSender));
            senders.push_back({ReadTable(*nodes[i]).ownId, c.perSender, true});
        }
        ASSERT_TRUE(AllDelivered(All(), c.members * c.perSender, 90000));
        EXPECT_EQ(CheckTotalOrder(Deliveries(All()), senders), "");
        EXPECT_TRUE(SameTables(All(), c.members, 5000));
        for (auto& node : nodes)
            EXPECT_EQ(node->Quit(), 0);
    }
}

TEST_F(GroupDelivery, HolderAndNonHolderKilledMidStream)
{
    ASSERT_TRUE(Form(4));
    const uint64_t perSender = 60;
    const std::vector<uint64_t> own = SendFromEvery(200, perSender);
    ASSERT_TRUE(AllDelivered(All(), 20, 30000));
    const size_t holder = SignalHolder(SIGKILL, {0, 1, 2, 3});
    ASSERT_LT(holder, nodes.size());
    std::vector<size_t> rest;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (i != holder)
            rest.push_back(i);
    }
    // A member that does not hold the token at that moment.
    size_t waiting = nodes.size();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (size_t i : rest)
            {
                if (ReadTable(*nodes[i], 1000).state == "Waiting")
                {
                    nodes[i]->Signal(SIGKILL);
                    waiting = i;
                    return true;
                }
            }
            return false;
        },
        15000));
    std::vector<NodeProcess*> survivors;
    std::vector<SenderRecord> senders;
    Survivors(own, perSender, {holder, waiting}, survivors, senders);
    ASSERT_TRUE(SameTables(survivors, 2, 30000));
    // Both survivors' messages arrive everywhere; the killed ones' as far as they got.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            auto all = Deliveries(survivors);
            return CheckTotalOrder(all, senders).empty();
        },
        60000))
        << CheckTotalOrder(Deliveries(survivors), senders);
    for (NodeProcess* node : survivors)
        EXPECT_EQ(node->Quit(), 0);
}

// A holder killed while its transfer has reached one destination and not the other (the
// link to that one cut, with 10 % loss on every link): the two survivors end with the same
// deliveries in the same order, the killed member's last transfer included. Repeated, as
// the moment of the kill varies.
TEST_F(GroupDelivery, SurvivorsOfAHolderKilledHalfwayThroughATransferDeliverTheSame)
{
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        nodes.clear();
        ASSERT_TRUE(Form(3));
        NodeProcess& killed = *nodes[0];
        NodeProcess& reached = *nodes[1];
        NodeProcess& cutOff = *nodes[2];
        const uint64_t killedId = ReadTable(killed).ownId;
        PacketLoss loss(10);
        ASSERT_TRUE(loss.active) << "nftables rule could not be made";
        auto cut = std::make_unique<DataCut>(killed.Port(), cutOff.Port());
        ASSERT_TRUE(cut->active) << "nftables rule could not be made";
        const uint64_t perSender = 40;
        const std::vector<uint64_t> own = SendFromEvery(150, perSender);
        // The first transfer of the killed member that arrives anywhere is one the cut-off
        // member cannot have: the sender is killed while it repeats it (it would exclude the
        // cut-off member after 1.8 s).
        auto first = reached.WaitFor(
            [&](const JsonValue& line)
            {
                return line.Get("event").AsString() == "GroupTestDelivered" &&
                       static_cast<uint64_t>(line.Get("sender").AsNumber()) == killedId;
            },
            30000);
        ASSERT_TRUE(first);
        killed.Signal(SIGKILL);
        cut.reset();
        std::vector<NodeProcess*> survivors;
        std::vector<SenderRecord> senders;
        Survivors(own, perSender, {0}, survivors, senders);
        ASSERT_TRUE(SameTables(survivors, 2, 30000));
        EXPECT_TRUE(WaitUntil([&] { return CheckTotalOrder(Deliveries(survivors), senders).empty(); }, 60000))
            << CheckTotalOrder(Deliveries(survivors), senders);
        for (NodeProcess* node : survivors)
            EXPECT_EQ(node->Quit(), 0);
    }
}

TEST_F(GroupDelivery, HolderStoppedPastTheExclusionTime)
{
    ASSERT_TRUE(Form(3));
    const uint64_t perSender = 40;
    const std::vector<uint64_t> own = SendFromEvery(100, perSender);
    ASSERT_TRUE(AllDelivered(All(), 10, 30000));
    const size_t stopped = SignalHolder(SIGSTOP, {0, 1, 2});
    ASSERT_LT(stopped, nodes.size());
    std::vector<NodeProcess*> survivors;
    std::vector<SenderRecord> senders;
    Survivors(own, perSender, {stopped}, survivors, senders);
    ASSERT_TRUE(SameTables(survivors, 2, 20000));
    ASSERT_TRUE(WaitUntil([&] { return CheckTotalOrder(Deliveries(survivors), senders).empty(); }, 60000))
        << CheckTotalOrder(Deliveries(survivors), senders);
    nodes[stopped]->Signal(SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return ReadTable(*nodes[stopped]).state == "Idle"; }, 20000));
    // The stopped member delivered a part of the one order; it may lack the one message
    // that was outstanding when it was excluded, and nothing else before its end.
    const std::vector<Delivered> order = DeliveredAt(*survivors[0]);
    EXPECT_TRUE(IsSubsequenceMissingAtMost(DeliveredAt(*nodes[stopped]), order, 1));
    EXPECT_EQ(CheckTotalOrder(Deliveries(survivors), senders), "");
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(GroupDelivery, LeavingIsAnnouncedOnceAndTheLastDepartureDissolvesTheGroup)
{
    ASSERT_TRUE(Form(3));
    const uint64_t leaver = ReadTable(*nodes[1]).ownId;
    nodes[1]->Send("leave");
    ASSERT_TRUE(nodes[1]->WaitForEvent("GcpLeaveConfirmEvent", 10000));
    ASSERT_TRUE(SameTables({nodes[0].get(), nodes[2].get()}, 2, 10000));
    for (size_t i : {size_t(0), size_t(2)})
    {
        auto notice = nodes[i]->WaitForEvent("GcpLeaveNotificationEvent", 1000);
        ASSERT_TRUE(notice) << i;
        EXPECT_EQ(static_cast<uint64_t>(notice->Get("memberId").AsNumber()), leaver);
        EXPECT_FALSE(nodes[i]->WaitForEvent("GcpLeaveNotificationEvent", 300)) << "announced twice at " << i;
    }
    EXPECT_EQ(ReadTable(*nodes[1]).state, "Idle");
    // With two members, a departure leaves the other one alone: the group is dissolved.
    nodes[2]->Send("leave");
    ASSERT_TRUE(nodes[2]->WaitForEvent("GcpLeaveConfirmEvent", 10000));
    ASSERT_TRUE(nodes[0]->WaitForEvent("GcpLeaveNotificationEvent", 10000));
    ASSERT_TRUE(nodes[0]->WaitForEvent("GcpLeaveConfirmEvent", 10000));
    EXPECT_TRUE(WaitUntil([&] { return ReadTable(*nodes[0]).state == "Idle"; }, 5000));
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(GroupDelivery, MembersAdmittedWhileMessagesFlow)
{
    ASSERT_TRUE(Form(2));
    auto c = StartNode({"--auto-answer", "accept"});
    auto d = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(c && d);
    const uint64_t flowing = 2000;
    const uint64_t after = 50;
    const uint64_t sender = ReadTable(*nodes[1]).ownId;
    nodes[1]->Send("send-group 500 " + std::to_string(flowing));
    ASSERT_TRUE(AllDelivered({nodes[0].get()}, 5, 20000));
    nodes[0]->Send("invite " + c->Address() + "," + d->Address());
    std::vector<NodeProcess*> all = {nodes[0].get(), nodes[1].get(), c.get(), d.get()};
    ASSERT_TRUE(SameTables(all, 4, 40000));
    // Sent once all four are members: these reach the joiners too.
    nodes[1]->Send("send-group 500 " + std::to_string(after));
    const uint64_t count = flowing + after;
    ASSERT_TRUE(AllDelivered({nodes[0].get(), nodes[1].get()}, count, 90000));
    EXPECT_EQ(CheckTotalOrder(Deliveries({nodes[0].get(), nodes[1].get()}), {{sender, count, true}}), "");
    ASSERT_TRUE(AllDelivered({c.get(), d.get()}, after, 30000));
    // A member that joined mid-stream delivers one unbroken tail of the group's order.
    const std::vector<Delivered> order = DeliveredAt(*nodes[0]);
    for (NodeProcess* joiner : {c.get(), d.get()})
    {
        const std::vector<Delivered> tail = DeliveredAt(*joiner);
        ASSERT_FALSE(tail.empty());
        ASSERT_LE(tail.size(), order.size());
        EXPECT_TRUE(
            std::equal(tail.begin(), tail.end(), order.end() - static_cast<std::ptrdiff_t>(tail.size())));
    }
    for (NodeProcess* node : all)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(GroupDelivery, TenThousandMessagesAreDeliveredNoneLost)
{
    ASSERT_TRUE(Form(2));
    const uint64_t count = 10000;
    const uint64_t sender = ReadTable(*nodes[0]).ownId;
    nodes[0]->Send("send-group 1024 " + std::to_string(count));
    ASSERT_TRUE(AllDelivered(All(), count, 240000));
    EXPECT_EQ(CheckTotalOrder(Deliveries(All()), {{sender, count, true}}), "");
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

int main(int argc, char** argv)
{
    // Loopback is the namespace's only interface, as on a machine without a network card:
    // the members have no host candidate.
    return test_netns::RunTestsInOwnNamespace(argc, argv, stun_test::EnterLoopbackOnlyNetwork);
}
