// Guards ICE between real vorlan-node processes in a private network: the public address
// and the NAT type from the profile's STUN server, two nodes that are handed each other's
// candidates and both find a working pair (also with the server-reflexive candidates that a
// local stund gives them), the host step on an interface table without a usable address,
// the retry schedule and end of the checks toward a peer that never answers, a quit in time
// with hundreds of checks due, and the end of a search whose server names do not resolve.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <fstream>
#include <sstream>

#include "mods/ice/ice_candidate_pair.h"
#include "mods/ice/stun_nat_test.h"
#include "private_network.h"
#include "stun_test_support.h"
#include "support/namespace_test.h"
#include "support/node_process.h"
#include "support/require.h"

namespace
{
// A profile file whose STUN server list is servers.
std::string WriteProfile(const std::string& dir, const std::vector<std::string>& servers)
{
    std::string path = dir + "/ice_profile.ini";
    std::ofstream file(path);
    file << "[ice/network]\n";
    file << "stun_server_count=" << servers.size() << "\n";
    for (size_t i = 0; i < servers.size(); ++i)
    {
        file << "stun_server" << i << "=" << servers[i] << "\n";
    }
    return path;
}

class IceNodes : public test_netns::NamespaceTest
{
protected:
    void SetUp() override
    {
        test_netns::NamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        char dir[] = "/tmp/vorlan-ice-node-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        profileDir = dir;
    }
    void TearDown() override
    {
        if (!profileDir.empty())
        {
            unlink((profileDir + "/ice_profile.ini").c_str());
            rmdir(profileDir.c_str());
        }
    }

    bool StartNode(NodeProcess& node, const std::vector<std::string>& servers)
    {
        NodeProcess::Options options;
        options.args = {"--profile", WriteProfile(profileDir, servers)};
        return node.Start(options);
    }

    // The candidates line of a node: list id and the ID,TYPE,PRIORITY,HOST:PORT words.
    static bool Candidates(NodeProcess& node, uint64_t& listId, std::vector<std::string>& words)
    {
        node.Send("ice-candidates");
        auto line = node.WaitForEvent("IceCandidates", 5000);
        if (!line)
        {
            return false;
        }
        listId = static_cast<uint64_t>(line->Get("listId").AsInt());
        for (const JsonValue& c : line->Get("candidates").Items())
        {
            words.push_back(c.Get("id").AsString() + "," + c.Get("type").AsString() + "," +
                            std::to_string(static_cast<uint64_t>(c.Get("priority").AsNumber())) + "," +
                            c.Get("address").AsString() + "," +
                            std::to_string(static_cast<uint64_t>(c.Get("mask").AsNumber())));
        }
        return true;
    }

    // Polls ice-status until some pending member has a succeeded pair; returns its remote.
    static std::string WorkingPair(NodeProcess& node, int timeoutMs)
    {
        std::string remote;
        WaitUntil(
            [&]
            {
                node.Send("ice-status");
                auto status = node.WaitForEvent("IceStatus", 3000);
                if (!status)
                {
                    return false;
                }
                for (const JsonValue& member : status->Get("members").Items())
                {
                    for (const JsonValue& pair : member.Get("pairs").Items())
                    {
                        if (pair.Get("state").AsInt() == IcePairState::Succeeded)
                        {
                            remote = pair.Get("remote").AsString();
                            return true;
                        }
                    }
                }
                return false;
            },
            timeoutMs);
        return remote;
    }

    std::string profileDir;
};
} // namespace

TEST_F(IceNodes, PublicAddressAndNatTypeFromTheProfilesServer)
{
    stun_test::Stund stund;
    if (!stund.Start(3478))
    {
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    }
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, {"127.0.0.1"})) << node.LastError();
    auto found = node.WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "IcePublicIpEvent" && line.Get("publicFound").AsBool(); },
        5000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Get("publicAddress").AsString(), "127.0.0.1:" + std::to_string(node.Port()));
    EXPECT_TRUE(found->Get("searchEnded").AsBool());
    node.Send("nat-test");
    auto result = node.WaitForEvent("StunTestResultEvent", 10000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("natType").AsInt(), 2); // open, as Debian's stun client says
    EXPECT_TRUE(result->Get("portPreserved").AsBool());
    std::string verdict = stun_test::RunAndCapture({"/usr/bin/stun", "127.0.0.1"});
    if (!verdict.empty())
    {
        EXPECT_NE(verdict.find("Primary: Open"), std::string::npos) << verdict;
    }
    EXPECT_EQ(node.Quit(), 0);
}

