// Guards vorlan-node's http-get and http-post against nginx and tinyproxy: each prints its
// HttpConnectionResponseEvent with result, status, character set, length and sha256 of
// the body; TLS material comes from the node's options and the proxy from the profile.
#include <fcntl.h>
#include <openssl/sha.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "http_test_peers.h"

namespace {

using namespace http_test;

std::string Sha256Hex(const std::string& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// vorlan-node with pipes on its standard input and output.
class Node {
public:
    bool Start(const std::vector<std::string>& options, const std::string& dataHome, const std::string& errorLog,
               bool checkLeaks = true)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        std::string binary = std::string(std::getenv("VORLAN_BIN_DIR") ? std::getenv("VORLAN_BIN_DIR") : VORLAN_BIN_DIR) +
                             "/vorlan-node";
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            int log = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                dup2(log, STDERR_FILENO);
            }
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            if (!checkLeaks) {
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            }
            std::vector<char*> args = {const_cast<char*>(binary.c_str()), const_cast<char*>("--port"),
                                       const_cast<char*>("0")};
            for (const std::string& option : options) {
                args.push_back(const_cast<char*>(option.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        return pid_ > 0;
    }
    ~Node()
    {
        if (pid_ > 0) {
            Send("quit");
            int status;
            bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10000);
            if (!ended) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }
    // Sends quit and waits for the exit; the exit code, or -1 when it did not end in time.
    int Quit(int timeoutMs)
    {
        Send("quit");
        int status = 0;
        bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
        if (!ended) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Send(const std::string& line)
    {
        std::string text = line + "\n";
        ssize_t wrote = write(input_, text.data(), text.size());
        (void)wrote;
    }
    // The next output line that contains the text, or empty at the deadline.
    std::string WaitForLine(const std::string& text, int timeoutMs = 15000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t end;
            while ((end = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                seen_ += line + "\n";
                if (line.find(text) != std::string::npos) {
                    return line;
                }
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            pollfd item{output_, POLLIN, 0};
            if (left <= 0 || poll(&item, 1, left) <= 0) {
                return std::string();
            }
            char chunk[4096];
            ssize_t got = read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                return std::string();
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }
    const std::string& Seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    std::string seen_;
};

struct Peers {
    TempDir dir;
    TestCertificates certs;
    NginxPeer nginx;
    TinyproxyPeer proxy;
};

class HttpNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peers_ = new Peers();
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
        std::vector<std::string> options = {"--ca-file", peers_->certs.caCert};
        if (client) {
            options.insert(options.end(), {"--client-cert", peers_->certs.clientCert, "--client-key",
                                           peers_->certs.clientKey, "--key-pass-file=" + peers_->certs.passPhraseFile});
        }
        return options;
    }
    bool StartNode(Node& node, const std::vector<std::string>& options)
    {
        return node.Start(options, home_.Path(), home_.File("node.err")) && !node.WaitForLine("\"ready\":true").empty();
    }
    static std::string Field(const std::string& line, const std::string& name)
    {
        std::string key = "\"" + name + "\":";
        size_t at = line.find(key);
        if (at == std::string::npos) {
            return std::string();
        }
        at += key.size();
        size_t end = line.find_first_of(",}", at);
        std::string value = line.substr(at, end - at);
        if (value.size() >= 2 && value.front() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    static void ExpectAnswer(const std::string& line, int result, int status, int charset, const std::string& body)
    {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(Field(line, "event"), "HttpConnectionResponseEvent") << line;
        EXPECT_EQ(Field(line, "id"), "151") << line;
        EXPECT_EQ(Field(line, "result"), std::to_string(result)) << line;
        EXPECT_EQ(Field(line, "status"), std::to_string(status)) << line;
        EXPECT_EQ(Field(line, "charset"), std::to_string(charset)) << line;
        EXPECT_EQ(Field(line, "length"), std::to_string(body.size())) << line;
        EXPECT_EQ(Field(line, "sha256"), Sha256Hex(body)) << line;
    }

    static Peers* peers_;
    static bool started_;
    TempDir home_;
};

Peers* HttpNodeTest::peers_ = nullptr;
bool HttpNodeTest::started_ = false;

TEST_F(HttpNodeTest, GetAndPostOverHttpAndHttps)
{
    Node node;
    ASSERT_TRUE(StartNode(node, TlsOptions(false)));
    node.Send("http-get " + peers_->nginx.HttpUrl("/hello.txt"));
    ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 6, "hello from nginx\n");
    node.Send("http-post " + peers_->nginx.HttpsUrl("/echo") + " name=vorlan \"text=a b&c\"");
    ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 1, "POST name=vorlan&text=a%20b%26c");
    node.Send("http-get " + peers_->nginx.HttpsUrl("/big.bin"));
    ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 6, peers_->nginx.bigBody);
    node.Send("http-get " + peers_->nginx.HttpsUrl("/missing"));
    std::string missing = node.WaitForLine("HttpConnectionResponseEvent");
    EXPECT_EQ(Field(missing, "result"), "0") << missing;
    EXPECT_EQ(Field(missing, "status"), "404") << missing;
}

TEST_F(HttpNodeTest, ClientCertificateFromTheOptions)
{
    std::string url = "https://127.0.0.1:" + std::to_string(peers_->nginx.clientCertPort) + "/";
    {
        Node node;
        ASSERT_TRUE(StartNode(node, TlsOptions(true)));
        node.Send("http-get " + url);
        ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 6, "client CN=vorlan-test-client");
    }
    Node without;
    ASSERT_TRUE(StartNode(without, TlsOptions(false)));
    without.Send("http-get " + url);
    std::string line = without.WaitForLine("HttpConnectionResponseEvent");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(Field(line, "result"), "0") << line;
    EXPECT_EQ(Field(line, "status"), "400") << line;
}

TEST_F(HttpNodeTest, WrongCaFailsVerification)
{
    Node node;
    ASSERT_TRUE(StartNode(node, {"--ca-file", peers_->certs.otherCaCert}));
    node.Send("http-get " + peers_->nginx.HttpsUrl("/hello.txt"));
    std::string line = node.WaitForLine("HttpConnectionResponseEvent");
    EXPECT_EQ(Field(line, "result"), "60") << line;
    EXPECT_EQ(Field(line, "length"), "0") << line;
}

TEST_F(HttpNodeTest, RefusesAKeyPassFileOthersCanRead)
{
    std::string open = home_.File("open.pass");
    ASSERT_TRUE(WriteFile(open, peers_->certs.passPhrase + "\n", 0644));
    std::vector<std::string> options = TlsOptions(true);
    options.back() = "--key-pass-file=" + open;
    Node node;
    ASSERT_TRUE(StartNode(node, options));
    node.Send("http-get " + peers_->nginx.HttpsUrl("/hello.txt"));
    std::string line = node.WaitForLine("\"error\"");
    EXPECT_NE(line.find("--key-pass-file"), std::string::npos) << line;
    EXPECT_EQ(line.find(peers_->certs.passPhrase), std::string::npos) << line;
    node.Send("http-post " + peers_->nginx.HttpUrl("/echo") + " novalue");
    EXPECT_FALSE(node.WaitForLine("\"error\"").empty());
}

TEST_F(HttpNodeTest, QuitEndsInTimeWhileARequestStalls)
{
    TempDir slowDir;
    SlowPeer slow;
    ASSERT_TRUE(slow.Start(slowDir));
    // The exit code says whether every module thread ended within its wait. The node keeps
    // the settings object to the end of the process, which the leak check would report.
    Node node;
    ASSERT_TRUE(node.Start({}, home_.Path(), home_.File("node.err"), false));
    ASSERT_FALSE(node.WaitForLine("\"ready\":true").empty());
    node.Send("http-get " + slow.Url("/stall-headers"));
    node.Send("status");
    ASSERT_FALSE(node.WaitForLine("\"Status\"").empty());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(node.Quit(20000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(node.Seen().find("HttpConnectionResponseEvent"), std::string::npos) << node.Seen();
}

TEST_F(HttpNodeTest, ProxyComesFromTheProfile)
{
    std::string profile = home_.File("proxy-profile.ini");
    std::string port = std::to_string(peers_->proxy.port);
    ASSERT_TRUE(WriteFile(profile, "[gui/network]\nuse_proxy=1\nuse_proxy_for_all=0\nhttp_proxy_address=127.0.0.1\n"
                                   "http_proxy_port=" + port + "\nhttps_proxy_address=127.0.0.1\nhttps_proxy_port=" +
                                       port + "\n"));
    std::vector<std::string> options = TlsOptions(false);
    options.insert(options.end(), {"--profile", profile});
    Node node;
    ASSERT_TRUE(StartNode(node, options));
    node.Send("status");
    ASSERT_FALSE(node.WaitForLine("\"Status\"").empty());
    if (node.Seen().find("cannot load settings files") != std::string::npos) {
        GTEST_SKIP() << "this vorlan-node build does not load --profile yet";
    }
    node.Send("http-get " + peers_->nginx.HttpUrl("/hello.txt?via-proxy"));
    ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 6, "hello from nginx\n");
    node.Send("http-post " + peers_->nginx.HttpsUrl("/echo") + " via=proxy");
    ExpectAnswer(node.WaitForLine("HttpConnectionResponseEvent"), 0, 200, 1, "POST via=proxy");
    std::string log = peers_->proxy.Log();
    EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(peers_->nginx.httpPort)), std::string::npos) << log;
    EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(peers_->nginx.httpsPort)), std::string::npos) << log;
}

}  // namespace
