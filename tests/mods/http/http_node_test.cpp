// Guards vorlan-node's http-get and http-post against nginx and tinyproxy: each prints its
// HttpConnectionResponseEvent with result, status, character set, length and sha256 of
// the body; TLS material comes from the node's options and the proxy from the profile; only
// http and https addresses are reached, and an endless answer ends at --http-max-bytes with
// the node's memory bounded.
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "base/crypto/sha256_hex.h"
#include "http_test_peers.h"
#include "support/node_process.h"

namespace
{

using namespace http_test;

// Time allowed for one answer. The endless download uses a longer wait of its own.
constexpr int kAnswerTimeoutMs = 15000;

// Searches the raw output lines, so it can show that an event was not printed without waiting for
// one.
bool AnyLineHas(NodeProcess& node, const std::string& text)
{
    for (const std::string& line : node.OutputLines())
    {
        if (line.find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Destruction runs in reverse: the proxy and nginx go before the certificates and the folder they
// were started with.
struct Peers
{
    TempDir dir;
    TestCertificates certs;
    NginxPeer nginx;
    TinyproxyPeer proxy;
};

class HttpNodeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peers_ = new Peers();
        // Each step runs only if the one before it succeeded. One failure leaves the flag false,
        // and SetUp then fails each test with a message.
        started_ = peers_->certs.Make(peers_->dir) && peers_->nginx.Start(peers_->dir, peers_->certs) &&
                   peers_->proxy.Start(peers_->dir);
    }
    static void TearDownTestSuite()
    {
        delete peers_;
        peers_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started_) << "could not start nginx or tinyproxy"; }

    std::vector<std::string> TlsOptions(bool client)
    {
        // The CA is given in both cases, so that the test server is accepted. Client material is
        // added on request.
        std::vector<std::string> options = {"--ca-file", peers_->certs.caCert};
        if (client)
        {
            // The key-pass-file option must stay last and in one piece with its value, because a
            // test swaps it by overwriting the last element.
            options.insert(options.end(),
                           {"--client-cert", peers_->certs.clientCert, "--client-key",
                            peers_->certs.clientKey, "--key-pass-file=" + peers_->certs.passPhraseFile});
        }
        return options;
    }
    // A node with its data home in this test's folder.
    bool StartNode(NodeProcess& node, const std::vector<std::string>& options)
    {
        NodeProcess::Options start;
        start.args = options;
        // The folder belongs to the fixture object, so it is new for each test but shared by the
        // nodes that one test starts.
        start.dataHome = home_.Path();
        bool started = node.Start(start);
        // A non-fatal check, since the fatal kind cannot be used in a function that returns a
        // value. Callers assert on the returned flag.
        EXPECT_TRUE(started) << node.LastError();
        return started;
    }
    // Takes the next answer, or gives an empty optional when none comes in time, so callers check
    // it before reading fields.
    static std::optional<JsonValue> WaitForAnswer(NodeProcess& node)
    {
        return node.WaitForEvent("HttpConnectionResponseEvent", kAnswerTimeoutMs);
    }
    static void ExpectAnswer(const std::optional<JsonValue>& answer, int result, int status, int charset,
                             const std::string& body)
    {
        // Ends only this helper when the answer is missing; the calling test goes on with its next
        // step.
        ASSERT_TRUE(answer);
        const JsonValue& line = *answer;
        EXPECT_EQ(line.Get("id").AsInt(), 151) << line.source;
        EXPECT_EQ(line.Get("result").AsInt(), result) << line.source;
        EXPECT_EQ(line.Get("status").AsInt(), status) << line.source;
        EXPECT_EQ(line.Get("charset").AsInt(), charset) << line.source;
        EXPECT_EQ(line.Get("length").AsInt(), static_cast<int64_t>(body.size())) << line.source;
        // The event carries no body, so length and hash together stand for it. The source line is
        // added to show what the node printed.
        EXPECT_EQ(line.Get("sha256").AsString(), Sha256Hex(body)) << line.source;
    }

    static Peers* peers_;
    static bool started_;
    TempDir home_;
};

Peers* HttpNodeTest::peers_ = nullptr;
bool HttpNodeTest::started_ = false;

TEST_F(HttpNodeTest, GetAndPostOverHttpAndHttps)
{
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, TlsOptions(false)));
    // Each answer is awaited before the next command is sent. Answers are not matched to addresses
    // here, so two open requests could be mixed up.
    node.Send("http-get " + peers_->nginx.HttpUrl("/hello.txt"));
    ExpectAnswer(WaitForAnswer(node), 0, 200, 6, "hello from nginx\n");
    // The quotes keep "text=a b&c" one argument. Values are escaped and pairs joined with "&", so
    // the space becomes %20 and the inner "&" becomes %26 and does not start a third pair.
    node.Send("http-post " + peers_->nginx.HttpsUrl("/echo") + " name=vorlan \"text=a b&c\"");
    ExpectAnswer(WaitForAnswer(node), 0, 200, 1, "POST name=vorlan&text=a%20b%26c");
    node.Send("http-get " + peers_->nginx.HttpsUrl("/big.bin"));
    ExpectAnswer(WaitForAnswer(node), 0, 200, 6, peers_->nginx.bigBody);
    node.Send("http-get " + peers_->nginx.HttpsUrl("/missing"));
    auto missing = WaitForAnswer(node);
    ASSERT_TRUE(missing);
    // A 404 is still a completed transfer: the result stays 0 and only the status tells. The error
    // page is nginx's own, so its hash is not checked.
    EXPECT_EQ(missing->Get("result").AsInt(), 0) << missing->source;
    EXPECT_EQ(missing->Get("status").AsInt(), 404) << missing->source;
}