TEST_F(IceNodes, TwoNodesHandedEachOthersCandidatesBothFindAWorkingPair)
{
    NodeProcess a, b;
    ASSERT_TRUE(StartNode(a, {})) << a.LastError();
    ASSERT_TRUE(StartNode(b, {})) << b.LastError();
    ASSERT_TRUE(a.WaitForEvent("IcePublicIpEvent", 5000));
    ASSERT_TRUE(b.WaitForEvent("IcePublicIpEvent", 5000));
    uint64_t listA = 0, listB = 0;
    std::vector<std::string> candidatesA, candidatesB;
    ASSERT_TRUE(Candidates(a, listA, candidatesA));
    ASSERT_TRUE(Candidates(b, listB, candidatesB));
    ASSERT_FALSE(candidatesB.empty());
    EXPECT_NE(candidatesB[0].find(stun_test::kPrivateInterfaceAddress), std::string::npos);
    EXPECT_NE(listA, listB);

    // A learns of B as an invitation would tell it; B learns of A from A's answer.
    std::string command = "ice-indication 77 " + b.Address() + " 2 " + std::to_string(listB);
    for (const std::string& word : candidatesB)
    {
        command += " " + word;
    }
    a.Send(command);
    std::string atA = WorkingPair(a, 8000);
    std::string atB = WorkingPair(b, 8000);
    EXPECT_NE(atA, "") << "A found no working pair";
    EXPECT_NE(atB, "") << "B found no working pair";
    EXPECT_NE(atA.find(":" + std::to_string(b.Port())), std::string::npos) << atA;
    EXPECT_NE(atB.find(":" + std::to_string(a.Port())), std::string::npos) << atB;
    // Each node told of its succeeded pair as it happened.
    auto succeededA = a.WaitForEvent("IcePairSucceeded", 3000);
    auto succeededB = b.WaitForEvent("IcePairSucceeded", 3000);
    ASSERT_TRUE(succeededA);
    ASSERT_TRUE(succeededB);
    EXPECT_EQ(static_cast<uint64_t>(succeededA->Get("listId").AsNumber()), listB);
    EXPECT_EQ(succeededA->Get("joinId").AsInt(), 77);
    EXPECT_EQ(static_cast<uint64_t>(succeededB->Get("listId").AsNumber()), listA);

    // A holds B's candidates with the masks B announced, not all ones.
    a.Send("ice-status");
    auto statusA = a.WaitForEvent("IceStatus", 3000);
    ASSERT_TRUE(statusA);
    ASSERT_EQ(statusA->Get("members").Items().size(), 1u);
    for (const JsonValue& c : statusA->Get("members").Items()[0].Get("candidates").Items())
    {
        if (c.Get("type").AsString() != "host")
            continue;
        const std::string text = "," + c.Get("address").AsString() + "," +
                                 std::to_string(static_cast<uint64_t>(c.Get("mask").AsNumber()));
        EXPECT_TRUE(std::any_of(candidatesB.begin(), candidatesB.end(),
                                [&](const std::string& word)
                                { return word.find(text) != std::string::npos; }))
            << text;
        EXPECT_NE(static_cast<uint64_t>(c.Get("mask").AsNumber()), 0xFFFFFFFFu);
    }

    b.Send("ice-status");
    auto status = b.WaitForEvent("IceStatus", 3000);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->Get("members").Items().size(), 1u);
    const JsonValue& member = status->Get("members").Items()[0];
    EXPECT_EQ(static_cast<uint64_t>(member.Get("listId").AsNumber()), listA);
    EXPECT_EQ(member.Get("joinId").AsInt(), 77);
    EXPECT_EQ(status->Get("mode").AsInt(), 2);
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

