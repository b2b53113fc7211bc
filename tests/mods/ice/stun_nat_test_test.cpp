// Guards the NAT-type classification: every branch of the RFC 3489 decision tree against a
// scripted server, the open type against stund and coturn (checked with Debian's stun
// client), the blocked and failure results, and cancellation.
#include "mods/ice/stun_nat_test.h"
#include "stun_test_support.h"
#include "support/require.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <mutex>

using namespace stun_test;

namespace
{
// A STUN server on 127.0.0.1 and 127.0.0.2, each on two ports, whose answers imitate what
// a client behind a given NAT would see.
struct FakeBehaviour
{
    // The cases below fill these fields by position, so their order is part of the contract:
    // {true, false, false, true, true} means translated, one mapping for all servers, answers from
    // the other address dropped, answers from the other port let through, and answering at all.
    bool translated = false;        // report a mapped address other than the client's own
    bool mappingPerAddress = false; // the mapped port depends on the server address asked
    bool passChangeIp = true;       // answers from the other address reach the client
    bool passChangePort = true;     // answers from the other port reach the client
    bool answer = true;             // answer at all
};

// The sockets and ports are set before the thread starts and not changed until it has ended, so
// only stop_ and requests_ are shared while it runs, and both are atomic.
class FakeStunServer
{
public:
    explicit FakeStunServer(FakeBehaviour behaviour) : behaviour_(behaviour) {}
    ~FakeStunServer()
    {
        // Stop, join, then close. Closing first would leave Serve polling descriptors that are
        // gone or already reused. The joinable check covers a Start that failed before it made the
        // thread.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : sockets_)
            if (fd >= 0)
                close(fd);
    }