TEST_F(HttpNodeTest, ClientCertificateFromTheOptions)
{
    std::string url = "https://127.0.0.1:" + std::to_string(peers_->nginx.clientCertPort) + "/";
    {
        // The block ends the first node before the second one starts with the same data folder.
        NodeProcess node;
        ASSERT_TRUE(StartNode(node, TlsOptions(true)));
        node.Send("http-get " + url);
        // The body names the certificate's subject as nginx saw it, so this shows that the
        // certificate, key and pass phrase were all used.
        ExpectAnswer(WaitForAnswer(node), 0, 200, 6, "client CN=vorlan-test-client");
    }
    NodeProcess without;
    ASSERT_TRUE(StartNode(without, TlsOptions(false)));
    without.Send("http-get " + url);
    auto answer = WaitForAnswer(without);
    ASSERT_TRUE(answer);
    // Without a certificate the connection itself still works, and the refusal comes as an HTTP
    // status. The result is therefore 0 and the status 400.
    EXPECT_EQ(answer->Get("result").AsInt(), 0) << answer->source;
    EXPECT_EQ(answer->Get("status").AsInt(), 400) << answer->source;
}

TEST_F(HttpNodeTest, WrongCaFailsVerification)
{
    NodeProcess node;
    // Trusts a different CA from the one used for the server in the other tests, so the request
    // must fail with no body delivered.
    ASSERT_TRUE(StartNode(node, {"--ca-file", peers_->certs.otherCaCert}));
    node.Send("http-get " + peers_->nginx.HttpsUrl("/hello.txt"));
    auto answer = WaitForAnswer(node);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Get("result").AsInt(), 60) << answer->source;
    EXPECT_EQ(answer->Get("length").AsInt(), 0) << answer->source;
}

TEST_F(HttpNodeTest, RefusesAKeyPassFileOthersCanRead)
{
    std::string open = home_.File("open.pass");
    // The pass phrase is the right one, so only the mode can cause the refusal: 0644 lets group
    // and others read the file.
    ASSERT_TRUE(WriteTextFile(open, peers_->certs.passPhrase + "\n", 0644));
    std::vector<std::string> options = TlsOptions(true);
    options.back() = "--key-pass-file=" + open;
    NodeProcess node;
    // The node still starts with this file; the refusal comes as an error when a request is made.
    ASSERT_TRUE(StartNode(node, options));
    node.Send("http-get " + peers_->nginx.HttpsUrl("/hello.txt"));
    auto refused = node.WaitForError(kAnswerTimeoutMs);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->source.find("--key-pass-file"), std::string::npos) << refused->source;
    // The error has to name the option to be of use, but must not print the pass phrase.
    EXPECT_EQ(refused->source.find(peers_->certs.passPhrase), std::string::npos) << refused->source;
    // An argument without "=" is no name and value pair, so this command must give an error as
    // well.
    node.Send("http-post " + peers_->nginx.HttpUrl("/echo") + " novalue");
    EXPECT_TRUE(node.WaitForError(kAnswerTimeoutMs));
}

TEST_F(HttpNodeTest, QuitEndsInTimeWhileARequestStalls)
{
    TempDir slowDir;
    SlowPeer slow;
    ASSERT_TRUE(slow.Start(slowDir));
    // The exit code says whether every module thread ended within its wait.
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, {}));
    node.Send("http-get " + slow.Url("/stall-headers"));
    // Waits for the answer to a command sent after the request, so that quit does not follow
    // directly on http-get.
    node.Send("status");
    ASSERT_TRUE(node.WaitForEvent("Status", kAnswerTimeoutMs));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(node.Quit(20000), 0) << node.LogText();
    // Stricter than the 20 seconds given to Quit: a late but orderly end fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // The stalled request is dropped without an answer, even while the node shuts down.
    EXPECT_FALSE(AnyLineHas(node, "HttpConnectionResponseEvent"));
}