TEST_F(IceNodes, TwoNodesLearnTheirPublicAddressFromStundThenFindAWorkingPair)
{
    // The whole path: each node asks the profile's server for its public address, which
    // becomes a server-reflexive candidate beside the host one; the lists are exchanged
    // and the checks of both sides succeed.
    stun_test::Stund stund;
    if (!stund.Start(3478))
    {
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    }
    NodeProcess a, b;
    ASSERT_TRUE(StartNode(a, {"127.0.0.1"})) << a.LastError();
    ASSERT_TRUE(StartNode(b, {"127.0.0.1"})) << b.LastError();
    auto publicFound = [](const JsonValue& line)
    { return line.Get("event").AsString() == "IcePublicIpEvent" && line.Get("publicFound").AsBool(); };
    auto publicA = a.WaitFor(publicFound, 5000);
    auto publicB = b.WaitFor(publicFound, 5000);
    ASSERT_TRUE(publicA) << a.LogText();
    ASSERT_TRUE(publicB) << b.LogText();
    EXPECT_EQ(publicA->Get("publicAddress").AsString(), a.Address());
    EXPECT_EQ(publicB->Get("publicAddress").AsString(), b.Address());

    uint64_t listA = 0, listB = 0;
    std::vector<std::string> candidatesA, candidatesB;
    ASSERT_TRUE(Candidates(a, listA, candidatesA));
    ASSERT_TRUE(Candidates(b, listB, candidatesB));
    auto hasServerReflexive = [](const std::vector<std::string>& words, const std::string& address)
    {
        for (const std::string& word : words)
        {
            if (word.find(",srflx,") != std::string::npos &&
                word.find("," + address + ",") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasServerReflexive(candidatesA, a.Address())) << ::testing::PrintToString(candidatesA);
    ASSERT_TRUE(hasServerReflexive(candidatesB, b.Address())) << ::testing::PrintToString(candidatesB);

    std::string command = "ice-indication 78 " + b.Address() + " 2 " + std::to_string(listB);
    for (const std::string& word : candidatesB)
    {
        command += " " + word;
    }
    a.Send(command);
    std::string atA = WorkingPair(a, 8000);
    std::string atB = WorkingPair(b, 8000);
    EXPECT_NE(atA.find(":" + std::to_string(b.Port())), std::string::npos) << "A: " << atA;
    EXPECT_NE(atB.find(":" + std::to_string(a.Port())), std::string::npos) << "B: " << atB;
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

TEST_F(IceNodes, InterfaceTableWithoutUsableAddressGivesNoHostCandidate)
{
    // Only loopback left: its address is special, so no candidate, and the host step still
    // announces the (empty) address. No IPv4 address at all: the node says there is none
    // and announces no address.
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> removed; // address, device
        bool noLocalIp;
    };
    const std::string card = std::string(stun_test::kPrivateInterfaceAddress) + "/24";
    const Case cases[] = {
        {"only loopback", {{card, "vt0"}}, false},
        {"no address", {{card, "vt0"}, {"127.0.0.1/8", "lo"}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct Restore
        {
            std::vector<std::pair<std::string, std::string>> removed;
            ~Restore()
            {
                for (const auto& entry : removed)
                {
                    stun_test::RunQuietly({"/usr/sbin/ip", "addr", "add", entry.first, "dev", entry.second});
                }
            }
        } restore;
        for (const auto& entry : c.removed)
        {
            ASSERT_TRUE(
                stun_test::RunQuietly({"/usr/sbin/ip", "addr", "del", entry.first, "dev", entry.second}));
            restore.removed.push_back(entry);
        }
        NodeProcess node;
        ASSERT_TRUE(StartNode(node, {})) << node.LastError();
        uint64_t listId = 0;
        std::vector<std::string> words;
        if (c.noLocalIp)
        {
            EXPECT_TRUE(node.WaitForEvent("IceNoLocalIpEvent", 5000)) << node.LogText();
            EXPECT_TRUE(node.WaitForLog("There are no local IP addresses", 1000)) << node.LogText();
        }
        else
        {
            auto announced = node.WaitForEvent("IcePublicIpEvent", 5000);
            ASSERT_TRUE(announced) << node.LogText();
            EXPECT_EQ(announced->Get("localAddress").AsString(), "0.0.0.0:0");
            EXPECT_EQ(announced->Get("publicAddress").AsString(), "0.0.0.0:0");
            EXPECT_FALSE(announced->Get("publicFound").AsBool());
        }
        ASSERT_TRUE(Candidates(node, listId, words));
        EXPECT_TRUE(words.empty()) << ::testing::PrintToString(words);
        const std::string absent = c.noLocalIp ? "IcePublicIpEvent" : "IceNoLocalIpEvent";
        for (const std::string& line : node.OutputLines())
        {
            EXPECT_EQ(line.find(absent), std::string::npos) << line;
        }
        EXPECT_EQ(node.Quit(), 0);
    }
}

TEST_F(IceNodes, ChecksTowardASilentPeerFollowTheRetrySchedule)
{
    stun_test::RawPeer silent;
    ASSERT_TRUE(silent.Ok());
    NodeProcess a;
    ASSERT_TRUE(StartNode(a, {})) << a.LastError();
    ASSERT_TRUE(a.WaitForEvent("IcePublicIpEvent", 5000));
    std::string peer = silent.Endpoint().ToString();
    a.Send("ice-indication 5 " + peer + " 9 12345 1,host,2130706431," + peer);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> checks;
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(9500))
    {
        StunMessage request;
        StunEndpoint from;
        if (silent.ReceiveStun(request, from, 200) && request.type == kStunBindingRequest)
        {
            checks.push_back(Clock::now());
        }
    }
    ASSERT_EQ(checks.size(), 6u);
    // Waits of 200, 400, 800, 1600 and 3200 ms, each rounded up to the check timer's tick.
    const int expected[] = {200, 400, 800, 1600, 3200};
    for (size_t i = 1; i < checks.size(); ++i)
    {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(checks[i] - checks[i - 1]).count();
        EXPECT_GE(gap, expected[i - 1] - 50) << i;
        EXPECT_LE(gap, expected[i - 1] + 450) << i;
    }
    // About 1600 ms after the sixth request the pair fails and the member is gone.
    auto failed = a.WaitForEvent("IcePendingMemberFailed", 3000);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Get("listId").AsInt(), 12345);
    EXPECT_EQ(failed->Get("joinId").AsInt(), 5);
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            a.Send("ice-status");
            auto status = a.WaitForEvent("IceStatus", 3000);
            return status && status->Get("members").Items().empty();
        },
        3000));
    EXPECT_EQ(a.Quit(), 0);
}

