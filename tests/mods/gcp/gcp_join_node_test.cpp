// Guards forming a group between real vorlan-node processes in a private network whose only
// interface is loopback: two, three and four members by invitation with one table in one ring
// order, a third member that keeps every member at its own address, refusals with
// their reason codes (an incompatible protocol version included), withdrawal, invitations
// that cross, a token holder that stops answering, shut-down while inviting, malformed
// group datagrams dropped with one log line each, join requests flooded by a stranger, and
// leave announcements forged from a member's address.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <map>

#include "../ice/private_network.h"
#include "gcp_node_support.h"
#include "mods/gcp/gcp_messages.h"
#include "mods/gcp/gcp_reason_codes.h"
#include "support/namespace_test.h"
#include "support/own_datagram.h"
#include "support/require.h"
#include "support/udp_peer.h"
#include "support/udp_spoofer.h"

using namespace gcp_test;

namespace
{
using GroupNodes = test_netns::NamespaceTest;

std::optional<JsonValue> WaitEventWith(NodeProcess& node, const std::string& name, const std::string& key,
                                       int64_t value, int timeoutMs)
{
    return node.WaitFor([&](const JsonValue& line)
                        { return line.Get("event").AsString() == name && line.Get(key).AsInt() == value; },
                        timeoutMs);
}
} // namespace

TEST_F(GroupNodes, TwoThreeAndFourMembersShareOneTableInOneRingOrder)
{
    auto a = StartNode();
    std::vector<std::unique_ptr<NodeProcess>> invitees;
    for (int i = 0; i < 3; ++i)
        invitees.push_back(StartNode({"--auto-answer", "accept"}));
    ASSERT_TRUE(a);
    std::vector<NodeProcess*> group = {a.get()};
    std::vector<uint64_t> ids;
    for (auto& invitee : invitees)
    {
        ASSERT_TRUE(invitee);
        ASSERT_TRUE(Admit(*a, *invitee)) << "member " << group.size() + 1;
        group.push_back(invitee.get());
        ASSERT_TRUE(SameTables(group, group.size(), 15000, &ids)) << group.size() << " members";
    }
    // The first member created the group; the later ones were appended in order.
    EXPECT_EQ(ReadTable(*a).ownId, ids[0]);
    for (size_t i = 0; i < invitees.size(); ++i)
        EXPECT_EQ(ReadTable(*invitees[i]).ownId, ids[i + 1]);
    // The inviter learned of each join; every invitee saw its indication first.
    EXPECT_TRUE(a->WaitFor(
        [](const JsonValue& l)
        { return l.Get("event").AsString() == "GcpJoinConfirmEvent" && l.Get("groupCreated").AsBool(); },
        1000));
    for (auto& invitee : invitees)
        EXPECT_TRUE(invitee->WaitForEvent("GcpJoinIndicationEvent", 1000));
    // Further invitations are refused, every invitee of the invitation: the group is full.
    auto fifth = StartNode();
    auto sixth = StartNode();
    ASSERT_TRUE(fifth && sixth);
    a->Send("invite " + fifth->Address() + "," + sixth->Address());
    auto refused = WaitEventWith(*a, "GcpJoinRefuseEvent", "code", GcpReason::GroupFull, 10000);
    auto refusedToo = WaitEventWith(*a, "GcpJoinRefuseEvent", "code", GcpReason::GroupFull, 10000);
    ASSERT_TRUE(refused && refusedToo);
    EXPECT_NE(refused->Get("joinId").AsInt(), refusedToo->Get("joinId").AsInt());
    EXPECT_FALSE(fifth->WaitForEvent("GcpJoinIndicationEvent", 500));
    EXPECT_FALSE(sixth->WaitForEvent("GcpJoinIndicationEvent", 100));
    for (NodeProcess* node : group)
        EXPECT_EQ(node->Quit(), 0);
}

