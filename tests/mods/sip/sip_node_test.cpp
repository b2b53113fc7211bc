// Guards SIP between real vorlan-node processes registered at kamailio: the account comes
// from each node's profile, a call with sip-call reaches the other node, the INVITE and the
// 200 OK carry the two candidate lists to the ICE modules, and the caller learns the address
// that ICE found; an unknown callee and a wrong password end with the registrar's failure;
// quitting unregisters; a registrar that never answers gets the REGISTER resent on the
// node's own tick and the attempt ends without answer.
//
// The nodes publish their host candidates, which loopback never gives, so each test runs
// in a network namespace of its own (lo with 127.0.0.1 and 10.77.0.1; nothing leaves it).
// Where the system allows no namespace those tests are skipped (the silent registrar needs none).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sip_peers.h"
#include "support/child_wait.h"
#include "support/node_process.h"
#include "support/require.h"
#include "support/udp_peer.h"

namespace
{

constexpr int kEventMs = 10000;
constexpr int kSkipExit = 77;
constexpr const char* kNamespaceMark = "VORLAN_SIP_TEST_NAMESPACE";
constexpr const char* kOwnAddress = "10.77.0.1";

std::string FindProgram(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Runs this test binary again, for this one test, inside a new user and network namespace
// whose loopback carries the own address. The exit code of that run, or kSkipExit when no
// namespace can be made here.
int RunInOwnNetwork()
{
    const std::string unshare = FindProgram({"/usr/bin/unshare", "/bin/unshare"});
    const std::string ip = FindProgram({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    if (unshare.empty() || ip.empty())
        return kSkipExit;
    const std::string probe = unshare + " -rn " + ip + " link set lo up >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        return kSkipExit;

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string script =
        ip + " link set lo up && " + ip + " addr add " + kOwnAddress + "/24 dev lo && exec \"$0\" \"$@\"";
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return kSkipExit;
    const pid_t child = ::fork();
    if (child < 0)
        return kSkipExit;
    if (child == 0)
    {
        ::setenv(kNamespaceMark, "1", 1);
        ::execl(unshare.c_str(), unshare.c_str(), "-rn", "/bin/sh", "-c", script.c_str(), self,
                filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The inner run has deadlines of its own; this one only guards against a hang.
    int status = 0;
    if (!WaitForChild(child, 150000, &status))
    {
        ::kill(child, SIGKILL);
        WaitForChild(child, 10000);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the test body in the namespace, or runs it when already there.
#define RUN_IN_OWN_NETWORK()                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (std::getenv(kNamespaceMark) == nullptr)                                                          \
        {                                                                                                    \
            const int code = RunInOwnNetwork();                                                              \
            if (code == kSkipExit)                                                                           \
                SKIP_WITHOUT("no network namespace available");                                              \
            EXPECT_EQ(code, 0) << "the run in the network namespace failed";                                 \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

class SipNodeTest : public ::testing::Test
{
protected:
    void StartRegistrar()
    {
        ASSERT_TRUE(kamailio.Start({{"alice", "alicepw"}, {"bob", "bobpw"}})) << kamailio.Log();
    }

    // A node whose profile holds this SIP account (times, refresh and the user's auth id
    // left unset, as a new profile has them).
    void StartNode(NodeProcess& node, const std::string& name, const std::string& address,
                   const std::string& password)
    {
        const std::string profile = dir.File(name + ".ini");
        ASSERT_TRUE(
            WriteTextFile(profile, "[gui/sip]\nactivated=1\naddress=" + address + "\npwd=" + password +
                                       "\nregistrar=127.0.0.1\nport=" + std::to_string(kamailio.Port()) +
                                       "\n[ice/network]\nstun_server_count=0\n"));
        NodeProcess::Options options;
        options.args = {"--profile", profile};
        ASSERT_TRUE(node.Start(options)) << node.LastError();
    }

    void ExpectRegistered(NodeProcess& node)
    {
        auto response = node.WaitForEvent("SipRegisterResponseEvent", kEventMs);
        ASSERT_TRUE(response) << node.LogText() << kamailio.Log();
        EXPECT_EQ(response->Get("result").AsInt(), 200) << kamailio.Log();
        EXPECT_EQ(response->Get("text").AsString(), "OK");
    }

    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "---- kamailio log ----\n%s\n", kamailio.Log().c_str());
    }

    TempDir dir;
    Kamailio kamailio{dir};
};

TEST_F(SipNodeTest, ACallReachesTheOtherNodeAndEndsWithTheAddressIceFound)
{
    RUN_IN_OWN_NETWORK();
    StartRegistrar();
    NodeProcess alice, bob;
    StartNode(alice, "alice", "alice@127.0.0.1", "alicepw"); // "sip:" is put in front
    StartNode(bob, "bob", "sip:bob@127.0.0.1", "bobpw");
    ExpectRegistered(alice);
    ExpectRegistered(bob);
    // The profile's unset registration time is the default.
    EXPECT_EQ(kamailio.CountLogLines({"REGISTER user=bob cseq=2 expires=540 auth=bob"}), 1) << kamailio.Log();

    bob.Send("ice-candidates");
    auto bobCandidates = bob.WaitForEvent("IceCandidates", kEventMs);
    ASSERT_TRUE(bobCandidates);
    alice.Send("ice-candidates");
    auto aliceCandidates = alice.WaitForEvent("IceCandidates", kEventMs);
    ASSERT_TRUE(aliceCandidates);

    alice.Send("sip-call bob@127.0.0.1 5");
    // The callee hands the caller's candidates (from the INVITE) to its ICE module ...
    auto returned = bob.WaitForEvent("SipReturnedCandidatesEvent", kEventMs);
    ASSERT_TRUE(returned) << bob.LogText();
    EXPECT_EQ(returned->Get("listId").AsInt(), aliceCandidates->Get("listId").AsInt());
    // ... and the caller the callee's (from the 200 OK).
    auto request = alice.WaitForEvent("SipRequestIceIpEvent", kEventMs);
    ASSERT_TRUE(request) << alice.LogText();
    EXPECT_EQ(request->Get("requestId").AsInt(), 5);
    EXPECT_EQ(request->Get("listId").AsInt(), bobCandidates->Get("listId").AsInt());
    ASSERT_EQ(request->Get("candidates").Items().size(), bobCandidates->Get("candidates").Items().size());

    auto result = alice.WaitForEvent("SipReturnedIpEvent", kEventMs);
    ASSERT_TRUE(result) << alice.LogText();
    EXPECT_EQ(result->Get("contactId").AsInt(), 5);
    EXPECT_EQ(result->Get("result").AsInt(), 200);
    EXPECT_EQ(result->Get("address").AsString(), std::string(kOwnAddress) + ":" + std::to_string(bob.Port()));

    EXPECT_EQ(alice.Quit(), 0);
    EXPECT_EQ(bob.Quit(), 0);
}

TEST_F(SipNodeTest, AnUnknownCalleeAndAWrongPasswordEndWithTheRegistrarsFailure)
{
    RUN_IN_OWN_NETWORK();
    StartRegistrar();
    NodeProcess alice, bob;
    StartNode(alice, "alice", "sip:alice@127.0.0.1", "alicepw");
    StartNode(bob, "bob", "sip:bob@127.0.0.1", "not bobs password");
    ExpectRegistered(alice);
    auto refused = bob.WaitForEvent("SipRegisterResponseEvent", kEventMs);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Get("result").AsInt(), 401);

    alice.Send("sip-call sip:nobody@127.0.0.1");
    auto result = alice.WaitForEvent("SipReturnedIpEvent", kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("contactId").AsInt(), -1);
    EXPECT_EQ(result->Get("result").AsInt(), 404);
    EXPECT_EQ(result->Get("text").AsString(), "Not Found");

    // bob never registered: calling it fails the same way; bob itself may not call.
    alice.Send("sip-call sip:bob@127.0.0.1 2");
    result = alice.WaitForEvent("SipReturnedIpEvent", kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 404);
    bob.Send("sip-call sip:alice@127.0.0.1 3");
    result = bob.WaitForEvent("SipReturnedIpEvent", kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 6);

    bob.Send("sip-call");
    auto error = bob.WaitForError(kEventMs);
    ASSERT_TRUE(error);
    EXPECT_NE(error->Get("error").AsString().find("usage: sip-call"), std::string::npos);
}

TEST_F(SipNodeTest, QuittingANodeRemovesItsRegistration)
{
    RUN_IN_OWN_NETWORK();
    StartRegistrar();
    NodeProcess alice, bob;
    StartNode(alice, "alice", "sip:alice@127.0.0.1", "alicepw");
    StartNode(bob, "bob", "sip:bob@127.0.0.1", "bobpw");
    ExpectRegistered(alice);
    ExpectRegistered(bob);
    EXPECT_EQ(bob.Quit(), 0);
    ASSERT_TRUE(kamailio.WaitForLogLine({"REGISTER user=bob", "expires=0"}, kEventMs)) << kamailio.Log();
    alice.Send("sip-call sip:bob@127.0.0.1 4");
    auto result = alice.WaitForEvent("SipReturnedIpEvent", kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 404);
    EXPECT_FALSE(bob.LogText().find("bobpw") != std::string::npos);
    EXPECT_EQ(alice.Quit(), 0);
}

} // namespace

namespace
{

// The node's own tick drives the SIP duties: against a registrar that never answers, the
// REGISTER goes out once, is resent four times about 3 s apart, and about 3 s after the last
// resend the attempt ends with "no answer" (result 1).
TEST(SipNodeSilentRegistrar, RegisterIsResentFourTimesThenEndsWithoutAnswer)
{
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    UdpPeer registrar;
    ASSERT_NE(registrar.Port(), 0);
    const std::string profile = dir.File("alice.ini");
    ASSERT_TRUE(WriteTextFile(profile, "[gui/sip]\nactivated=1\naddress=sip:alice@127.0.0.1\npwd=alicepw\n"
                                       "registrar=127.0.0.1\nport=" +
                                           std::to_string(registrar.Port()) +
                                           "\n[ice/network]\nstun_server_count=0\n"));
    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--profile", profile};
    ASSERT_TRUE(node.Start(options)) << node.LastError();

    std::vector<Clock::time_point> registers;
    const auto deadline = Clock::now() + std::chrono::seconds(25);
    while (registers.size() < 5 && Clock::now() < deadline)
    {
        std::vector<uint8_t> datagram;
        if (!registrar.Receive(datagram, 1000))
            continue;
        const std::string text(datagram.begin(), datagram.end());
        if (text.rfind("REGISTER ", 0) == 0)
            registers.push_back(Clock::now());
    }
    ASSERT_EQ(registers.size(), 5u) << node.LogText();
    for (size_t i = 1; i < registers.size(); ++i)
    {
        const auto gapMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(registers[i] - registers[i - 1]).count();
        EXPECT_GE(gapMs, 2800) << "resend " << i;
        EXPECT_LE(gapMs, 5000) << "resend " << i;
    }
    auto response = node.WaitForEvent("SipRegisterResponseEvent", 8000);
    ASSERT_TRUE(response) << node.LogText();
    EXPECT_EQ(response->Get("result").AsInt(), 1);
    const auto reportedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - registers.front()).count();
    EXPECT_GE(reportedMs, 14000);
    // Nothing more is sent for this attempt.
    std::vector<uint8_t> late;
    while (registrar.Receive(late, 500))
        EXPECT_NE(std::string(late.begin(), late.end()).rfind("REGISTER ", 0), 0u);
    EXPECT_EQ(node.Quit(), 0);
}

} // namespace