TEST_F(HttpNodeTest, ProxyComesFromTheProfile)
{
    std::string profile = home_.File("proxy-profile.ini");
    std::string port = std::to_string(peers_->proxy.port);
    // Both schemes get the same proxy address and port, so one tinyproxy sees the plain and the
    // TLS requests.
    ASSERT_TRUE(WriteTextFile(
        profile, "[gui/network]\nuse_proxy=1\nuse_proxy_for_all=0\nhttp_proxy_address=127.0.0.1\n"
                 "http_proxy_port=" +
                     port + "\nhttps_proxy_address=127.0.0.1\nhttps_proxy_port=" + port + "\n"));
    std::vector<std::string> options = TlsOptions(false);
    options.insert(options.end(), {"--profile", profile});
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, options));
    node.Send("http-get " + peers_->nginx.HttpUrl("/hello.txt?via-proxy"));
    ExpectAnswer(WaitForAnswer(node), 0, 200, 6, "hello from nginx\n");
    node.Send("http-post " + peers_->nginx.HttpsUrl("/echo") + " via=proxy");
    ExpectAnswer(WaitForAnswer(node), 0, 200, 1, "POST via=proxy");
    // The answers would look the same without a proxy, so its log has to prove the route. Plain
    // http is expected to go through a tunnel too, not just https.
    EXPECT_TRUE(peers_->proxy.Tunnelled(peers_->nginx.httpPort)) << peers_->proxy.Log();
    EXPECT_TRUE(peers_->proxy.Tunnelled(peers_->nginx.httpsPort)) << peers_->proxy.Log();
}

// The peak resident size of a process in KiB (VmHWM), or -1.
int64_t PeakResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        // Compares the 6 characters of the label. The number parser then skips the blanks and
        // stops at the unit, so "VmHWM:   20480 kB" gives 20480.
        if (line.compare(0, 6, "VmHWM:") == 0)
        {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

TEST_F(HttpNodeTest, OnlyHttpAndHttpsAddressesAreReached)
{
    TempDir slowDir;
    SlowPeer slow;
    ASSERT_TRUE(slow.Start(slowDir));
    // Stands at the target of the ftp and dict addresses. A failed request alone would not show
    // that no connection was tried.
    SilentListener listener;
    ASSERT_TRUE(listener.Start());
    const std::string port = std::to_string(listener.port);
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, TlsOptions(false)));
    // The last address is itself plain http and reaches the slow server, which redirects to ftp.
    // The scheme rule must therefore hold for redirect targets as well as for the address given.
    for (const std::string& url :
         {std::string("file:///etc/hostname"), "ftp://127.0.0.1:" + port + "/",
          "dict://127.0.0.1:" + port + "/d:word", slow.Url("/redirect?to=ftp://127.0.0.1:" + port + "/")})
    {
        node.Send("http-get " + url);
        auto answer = WaitForAnswer(node);
        ASSERT_TRUE(answer) << url;
        EXPECT_EQ(answer->Get("result").AsInt(), 1) << answer->source;
        EXPECT_EQ(answer->Get("length").AsInt(), 0) << answer->source;
    }
    // Checked after all four answers, when a forbidden connection would already have been made.
    EXPECT_FALSE(listener.WasConnected());
    EXPECT_NE(node.LogText().find("Request refused: its scheme \"file\" is not http or https"),
              std::string::npos)
        << node.LogText();
}

TEST_F(HttpNodeTest, EndlessAnswerEndsAtTheLimitWithMemoryBounded)
{
    TempDir slowDir;
    SlowPeer slow;
    ASSERT_TRUE(slow.Start(slowDir));
    // 8 << 20 is 8388608 bytes, or 8 MiB.
    constexpr int64_t kLimit = 8 << 20;
    NodeProcess node;
    ASSERT_TRUE(StartNode(node, {"--http-max-bytes", std::to_string(kLimit)}));
    // Waits until the node answers, so that memory used by its start-up is already in the first
    // reading.
    node.Send("status");
    ASSERT_TRUE(node.WaitForEvent("Status", kAnswerTimeoutMs));
    // The peak never falls, so the later difference includes short spikes during the transfer and
    // not just what is held at its end.
    const int64_t before = PeakResidentKib(node.Pid());
    // A failed reading of -1 would make the difference meaningless, so the test ends here.
    ASSERT_GT(before, 0);
    node.Send("http-get " + slow.Url("/endless"));
    auto answer = node.WaitForEvent("HttpConnectionResponseEvent", 60000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Get("result").AsInt(), 63) << answer->source;
    // The limit cuts the transfer off, so the part reported may be shorter than the limit but
    // never longer.
    EXPECT_LE(answer->Get("length").AsInt(), kLimit) << answer->source;
    // The body held, its doubling string and the sanitizer's bookkeeping stay well below this.
    EXPECT_LT(PeakResidentKib(node.Pid()) - before, 128 * 1024);
    // Announces 10737418240 bytes (10 GiB) against the 8 MiB limit. The announced size alone must
    // end the request, so the length is 0, unlike the endless answer, which gives no such early
    // sign.
    node.Send("http-get " + slow.Url("/announce?n=10737418240"));
    answer = WaitForAnswer(node);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Get("result").AsInt(), 63) << answer->source;
    EXPECT_EQ(answer->Get("length").AsInt(), 0) << answer->source;
}

} // namespace
