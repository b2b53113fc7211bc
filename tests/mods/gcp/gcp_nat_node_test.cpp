// Guards a group across NAT routers (network namespaces and nftables rules made by the
// test), with the invitee invited at its router's public address: behind full-cone routers
// the members form one group, pass the token and deliver each other's messages; a
// port-restricted invitee is reached only once it has sent to the inviter first; a
// symmetric inviter is reached at the address its invitation came from; an invitee behind
// a port-restricted router that has not sent first, or symmetric routers on both sides, are
// never reached.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "../ice/private_network.h"
#include "gcp_node_support.h"
#include "support/require.h"

using namespace gcp_test;
using stun_test::RunQuietly;

namespace
{
const std::string kSuffix = std::to_string(getpid());
const std::string kMemberA = "vorlan-gcp-a" + kSuffix;
const std::string kMemberB = "vorlan-gcp-b" + kSuffix;
const std::string kRouterA = "vorlan-gcp-ra" + kSuffix;
const std::string kRouterB = "vorlan-gcp-rb" + kSuffix;
constexpr const char* kIp = "/usr/sbin/ip";
constexpr const char* kPublicA = "198.51.100.10";
constexpr const char* kPublicB = "198.51.100.20";

bool namespaces = false;
std::string namespacesWhy;
int ownNamespace = -1;

// member A 10.1.0.2 -- 10.1.0.1 router A 198.51.100.10 -- 198.51.100.20 router B 10.2.0.1 -- 10.2.0.2 member
// B
bool BuildNamespaces(std::string& why)
{
    if (!stun_test::ExecutableExists(kIp) || !stun_test::ExecutableExists("/usr/sbin/nft"))
    {
        why = "ip or nft (Debian packages iproute2, nftables) is missing";
        return false;
    }
    const std::vector<std::vector<std::string>> steps = {
        {kIp, "netns", "add", kMemberA},
        {kIp, "netns", "add", kMemberB},
        {kIp, "netns", "add", kRouterA},
        {kIp, "netns", "add", kRouterB},
        {kIp, "-n", kRouterA, "link", "add", "m0", "type", "veth", "peer", "name", "ra0"},
        {kIp, "-n", kRouterA, "link", "set", "m0", "netns", kMemberA},
        {kIp, "-n", kRouterB, "link", "add", "m0", "type", "veth", "peer", "name", "rb0"},
        {kIp, "-n", kRouterB, "link", "set", "m0", "netns", kMemberB},
        {kIp, "-n", kRouterA, "link", "add", "ra1", "type", "veth", "peer", "name", "rb1"},
        {kIp, "-n", kRouterA, "link", "set", "rb1", "netns", kRouterB},
        {kIp, "-n", kMemberA, "addr", "add", "10.1.0.2/24", "dev", "m0"},
        {kIp, "-n", kMemberB, "addr", "add", "10.2.0.2/24", "dev", "m0"},
        {kIp, "-n", kRouterA, "addr", "add", "10.1.0.1/24", "dev", "ra0"},
        {kIp, "-n", kRouterB, "addr", "add", "10.2.0.1/24", "dev", "rb0"},
        {kIp, "-n", kRouterA, "addr", "add", std::string(kPublicA) + "/24", "dev", "ra1"},
        {kIp, "-n", kRouterB, "addr", "add", std::string(kPublicB) + "/24", "dev", "rb1"},
        {kIp, "-n", kMemberA, "link", "set", "m0", "up"},
        {kIp, "-n", kMemberB, "link", "set", "m0", "up"},
        {kIp, "-n", kMemberA, "link", "set", "lo", "up"},
        {kIp, "-n", kMemberB, "link", "set", "lo", "up"},
        {kIp, "-n", kRouterA, "link", "set", "ra0", "up"},
        {kIp, "-n", kRouterA, "link", "set", "ra1", "up"},
        {kIp, "-n", kRouterB, "link", "set", "rb0", "up"},
        {kIp, "-n", kRouterB, "link", "set", "rb1", "up"},
        {kIp, "-n", kMemberA, "route", "add", "default", "via", "10.1.0.1"},
        {kIp, "-n", kMemberB, "route", "add", "default", "via", "10.2.0.1"},
        {kIp, "netns", "exec", kRouterA, "/bin/sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"},
        {kIp, "netns", "exec", kRouterB, "/bin/sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"},
    };
    for (const std::vector<std::string>& step : steps)
    {
        if (!RunQuietly(step))
        {
            why = "network namespace set-up failed at:";
            for (const std::string& word : step)
                why += " " + word;
            return false;
        }
    }
    return true;
}

void RemoveNamespaces()
{
    for (const std::string& name : {kMemberA, kMemberB, kRouterA, kRouterB})
        RunQuietly({kIp, "netns", "del", name});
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
    char path[] = "/tmp/vorlan-gcp-nat-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    {
        std::ofstream file(path);
        file << "flush ruleset\n"
             << "table ip vorlan {\n"
             << "  chain post { type nat hook postrouting priority 100; oifname \"" << outside
             << "\" masquerade" << (kind == Router::Symmetric ? " random" : "") << "; }\n";
        if (kind == Router::FullCone)
            file << "  chain pre { type nat hook prerouting priority -100; iifname \"" << outside
                 << "\" udp dport " << port << " dnat to " << member << ":" << port << "; }\n";
        file << "}\n";
    }
    const bool ok = RunQuietly({kIp, "netns", "exec", router, "/usr/sbin/nft", "-f", path});
    unlink(path);
    return ok;
}

// Starts a node in the member's namespace (the child takes the namespace of the thread
// that starts it).
std::unique_ptr<NodeProcess> StartIn(const std::string& member, const std::vector<std::string>& args)
{
    const std::string path = "/run/netns/" + member;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
    {
        if (fd >= 0)
            close(fd);
        ADD_FAILURE() << "cannot enter " << member;
        return nullptr;
    }
    close(fd);
    std::unique_ptr<NodeProcess> node = StartNode(args);
    setns(ownNamespace, CLONE_NEWNET);
    return node;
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
        if (c.inviteeSendsFirst)
            b->Send("send-test " + publicA + " 10");
        a->Send("invite " + std::string(kPublicB) + ":" + std::to_string(b->Port()));
        if (!c.forms)
        {
            // Two repeats of the invitation: none gets in.
            EXPECT_FALSE(b->WaitForEvent("GcpJoinIndicationEvent", 5000));
            EXPECT_EQ(a->Quit(), 0);
            EXPECT_EQ(b->Quit(), 0);
            continue;
        }
        auto indication = b->WaitForEvent("GcpJoinIndicationEvent", 10000);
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
            WaitUntil([&] { return DeliveredAt(*a).size() == 20 && DeliveredAt(*b).size() == 20; }, 30000));
        EXPECT_EQ(CheckTotalOrder({DeliveredAt(*a), DeliveredAt(*b)},
                                  {{ReadTable(*a).ownId, 10, true}, {ReadTable(*b).ownId, 10, true}}),
                  "");
        // The invitee reaches the inviter where the invitation came from.
        b->Send("members");
        auto members = b->WaitForEvent("Members", 3000);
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
    ownNamespace = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    namespaces = ownNamespace >= 0 && BuildNamespaces(namespacesWhy);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    RemoveNamespaces();
    return result;
}