// With no address besides loopback every member's candidate list is empty: the third member
// still keeps each other member at that member's own address, its acknowledgements reach
// the right members, and the group of three delivers what each of them sends.
TEST_F(GroupNodes, AThirdMemberWithOnlyLoopbackKeepsEachMemberAtItsAddressAndStays)
{
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    ASSERT_TRUE(Admit(*a, *c));
    const std::vector<NodeProcess*> group = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(SameTables(group, 3, 15000));
    // Each member's table names every other member at the address that member listens on.
    std::map<uint64_t, std::string> addressOf;
    for (NodeProcess* node : group)
        addressOf[ReadTable(*node).ownId] = node->Address();
    for (NodeProcess* node : group)
    {
        node->Send("members");
        auto members = node->WaitForEvent("Members", 5000);
        ASSERT_TRUE(members);
        for (const JsonValue& member : members->Get("members").Items())
        {
            const uint64_t id = static_cast<uint64_t>(member.Get("id").AsNumber());
            if (id != static_cast<uint64_t>(members->Get("ownId").AsNumber()))
            {
                EXPECT_EQ(member.Get("address").AsString(), addressOf[id]) << "member " << id;
            }
        }
    }
    for (NodeProcess* node : group)
        node->Send("send-group 100 20");
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (NodeProcess* node : group)
            {
                if (DeliveredAt(*node).size() < 60)
                    return false;
            }
            return true;
        },
        60000));
    EXPECT_TRUE(SameTables(group, 3, 5000));
    for (NodeProcess* node : group)
    {
        for (const std::string& line : node->OutputLines())
            EXPECT_EQ(line.find("GcpLeaveNotificationEvent"), std::string::npos) << line;
    }
    for (NodeProcess* node : group)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(GroupNodes, RefusalsCarryTheInviteesReasonCode)
{
    // The codes an automatic answer gives, and one the user gives with reject.
    const struct
    {
        int code;
        bool byHand;
    } cases[] = {{GcpReason::Rejected, false},
                 {GcpReason::NoTime, false},
                 {GcpReason::TryAgainLater, false},
                 {GcpReason::ConferenceTooLarge, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        auto a = StartNode();
        auto b = c.byHand ? StartNode() : StartNode({"--auto-answer", "reject:" + std::to_string(c.code)});
        ASSERT_TRUE(a && b);
        a->Send("invite " + b->Address());
        if (c.byHand)
        {
            auto indication = b->WaitForEvent("GcpJoinIndicationEvent", 10000);
            ASSERT_TRUE(indication);
            b->Send("reject " + std::to_string(indication->Get("joinId").AsInt()) + " " +
                    std::to_string(c.code));
        }
        auto refuse = WaitEventWith(*a, "GcpJoinRefuseEvent", "code", c.code, 10000);
        ASSERT_TRUE(refuse);
        // The only invitee refused: the inviter is alone again and idle.
        EXPECT_TRUE(WaitUntil([&] { return ReadTable(*a).state == "Idle"; }, 5000));
        EXPECT_EQ(ReadTable(*b).state, "Idle");
        EXPECT_EQ(a->Quit(), 0);
        EXPECT_EQ(b->Quit(), 0);
    }
}

TEST_F(GroupNodes, AnotherProtocolVersionIsRefusedAndShownAsIncompatible)
{
    auto b = StartNode();
    ASSERT_TRUE(b);
    UdpPeer inviter;
    GcpJoinRequestMessage request(0x0BADF00D, UserInfo(), 0);
    request.version = 7;
    std::vector<uint8_t> datagram = OwnDatagram(request);
    ASSERT_FALSE(datagram.empty());
    ASSERT_TRUE(inviter.SendTo(b->Port(), datagram));
    auto indication = b->WaitForEvent("GcpJoinIndicationEvent", 5000);
    ASSERT_TRUE(indication);
    EXPECT_FALSE(indication->Get("compatible").AsBool());
    // The refusal (message 2, code 16) comes back to the inviter's address.
    std::vector<uint8_t> answer;
    ASSERT_TRUE(inviter.Receive(answer, 5000));
    ASSERT_GE(answer.size(), 6u + 10u);
    EXPECT_EQ(std::memcmp(answer.data(), "VORLAN", 6), 0);
    const uint8_t expected[] = {
        0x09, 0x10, 0x02, 0x00, 0x0D, 0xF0, 0xAD, 0x0B, GcpReason::IncompatibleVersion, 0};
    EXPECT_EQ(std::memcmp(answer.data() + 6, expected, sizeof expected), 0);
    EXPECT_EQ(ReadTable(*b).state, "Idle");
    EXPECT_EQ(b->Quit(), 0);
}

TEST_F(GroupNodes, MalformedGroupDatagramsAreDroppedWithOneLogLineEach)
{
    auto b = StartNode();
    ASSERT_TRUE(b);
    // Little-endian fields after the product prefix.
    struct Wire
    {
        std::vector<uint8_t> bytes = {'V', 'O', 'R', 'L', 'A', 'N'};
        Wire& U8(uint8_t v)
        {
            bytes.push_back(v);
            return *this;
        }
        Wire& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
        Wire& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    };
    Wire tooManyIds;
    tooManyIds.U32(0x00021009).U32(1).U16(1).U32(0).U32(8 + 21 * 4).U32(21);
    for (uint32_t id = 1; id <= 21; ++id)
        tooManyIds.U32(id);
    const struct
    {
        const char* what;
        std::vector<uint8_t> datagram;
    } cases[] = {
        {"a join request whose title runs past the data",
         Wire().U32(0x00011009).U16(8).U32(1).U32(100).U8('a').bytes},
        {"a join disconnect with 21 ids", tooManyIds.bytes},
        {"a token forward whose block runs past the end", Wire().U32(0x000B1009).U32(1).U32(100).bytes},
        {"a pack whose byte count runs past the data",
         Wire().U32(0x00101009).U32(1).U32(2).U8(1).U32(50).U32(4).bytes},
    };
    UdpPeer peer;
    for (const auto& c : cases)
        ASSERT_TRUE(peer.SendTo(b->Port(), c.datagram)) << c.what;
    const std::string line = "dropped a message of type 0x";
    EXPECT_TRUE(WaitUntil([&] { return b->CountLog(line) >= std::size(cases); }, 5000)) << b->LogText();
    // Still running and idle, and no second line for any of them.
    EXPECT_EQ(ReadTable(*b).state, "Idle");
    EXPECT_EQ(b->CountLog(line), std::size(cases)) << b->LogText();
    for (const char* type : {"0x11009 ", "0x21009 ", "0xB1009 ", "0x101009 "})
        EXPECT_EQ(b->CountLog(line.substr(0, line.size() - 2) + type), 1u) << type;
    EXPECT_EQ(b->Quit(), 0);
}

TEST_F(GroupNodes, WithdrawnInvitationDisappearsAtTheInvitee)
{
    auto a = StartNode();
    auto b = StartNode();
    ASSERT_TRUE(a && b);
    a->Send("invite " + b->Address());
    auto indication = b->WaitForEvent("GcpJoinIndicationEvent", 10000);
    ASSERT_TRUE(indication);
    EXPECT_EQ(ReadTable(*b).state, "Invited");
    a->Send("withdraw");
    auto abort = b->WaitForEvent("GcpJoinAbortEvent", 10000);
    ASSERT_TRUE(abort);
    EXPECT_EQ(abort->Get("joinId").AsInt(), indication->Get("joinId").AsInt());
    EXPECT_EQ(abort->Get("code").AsInt(), GcpReason::AbortedInvitation);
    EXPECT_TRUE(WaitUntil([&] { return ReadTable(*b).state == "Idle"; }, 5000));
    EXPECT_EQ(ReadTable(*a).state, "Idle");
    // Accepting the withdrawn invitation now does nothing.
    b->Send("accept " + std::to_string(indication->Get("joinId").AsInt()));
    EXPECT_EQ(ReadTable(*b).state, "Idle");
    EXPECT_EQ(a->Quit(), 0);
    EXPECT_EQ(b->Quit(), 0);
}

TEST_F(GroupNodes, InvitationsThatCrossFormOneGroup)
{
    auto a = StartNode({"--auto-answer", "accept"});
    auto b = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b);
    a->Send("invite " + b->Address());
    b->Send("invite " + a->Address());
    EXPECT_TRUE(SameTables({a.get(), b.get()}, 2, 20000));
    EXPECT_EQ(a->Quit(), 0);
    EXPECT_EQ(b->Quit(), 0);
}

