// Guards a group across NAT routers (network namespaces and nftables rules made by the
// test), with the invitee invited at its router's public address: behind full-cone routers
// the members form one group, pass the token and deliver each other's messages; a
// port-restricted invitee is reached only once it has sent to the inviter first; a
// symmetric inviter is reached at the address its invitation came from; an invitee behind
// a port-restricted router that has not sent first, or symmetric routers on both sides, are
// never reached.
#include <gtest/gtest.h>

#include "gcp_node_support.h"
#include "support/net_namespaces.h"
#include "support/require.h"

using namespace gcp_test;
using test_netns::kIp;

namespace
{
const std::string kSuffix = std::to_string(getpid());
const std::string kMemberA = "vorlan-gcp-a" + kSuffix;
const std::string kMemberB = "vorlan-gcp-b" + kSuffix;
const std::string kRouterA = "vorlan-gcp-ra" + kSuffix;
const std::string kRouterB = "vorlan-gcp-rb" + kSuffix;
const std::vector<std::string> kNamespaces = {kMemberA, kMemberB, kRouterA, kRouterB};
constexpr const char* kPublicA = "198.51.100.10";
constexpr const char* kPublicB = "198.51.100.20";

bool namespaces = false;
std::string namespacesWhy;

// member A 10.1.0.2 -- 10.1.0.1 router A 198.51.100.10 -- 198.51.100.20 router B 10.2.0.1 -- 10.2.0.2 member
// B
bool BuildNamespaces(std::string& why)
{
    return test_netns::BuildNamespaces(
        kNamespaces,
        test_netns::Join({
            test_netns::MemberBehind(kRouterA, "ra0", "10.1.0.1", kMemberA, "10.1.0.2"),
            test_netns::MemberBehind(kRouterB, "rb0", "10.2.0.1", kMemberB, "10.2.0.2"),
            {
                {kIp, "-n", kRouterA, "link", "add", "ra1", "type", "veth", "peer", "name", "rb1"},
                {kIp, "-n", kRouterA, "link", "set", "rb1", "netns", kRouterB},
                {kIp, "-n", kRouterA, "addr", "add", std::string(kPublicA) + "/24", "dev", "ra1"},
                {kIp, "-n", kRouterB, "addr", "add", std::string(kPublicB) + "/24", "dev", "rb1"},
                {kIp, "-n", kRouterA, "link", "set", "ra1", "up"},
                {kIp, "-n", kRouterB, "link", "set", "rb1", "up"},
                test_netns::ForwardingOn(kRouterA),
                test_netns::ForwardingOn(kRouterB),
            },
        }),
        why);
}

enum class Router
{
    FullCone,       // the member's port is open to anybody at the same public port
    PortRestricted, // only what answers a datagram the member sent (to that address and port)
    Symmetric,      // like port-restricted, with a new public port for every destination
};

// Sets the router's rules for its member's port (and drops the rules of an earlier case).
bool SetRouter(Router kind, const std::string& router, const std::string& outside, const std::string& member,
               uint16_t port)
{
    std::string rules = "flush ruleset\n"
                        "table ip vorlan {\n"
                        "  chain post { type nat hook postrouting priority 100; oifname \"" +
                        outside + "\" masquerade" + (kind == Router::Symmetric ? " random" : "") + "; }\n";
    if (kind == Router::FullCone)
        rules += "  chain pre { type nat hook prerouting priority -100; iifname \"" + outside +
                 "\" udp dport " + std::to_string(port) + " dnat to " + member + ":" + std::to_string(port) +
                 "; }\n";
    rules += "}\n";
    return test_netns::LoadRules(router, rules);
}

// Starts a node in the member's namespace.
std::unique_ptr<NodeProcess> StartIn(const std::string& member, const std::vector<std::string>& args)
{
    test_netns::NamespaceVisit inside(member);
    if (!inside.Entered())
    {
        ADD_FAILURE() << "cannot enter " << member;
        return nullptr;
    }
    return StartNode(args);
}

class GroupBehindNat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!namespaces)
            SKIP_WITHOUT(namespacesWhy);
    }
};
} // namespace

