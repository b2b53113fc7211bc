// Guards the NAT-type test behind a real NAT: a client, a router and a server network
// namespace made by the test, the router masquerading with nftables. Each rule set gives
// the filtering or mapping it creates, the test must name it, and Debian's stun client
// and a vorlan-node's nat-test must agree.
#include <gtest/gtest.h>

#include <fstream>

#include "mods/ice/stun_nat_test.h"
#include "stun_test_support.h"
#include "support/net_namespaces.h"
#include "support/node_process.h"
#include "support/require.h"

using stun_test::ChildProcess;
using test_netns::kIp;

namespace
{
// The process id in each name keeps two runs on one machine from claiming the same namespaces,
// since namespace names are machine-wide.
const std::string kSuffix = std::to_string(getpid());
const std::string kClient = "vorlan-nat-c" + kSuffix;
const std::string kRouter = "vorlan-nat-r" + kSuffix;
const std::string kServer = "vorlan-nat-s" + kSuffix;
const std::vector<std::string> kNamespaces = {kClient, kRouter, kServer};
constexpr const char* kServerAddress = "198.51.100.1";
constexpr const char* kServerAlternate = "198.51.100.2";
// Must stay equal to kServerAddress: 0xC6 is 198, 0x33 is 51, 0x64 is 100 and 0x01 is 1.
constexpr uint32_t kServerHostOrder = 0xC6336401; // 198.51.100.1

// Set in main before any test runs and read by the fixture; namespacesWhy then holds the reason.
bool namespaces = false;
std::string namespacesWhy;
ChildProcess stund;

// client 10.1.0.2 -- 10.1.0.1 router 198.51.100.254 -- 198.51.100.1 and .2 server
bool BuildNamespaces(std::string& why)
{
    // The order of the commands counts. The veth pair is born in the router's namespace and s0 is
    // then moved to the server's, so s0 gets its addresses only after the move: an interface loses
    // them when it changes namespace.
    const bool built = test_netns::BuildNamespaces(
        kNamespaces,
        test_netns::Join({
            test_netns::MemberBehind(kRouter, "r0", "10.1.0.1", kClient, "10.1.0.2"),
            {
                {kIp, "-n", kRouter, "link", "add", "s0", "type", "veth", "peer", "name", "r1"},
                {kIp, "-n", kRouter, "link", "set", "s0", "netns", kServer},
                {kIp, "-n", kRouter, "addr", "add", "198.51.100.254/24", "dev", "r1"},
                {kIp, "-n", kRouter, "link", "set", "r1", "up"},
                {kIp, "-n", kRouter, "link", "set", "lo", "up"},
                test_netns::ForwardingOn(kRouter),
                {kIp, "-n", kServer, "addr", "add", std::string(kServerAddress) + "/24", "dev", "s0"},
                {kIp, "-n", kServer, "addr", "add", std::string(kServerAlternate) + "/24", "dev", "s0"},
                {kIp, "-n", kServer, "link", "set", "s0", "up"},
                {kIp, "-n", kServer, "link", "set", "lo", "up"},
            },
        }),
        why);
    if (!built)
    {
        return false;
    }
    if (!stun_test::ExecutableExists(stun_test::Stund::kPath))
    {
        why = "stund (Debian package stun-server) is not available";
        return false;
    }
    // Started through "ip netns exec" so that both addresses exist where stund binds them. It
    // needs the second one to answer requests that ask for a reply from another address.
    if (!stund.Start({kIp, "netns", "exec", kServer, stun_test::Stund::kPath, "-h", kServerAddress, "-a",
                      kServerAlternate}))
    {
        why = "stund could not be started";
        return false;
    }
    return true;
}

void RemoveNamespaces()
{
    // The server goes first, because a process still running inside a namespace keeps it alive
    // after its name is deleted. main calls this after a failed build too.
    stund.Stop();
    test_netns::RemoveNamespaces(kNamespaces);
}

// Replaces the router's rules.
bool SetRules(const std::string& rules)
{
    // The flush travels in the same load as the new rules, so no chain of an earlier case stays
    // behind and adds to this one.
    return test_netns::LoadRules(kRouter, "flush ruleset\n" + rules);
}

// Leaves the table open: the caller appends the closing brace, after any Forward chain that
// belongs inside. Flags need a leading space, as in " random", which gives "masquerade random; }".
std::string Masquerade(const std::string& flags = "")
{
    return "table ip vorlan {\n"
           "  chain post { type nat hook postrouting priority 100; oifname \"r1\" masquerade" +
           flags + "; }\n";
}

// Lets unsolicited datagrams to the mapped port through, from the given source or any.
std::string Forward(uint16_t port, const std::string& source)
{
    std::string match = source.empty() ? "" : "ip saddr " + source + " ";
    return "  chain pre { type nat hook prerouting priority -100; iifname \"r1\" " + match + "udp dport " +
           std::to_string(port) + " dnat to 10.1.0.2:" + std::to_string(port) + "; }\n";
}

class NatNamespace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!namespaces)
        {
            SKIP_WITHOUT(namespacesWhy);
        }
    }
};
} // namespace