TEST_F(GroupNodes, ShutDownWhileInvitingWithdrawsTheInvitation)
{
    auto a = StartNode();
    auto b = StartNode();
    ASSERT_TRUE(a && b);
    a->Send("invite " + b->Address());
    ASSERT_TRUE(b->WaitForEvent("GcpJoinIndicationEvent", 10000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(a->Quit(), 0);
    // Well below the group protocol's 10-second stop wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    auto abort = b->WaitForEvent("GcpJoinAbortEvent", 5000);
    ASSERT_TRUE(abort);
    EXPECT_EQ(abort->Get("code").AsInt(), GcpReason::AbortedInvitation);
    EXPECT_EQ(b->Quit(), 0);
}

TEST_F(GroupNodes, ShutDownWhileJoiningTellsTheInviter)
{
    auto b = StartNode();
    ASSERT_TRUE(b);
    // An inviter that never connects: the invitee stays in the joining state.
    UdpPeer inviter;
    GcpJoinRequestMessage request(0x00C0FFEE, UserInfo(), 0);
    std::vector<uint8_t> datagram = OwnDatagram(request);
    ASSERT_TRUE(inviter.SendTo(b->Port(), datagram));
    ASSERT_TRUE(b->WaitForEvent("GcpJoinIndicationEvent", 5000));
    b->Send("accept " + std::to_string(0x00C0FFEE));
    ASSERT_TRUE(WaitUntil([&] { return ReadTable(*b).state == "Joining"; }, 5000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b->Quit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Among the repeated confirmations, the withdrawal: message 2 for the join, code 22.
    const uint8_t withdrawal[] = {
        0x09, 0x10, 0x02, 0x00, 0xEE, 0xFF, 0xC0, 0x00, GcpReason::AbortedInvitation, 0};
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            std::vector<uint8_t> answer;
            return inviter.Receive(answer, 200) && answer.size() >= 6 + sizeof withdrawal &&
                   std::memcmp(answer.data() + 6, withdrawal, sizeof withdrawal) == 0;
        },
        5000));
}

TEST_F(GroupNodes, MessagesNamingAMemberFromAnotherAddressAreIgnored)
{
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    ASSERT_TRUE(Admit(*a, *c));
    std::vector<uint64_t> ids;
    ASSERT_TRUE(SameTables({a.get(), b.get(), c.get()}, 3, 15000, &ids));
    // The ring is ids[0], ids[1], ids[2]: c's predecessor is ids[1].
    const uint32_t predecessor = static_cast<uint32_t>(ids[1]);
    const uint32_t first = static_cast<uint32_t>(ids[0]);
    struct Case
    {
        const char* what;
        GcpMessage* forged;
        const char* number;
    };
    const Case cases[] = {
        {"token forward in the predecessor's name", new GcpTokenForwardMessage(predecessor), "11 from"},
        {"leave announcement of a member in another's name", new GcpLeaveAnnounceMessage(first, predecessor),
         "8 from"},
        {"data in a member's name", new GcpDataTransferMessage(first, 1, RefPtr<NetMessage>()), "14 from"},
    };
    UdpPeer stranger;
    for (const Case& k : cases)
    {
        RefPtr<NetMessage> owner(k.forged);
        std::vector<uint8_t> datagram = OwnDatagram(*k.forged);
        ASSERT_TRUE(stranger.SendTo(c->Port(), datagram)) << k.what;
        EXPECT_TRUE(c->WaitForLog(std::string("group message ") + k.number, 5000)) << k.what;
    }
    // Nothing changed: three members, the same ring everywhere.
    EXPECT_TRUE(SameTables({a.get(), b.get(), c.get()}, 3, 5000));
    for (NodeProcess* node : {a.get(), b.get(), c.get()})
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(GroupNodes, TokenHolderThatStopsIsExcludedAndEndsIdleAfterItResumes)
{
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    nodes.push_back(StartNode());
    for (int i = 0; i < 2; ++i)
        nodes.push_back(StartNode({"--auto-answer", "accept"}));
    for (auto& node : nodes)
        ASSERT_TRUE(node);
    ASSERT_TRUE(Admit(*nodes[0], *nodes[1]));
    ASSERT_TRUE(Admit(*nodes[0], *nodes[2]));
    std::vector<NodeProcess*> all = {nodes[0].get(), nodes[1].get(), nodes[2].get()};
    ASSERT_TRUE(SameTables(all, 3, 15000));

    // Catch a member while it holds the token, and stop it there.
    NodeProcess* holder = nullptr;
    uint64_t holderId = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (NodeProcess* node : all)
            {
                Table table = ReadTable(*node);
                if (table.state == "TokenOwned")
                {
                    node->Signal(SIGSTOP);
                    holder = node;
                    holderId = table.ownId;
                    return true;
                }
            }
            return false;
        },
        10000));
    std::vector<NodeProcess*> others;
    for (NodeProcess* node : all)
    {
        if (node != holder)
            others.push_back(node);
    }
    // The others make a new token, exclude the silent member and go on as two.
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(SameTables(others, 2, 15000));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(12));
    for (NodeProcess* node : others)
        EXPECT_TRUE(WaitEventWith(*node, "GcpLeaveNotificationEvent", "memberId",
                                  static_cast<int64_t>(holderId), 1000));
    // Resumed, the stale member ends idle; the two keep their group.
    holder->Signal(SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return ReadTable(*holder).state == "Idle"; }, 15000));
    EXPECT_TRUE(SameTables(others, 2, 3000));
    for (NodeProcess* node : all)
        EXPECT_EQ(node->Quit(), 0);
}