TEST_F(GroupBehindNat, InviteesAreReachedAtTheirPublicAddressesWhereTheRoutersLetTheInvitationIn)
{
    const struct
    {
        const char* what;
        Router inviter;
        Router invitee;
        bool inviteeSendsFirst;
        bool forms;
    } cases[] = {
        {"full-cone routers on both sides", Router::FullCone, Router::FullCone, false, true},
        {"a port-restricted invitee that sent first", Router::FullCone, Router::PortRestricted, true, true},
        {"a symmetric inviter", Router::Symmetric, Router::FullCone, false, true},
        {"a port-restricted invitee that has not sent", Router::FullCone, Router::PortRestricted, false,
         false},
        {"symmetric routers on both sides", Router::Symmetric, Router::Symmetric, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto a = StartIn(kMemberA, {});
        auto b = StartIn(kMemberB, {"--auto-answer", "accept"});
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(SetRouter(c.inviter, kRouterA, "ra1", "10.1.0.2", a->Port()));
        ASSERT_TRUE(SetRouter(c.invitee, kRouterB, "rb1", "10.2.0.2", b->Port()));
        const std::string publicA = std::string(kPublicA) + ":" + std::to_string(a->Port());
        const std::string publicB = std::string(kPublicB) + ":" + std::to_string(b->Port());
        if (c.inviteeSendsFirst)
        {
            b->Send("send-test " + publicA + " 10");
            // The invitation goes out only once the invitee's datagram has passed its router:
            // one that came first would meet no mapping there, and the router would then map
            // the invitee's own datagram to another public port.
            if (c.forms)
            {
                auto first = a->WaitForEvent("TestMessageReceived", 20000);
                ASSERT_TRUE(first);
                EXPECT_EQ(first->Get("from").AsString(), publicB);
            }
        }
        a->Send("invite " + publicB);
        if (!c.forms)
        {
            // Two repeats of the invitation: none gets in.
            EXPECT_FALSE(b->WaitForEvent("GcpJoinIndicationEvent", 5000));
            EXPECT_EQ(a->Quit(), 0);
            EXPECT_EQ(b->Quit(), 0);
            continue;
        }
        auto indication = b->WaitForEvent("GcpJoinIndicationEvent", 20000);
        ASSERT_TRUE(indication);
        const std::string from = indication->Get("from").AsString();
        EXPECT_EQ(from.rfind(std::string(kPublicA) + ":", 0), 0u) << from;
        // A symmetric router gave the invitation a public port of its own.
        EXPECT_EQ(from == publicA, c.inviter != Router::Symmetric) << from;
        ASSERT_TRUE(SameTables({a.get(), b.get()}, 2, 20000));
        // The token goes round: each member sends while it holds it, and both deliver both.
        a->Send("send-group 100 10");
        b->Send("send-group 100 10");
        ASSERT_TRUE(
            WaitUntil([&] { return DeliveredAt(*a).size() == 20 && DeliveredAt(*b).size() == 20; }, 60000));
        EXPECT_EQ(CheckTotalOrder({DeliveredAt(*a), DeliveredAt(*b)},
                                  {{ReadTable(*a).ownId, 10, true}, {ReadTable(*b).ownId, 10, true}}),
                  "");
        // The invitee reaches the inviter where the invitation came from.
        b->Send("members");
        auto members = b->WaitForEvent("Members", 10000);
        ASSERT_TRUE(members);
        bool seen = false;
        for (const JsonValue& member : members->Get("members").Items())
            seen = seen || member.Get("address").AsString() == from;
        EXPECT_TRUE(seen) << members->source;
        EXPECT_EQ(a->Quit(), 0);
        EXPECT_EQ(b->Quit(), 0);
    }
}

int main(int argc, char** argv)
{
    namespaces = BuildNamespaces(namespacesWhy);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    test_netns::RemoveNamespaces(kNamespaces);
    return result;
}