    bool Start()
    {
        // One pair of ports serves both addresses, because an answer from the other address alone
        // must keep its port number.
        if (!FreePortPair(port_, altPort_))
            return false;
        // sockets_[ip * 2 + port]: ip 0 = 127.0.0.1, 1 = 127.0.0.2; port 0 = primary, 1 = alternate
        for (uint32_t address : {kLoopback1, kLoopback2})
            for (uint16_t port : {port_, altPort_})
            {
                int fd = BindUdp(address, port);
                // Sockets opened before the failure are already in sockets_, and the destructor
                // closes them.
                if (fd < 0)
                    return false;
                sockets_.push_back(fd);
            }
        // Started last, since Serve indexes four sockets without checking how many there are.
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    StunEndpoint Primary() const { return {kLoopback1, port_}; }
    int Requests() const { return requests_; }

private:
    void Serve()
    {
        while (!stop_)
        {
            pollfd pfds[4];
            for (int i = 0; i < 4; ++i)
                pfds[i] = {sockets_[i], POLLIN, 0};
            // The 20 ms limit is what lets the loop notice stop_ when no request arrives, so it
            // also bounds how long the destructor waits.
            if (poll(pfds, 4, 20) <= 0)
                continue;
            for (int i = 0; i < 4; ++i)
                if (pfds[i].revents & POLLIN)
                    Handle(i);
        }
    }

    void Handle(int index)
    {
        uint8_t in[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        ssize_t got =
            recvfrom(sockets_[index], in, sizeof(in), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        StunMessage request;
        // Anything but a well-formed binding request is dropped and not counted.
        if (got <= 0 || !StunParseMessage(in, static_cast<size_t>(got), request) ||
            request.type != kStunBindingRequest)
            return;
        // Counted before the answer is decided, so a server told to stay silent still counts what
        // it was asked.
        ++requests_;
        if (!behaviour_.answer)
            return;
        bool changeIp = request.changeRequestFlags & kStunChangeIpFlag;
        bool changePort = request.changeRequestFlags & kStunChangePortFlag;
        // One filtered flag is enough to lose the answer. With passChangeIp false and
        // passChangePort true, a request for both changes gets nothing while a request for the
        // port alone is answered, which is the restricted cone.
        if ((changeIp && !behaviour_.passChangeIp) || (changePort && !behaviour_.passChangePort))
            return; // the imagined NAT filters this answer
        // Undoes the index formula of Start: socket 3 gives ip 1 and port 1, the alternate port on
        // 127.0.0.2.
        int ip = index / 2, port = index % 2;
        StunEndpoint client = ToStunEndpoint(from);
        StunEndpoint mapped = client;
        if (behaviour_.translated)
        {
            mapped.address = 0x7F00004D; // 127.0.0.77: a "public" address that is not the client's
            if (behaviour_.mappingPerAddress && ip == 1)
                mapped.port = static_cast<uint16_t>(mapped.port + 1);
        }
        // Each flag flips one half of the index. A request to socket 0 with both flags is answered
        // from socket 3, one with only the port flag from socket 1.
        int replyIp = changeIp ? 1 - ip : ip;
        int replyPort = changePort ? 1 - port : port;
        StunServerDescription description;
        // Described from the socket that was asked: the alternate differs from it in both address
        // and port.
        description.primary = {ip ? kLoopback2 : kLoopback1, port ? altPort_ : port_};
        description.alternate = {ip ? kLoopback1 : kLoopback2, port ? port_ : altPort_};
        StunMessage answer;
        StunBuildBindingAnswer(request, mapped, description, answer);
        uint8_t out[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(answer, out, sizeof(out));
        // Sent to the real sender, not to the mapped address, which is only reported. The socket
        // chosen here decides the source the client sees.
        sendto(sockets_[replyIp * 2 + replyPort], out, length, 0, reinterpret_cast<sockaddr*>(&from),
               sizeof(from));
    }

    FakeBehaviour behaviour_;
    std::vector<int> sockets_;
    uint16_t port_ = 0, altPort_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
};

// Short waits for servers on loopback. SilentServerIsBlockedAfterTheRetransmissions relies on
// there being three of them with a sum of 300 ms, so change both together.
StunNatTest QuickTest()
{
    StunNatTest test;
    test.retransmitWaitsMs = {50, 100, 150};
    test.hairpinWaitMs = 100;
    return test;
}
} // namespace

// Number of descriptors open in this process.
static int OpenFdCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        // The count includes the "." and ".." entries and the descriptor of the directory itself.
        // That does no harm, as two counts are only ever compared with each other.
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// Every branch ends with the right type and leaves no socket open behind it.
TEST(StunNatTest, ClassifiesEveryBranchOfTheDecisionTree)
{
    struct Case
    {
        const char* what;
        FakeBehaviour behaviour;
        int32_t expected;
    } cases[] = {
        {"no translation, all answers pass", {false, false, true, true, true}, StunNatType::Open},
        {"no translation, foreign answers filtered",
         {false, false, false, false, true},
         StunNatType::Firewall},
        {"translation, all answers pass", {true, false, true, true, true}, StunNatType::FullCone},
        {"translation, only the other port passes",
         {true, false, false, true, true},
         StunNatType::Restricted},
        {"translation, nothing foreign passes",
         {true, false, false, false, true},
         StunNatType::PortRestricted},
        {"translation per destination", {true, true, false, false, true}, StunNatType::Symmetric},
        {"no answer at all", {false, false, true, true, false}, StunNatType::Blocked},
    };
    for (const Case& c : cases)
    {
        FakeStunServer server(c.behaviour);
        ASSERT_TRUE(server.Start()) << c.what;
        // Taken after Start, so the server's own four sockets are in both counts and only a socket
        // of the test can make a difference.
        const int openBefore = OpenFdCount();
        StunNatTestResult result = QuickTest().Run(server.Primary());
        EXPECT_EQ(result.natType, c.expected) << c.what;
        EXPECT_EQ(OpenFdCount(), openBefore) << c.what << ": a socket was left open";
        // Without an answer there is no mapped port to compare with the own one.
        if (c.behaviour.answer)
        {
            EXPECT_TRUE(result.portPreserved) << c.what;
        }
    }
}

TEST(StunNatTest, PortPreservationFollowsTheOwnPort)
{
    const uint16_t port = ReserveUdpPort();
    ASSERT_NE(port, 0);
    // The defaults translate nothing and filter nothing, so the mapped endpoint is the client's
    // own and the given port must come back unchanged.
    FakeStunServer server(FakeBehaviour{});
    ASSERT_TRUE(server.Start());
    StunNatTestResult result = QuickTest().Run(server.Primary(), port);
    EXPECT_EQ(result.natType, StunNatType::Open);
    EXPECT_TRUE(result.portPreserved);
    EXPECT_TRUE(result.hairpin); // loopback delivers the datagram to the own mapped endpoint
}

TEST(StunNatTest, NoServerAddressIsAFailureWithoutSending)
{
    StunNatTestResult result = QuickTest().Run(StunEndpoint{0, 0});
    EXPECT_EQ(result.natType, StunNatType::Failure);
    // A zero address is enough for the failure; a usable port beside it does not help.
    result = QuickTest().Run(StunEndpoint{0, 3478});
    EXPECT_EQ(result.natType, StunNatType::Failure);
}

TEST(StunNatTest, OwnPortInUseIsAFailure)
{
    // Holds a port picked by the system on all addresses, so the test cannot bind it. Failure, not
    // Blocked, tells this apart from a server that is silent.
    int fd = BindUdp(0, 0);
    ASSERT_GE(fd, 0);
    const int openBefore = OpenFdCount();
    StunNatTestResult result = QuickTest().Run(StunEndpoint{kLoopback1, 9}, BoundPort(fd));
    EXPECT_EQ(OpenFdCount(), openBefore) << "the socket that could not be bound was left open";
    close(fd);
    EXPECT_EQ(result.natType, StunNatType::Failure);
}

TEST(StunNatTest, SilentServerIsBlockedAfterTheRetransmissions)
{
    int silent = BindUdp(kLoopback1, 0); // bound, never answers
    ASSERT_GE(silent, 0);
    StunNatTest test = QuickTest();
    auto start = std::chrono::steady_clock::now();
    StunNatTestResult result = test.Run({kLoopback1, BoundPort(silent)});
    auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(result.natType, StunNatType::Blocked);
    // The waits add up to 50 + 100 + 150 = 300 ms; 20 ms are allowed for coarse timers.
    EXPECT_GE(tookMs, 300 - 20);
    int requests = 0;
    uint8_t buffer[2048];
    // Nobody read the socket during the run, so the requests are still queued. MSG_DONTWAIT ends
    // the loop once the queue is empty.
    while (recv(silent, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
        ++requests;
    EXPECT_EQ(requests, 3); // one transmission per wait
    close(silent);
}

TEST(StunNatTest, CancelEndsTheTestEarly)
{
    int silent = BindUdp(kLoopback1, 0);
    ASSERT_GE(silent, 0);
    StunNatTest test;
    // A single wait of five seconds: a run that noticed the flag only between waits would miss the
    // 1000 ms limit below by far.
    test.retransmitWaitsMs = {5000};
    std::atomic<bool> cancel{false};
    std::thread canceller(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancel = true;
        });
    auto start = std::chrono::steady_clock::now();
    StunNatTestResult result = test.Run({kLoopback1, BoundPort(silent)}, 0, &cancel);
    auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    canceller.join();
    close(silent);
    // Error sets a cancelled run apart from Blocked, which would be a finding about the network.
    EXPECT_EQ(result.natType, StunNatType::Error);
    EXPECT_LT(tookMs, 1000);
}

TEST(StunNatTest, ForeignAnswersWithOtherIdsAreIgnored)
{
    // A server that answers with a wrong transaction id never counts as an answer.
    int server = BindUdp(kLoopback1, 0);
    ASSERT_GE(server, 0);
    std::atomic<bool> stop{false};
    std::thread liar(
        [&]
        {
            while (!stop)
            {
                pollfd pfd{server, POLLIN, 0};
                if (poll(&pfd, 1, 20) <= 0)
                    continue;
                uint8_t in[2048];
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                ssize_t got =
                    recvfrom(server, in, sizeof(in), 0, reinterpret_cast<sockaddr*>(&from), &length);
                StunMessage request;
                if (got <= 0 || !StunParseMessage(in, static_cast<size_t>(got), request))
                    continue;
                // One flipped bit in the last byte of the id. The answer is otherwise well formed
                // and comes from the address that was asked, so the id is what must get it
                // refused.
                request.transactionId[15] ^= 1;
                StunMessage answer;
                StunBuildBindingAnswer(request, ToStunEndpoint(from), {}, answer);
                uint8_t out[2048];
                size_t n = StunEncodeMessage(answer, out, sizeof(out));
                sendto(server, out, n, 0, reinterpret_cast<sockaddr*>(&from), sizeof(from));
            }
        });
    StunNatTestResult result = QuickTest().Run({kLoopback1, BoundPort(server)});
    // The thread uses both the flag and the socket, so it has to end before the socket is closed.
    stop = true;
    liar.join();
    close(server);
    EXPECT_EQ(result.natType, StunNatType::Blocked);
}

// The same result as Debian's stun client gives against the same server.
static std::string StunClientVerdict(const StunEndpoint& server)
{
    // An empty string means there is no verdict, either because the client is not installed or
    // because its output has no "Primary: " line. Callers then skip the comparison.
    if (!ExecutableExists("/usr/bin/stun"))
        return "";
    std::string output = RunAndCapture({"/usr/bin/stun", server.ToString()});
    size_t at = output.find("Primary: ");
    if (at == std::string::npos)
        return "";
    size_t end = output.find_first_of("\t\n", at);
    // "Primary: " is nine characters long, so "Primary: Open" followed by a tab yields "Open". If
    // neither tab nor newline follows, the count stays huge and substr takes the rest of the
    // output.
    return output.substr(at + 9, end - at - 9);
}

TEST(StunNatTestRealServers, StundReportsOpenLikeTheStunClient)
{
    Stund stund;
    if (!stund.Start())
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    // Runs with the default timings, not those of QuickTest, as the node would against a real
    // server.
    StunNatTestResult result = StunNatTest().Run(stund.Primary());
    EXPECT_EQ(result.natType, StunNatType::Open);
    EXPECT_TRUE(result.portPreserved);
    EXPECT_TRUE(result.hairpin);
    std::string verdict = StunClientVerdict(stund.Primary());
    if (!verdict.empty())
    {
        EXPECT_EQ(verdict, "Open");
    }
}

TEST(StunNatTestRealServers, CoturnReportsOpenLikeTheStunClient)
{
    Coturn coturn;
    if (!coturn.Start())
        SKIP_WITHOUT("coturn is not available");
    StunNatTestResult result = StunNatTest().Run(coturn.Primary());
    EXPECT_EQ(result.natType, StunNatType::Open);
    EXPECT_TRUE(result.portPreserved);
    std::string verdict = StunClientVerdict(coturn.Primary());
    if (!verdict.empty())
    {
        EXPECT_EQ(verdict, "Open");
    }
}