// A stranger that floods join requests with new join ids from one socket gets two of them
// listed and shown, draws no more answers than those two invitations need, and a real
// invitation is shown at once and can be accepted.
TEST_F(GroupNodes, AStrangersJoinRequestsDoNotKeepARealInvitationOut)
{
    auto b = StartNode();
    ASSERT_TRUE(b);
    UdpPeer single;
    UdpPeer flood;
    GcpJoinRequestMessage once(0x5100, UserInfo(), 0);
    ASSERT_TRUE(single.SendTo(b->Port(), OwnDatagram(once)));
    for (uint32_t joinId = 0x6000; joinId < 0x6000 + 1500; ++joinId)
    {
        GcpJoinRequestMessage forged(joinId, UserInfo(), 0);
        ASSERT_TRUE(flood.SendTo(b->Port(), OwnDatagram(forged)));
    }
    auto a = StartNode();
    ASSERT_TRUE(a);
    a->Send("invite " + b->Address());
    auto real = b->WaitFor(
        [&](const JsonValue& line)
        {
            return line.Get("event").AsString() == "GcpJoinIndicationEvent" &&
                   line.Get("from").AsString() == a->Address();
        },
        10000);
    ASSERT_TRUE(real);
    size_t strangerIndications = 0;
    for (const std::string& text : b->OutputLines())
        strangerIndications += text.find("\"GcpJoinIndicationEvent\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(strangerIndications, 1u + 2u + 1u);
    b->Send("accept " + std::to_string(real->Get("joinId").AsInt()));
    EXPECT_TRUE(SameTables({a.get(), b.get()}, 2, 15000));
    // What came back so far: to the flooding socket at most what two invitations draw.
    auto drain = [](UdpPeer& peer)
    {
        size_t count = 0;
        std::vector<uint8_t> datagram;
        while (peer.Receive(datagram, 0))
            ++count;
        return count;
    };
    const size_t toSingle = drain(single);
    const size_t toFlood = drain(flood);
    EXPECT_GE(toSingle, 1u);
    EXPECT_LE(toFlood, 2 * toSingle + 4) << toSingle << " to one invitation";
    for (NodeProcess* node : {a.get(), b.get()})
        EXPECT_EQ(node->Quit(), 0);
}

// Leave announcements forged from a member's own address (a raw socket) that name another
// member, alive and taking the token, are ignored: the group of three stays whole.
TEST_F(GroupNodes, LeaveAnnouncementsSpoofedFromAMembersAddressDoNotSplitTheGroup)
{
    UdpSpoofer spoofer;
    if (!spoofer.IsOpen())
        SKIP_WITHOUT("no raw socket (needs root)");
    auto a = StartNode();
    auto b = StartNode({"--auto-answer", "accept"});
    auto c = StartNode({"--auto-answer", "accept"});
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Admit(*a, *b));
    ASSERT_TRUE(Admit(*a, *c));
    std::vector<uint64_t> ids;
    ASSERT_TRUE(SameTables({a.get(), b.get(), c.get()}, 3, 15000, &ids));
    NodeProcess* nodes[] = {a.get(), b.get(), c.get()};
    // The ring is a, b, c. Each member gets announcements of its predecessor's leave in its
    // successor's name, from the successor's address: neither asked for it or fell silent.
    // Rounds go on until every member was seen holding the token in between, so that the
    // forgeries meet every phase of the token's circuit.
    bool seenHolding[3] = {false, false, false};
    int round = 0;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (int receiver = 0; receiver < 3; ++receiver)
            {
                const int announcer = (receiver + 1) % 3;
                const int announced = (receiver + 2) % 3;
                GcpLeaveAnnounceMessage forged(static_cast<uint32_t>(ids[announcer]),
                                               static_cast<uint32_t>(ids[announced]));
                EXPECT_TRUE(
                    spoofer.SendFrom(nodes[announcer]->Port(), nodes[receiver]->Port(), OwnDatagram(forged)));
            }
            const Table table = ReadTable(*nodes[round % 3]);
            EXPECT_EQ(table.ids.size(), 3u) << "round " << round;
            seenHolding[round % 3] = seenHolding[round % 3] || table.state == "TokenOwned";
            ++round;
            return seenHolding[0] && seenHolding[1] && seenHolding[2];
        },
        30000));
    EXPECT_TRUE(c->WaitForLog("leave announcement of member", 5000));
    EXPECT_TRUE(SameTables({a.get(), b.get(), c.get()}, 3, 5000));
    for (NodeProcess* node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

int main(int argc, char** argv)
{
    // Loopback is the namespace's only interface, as on a machine without a network card:
    // the members have no host candidate.
    return test_netns::RunTestsInOwnNamespace(argc, argv, stun_test::EnterLoopbackOnlyNetwork);
}