// Sixteen invitations whose inviters name sixteen candidates each that never answer (as a
// stranger's forged requests may) leave hundreds of checks due: the node still quits at once
// with exit 0, every thread ended in its stage.
TEST_F(IceNodes, NodeWithManyChecksDueQuitsInTime)
{
    NodeProcess a;
    ASSERT_TRUE(StartNode(a, {})) << a.LastError();
    ASSERT_TRUE(a.WaitForEvent("IcePublicIpEvent", 5000));
    for (int i = 0; i < 16; ++i)
    {
        std::string command = "ice-indication " + std::to_string(0x900 + i) +
                              " 127.0.0.1:" + std::to_string(21000 + i * 16) + " " + std::to_string(10 + i) +
                              " " + std::to_string(0x4000 + i);
        for (int c = 0; c < 16; ++c)
        {
            command += " " + std::to_string(c) + ",host," + std::to_string(2130706431 - c) +
                       ",127.0.0.1:" + std::to_string(21000 + i * 16 + c);
        }
        a.Send(command);
    }
    // The checks are under way toward every inviter (the status answers between checks).
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            a.Send("ice-status");
            auto status = a.WaitForEvent("IceStatus", 3000);
            return status && status->Get("members").Items().size() >= 8;
        },
        10000));
    const auto quit = std::chrono::steady_clock::now();
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(5));
    EXPECT_EQ(a.CountLog("did not end within"), 0u) << a.LogText();
}

// A profile whose STUN server names do not resolve (an offline machine, a broken resolver):
// the search ends with its final announcement (no public address, not "no server"), and the
// connection-type test that follows fails at once; neither waits for ever.
TEST_F(IceNodes, StunServerNamesThatDoNotResolveEndTheSearchAndTheConnectionTypeTest)
{
    NodeProcess a;
    ASSERT_TRUE(StartNode(a, {"stun1.vorlan.invalid", "stun2.vorlan.invalid"})) << a.LastError();
    auto ended = a.WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "IcePublicIpEvent" && line.Get("searchEnded").AsBool(); },
        15000);
    ASSERT_TRUE(ended) << "the search never ended";
    EXPECT_FALSE(ended->Get("publicFound").AsBool());
    EXPECT_FALSE(ended->Get("noServer").AsBool());
    a.Send("nat-test");
    auto result = a.WaitForEvent("StunTestResultEvent", 10000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("natType").AsInt(), StunNatType::Failure);
    EXPECT_EQ(a.Quit(), 0);
}

int main(int argc, char** argv)
{
    return test_netns::RunTestsInOwnNamespace(argc, argv, stun_test::EnterPrivateNetwork);
}