TEST_F(NatNamespace, RuleSetsGiveTheirNatTypes)
{
    struct Case
    {
        const char* what;
        uint16_t port; // the test's own port; a new one per case keeps old mappings apart
        std::string rules;
        int32_t expected;
    } cases[] = {
        {"masquerade: port-restricted cone", 40000, Masquerade() + "}\n", StunNatType::PortRestricted},
        {"masquerade with the server's address let in: restricted cone", 40010,
         Masquerade() + Forward(40010, kServerAddress) + "}\n", StunNatType::Restricted},
        {"masquerade with everything let in: full cone", 40020, Masquerade() + Forward(40020, "") + "}\n",
         StunNatType::FullCone},
        {"masquerade with random ports: symmetric", 40030, Masquerade(" random") + "}\n",
         StunNatType::Symmetric},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SetRules(c.rules)) << c.what;
        // Waits only after the rules are loaded, so that the server is reached through the NAT
        // under test.
        ASSERT_TRUE(stun_test::WaitForStunServer({kServerHostOrder, 3478}, 5000)) << c.what;
        // The own port has to be the one named in the Forward rule, which lets datagrams in on
        // that number alone.
        StunNatTestResult result = StunNatTest().Run({kServerHostOrder, 3478}, c.port);
        EXPECT_EQ(result.natType, c.expected) << c.what;
        // Random mapping may change the port or hit the same one by chance, so nothing is expected
        // of it there.
        if (c.expected != StunNatType::Symmetric)
        {
            EXPECT_TRUE(result.portPreserved) << c.what;
        }
        // A datagram from the client to its own mapped endpoint enters the router on the client's
        // side, while the dnat rules match r1 only, so it never comes back.
        EXPECT_FALSE(result.hairpin) << c.what;
    }
}

TEST_F(NatNamespace, StunClientAndNodeAgreeOnPortRestricted)
{
    ASSERT_TRUE(SetRules(Masquerade() + "}\n"));
    ASSERT_TRUE(stun_test::WaitForStunServer({kServerHostOrder, 3478}, 5000));
    if (stun_test::ExecutableExists("/usr/bin/stun"))
    {
        // Port 40100 is used by no case above, so no mapping left by them can colour the verdict.
        std::string verdict = stun_test::RunAndCapture({"/usr/bin/stun", kServerAddress, "-p", "40100"});
        EXPECT_NE(verdict.find("Independent Mapping, Port Dependent Filter"), std::string::npos) << verdict;
    }
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/vorlan-nat-node-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string profile = std::string(dir) + "/profile.ini";
    {
        // The block closes the stream, so the profile is completely written before the node reads
        // it.
        std::ofstream file(profile);
        file << "[ice/network]\nstun_server_count=1\nstun_server0=" << kServerAddress << "\n";
    }
    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--profile", profile};
    ASSERT_TRUE(node.Start(options)) << node.LastError();
    auto found = node.WaitFor([](const JsonValue& l) { return l.Get("publicFound").AsBool(); }, 5000);
    ASSERT_TRUE(found);
    // The router's outer address with the node's own port, since plain masquerading keeps a source
    // port that is free.
    EXPECT_EQ(found->Get("publicAddress").AsString(), "198.51.100.254:" + std::to_string(node.Port()));
    node.Send("nat-test");
    auto result = node.WaitForEvent("StunTestResultEvent", 15000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("natType").AsInt(), StunNatType::PortRestricted);
    EXPECT_EQ(node.Quit(), 0);
    // The file goes before its directory, as rmdir removes only an empty one.
    unlink(profile.c_str());
    rmdir(dir);
}

int main(int argc, char** argv)
{
    namespaces = BuildNamespaces(namespacesWhy);
    // The test itself runs as the client behind the NAT; threads made later inherit it.
    if (namespaces && !test_netns::EnterNamespace(kClient))
    {
        // Clearing the flag makes the fixture skip the tests, which would otherwise run in the
        // host's own network.
        namespaces = false;
        namespacesWhy = "cannot enter the client namespace";
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the server and the namespaces are removed before the process
    // exits.
    int result = RUN_ALL_TESTS();
    RemoveNamespaces();
    return result;
}
