// Guards single transfers against real servers on 127.0.0.1: status, body and character
// set of GET and POST over HTTP and HTTPS, redirects and their limit, progress, time-outs
// for stalled servers, TLS verification that cannot be switched off, client certificates,
// credentials that never travel over plain HTTP, tunnelling through tinyproxy, only http and
// https reached (redirects included), answers that end at their size limit, and CA bundles.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "config/config.h"
#include "http_test_peers.h"
#include "languages/service/language.h"
#include "mods/http/http.h"
#include "support/client_pieces.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

using namespace http_test;

struct Peers
{
    TempDir dir;
    TestCertificates certs;
    NginxPeer nginx;
    TinyproxyPeer proxy;
    SlowPeer slow;
};

// A verifier that asks to switch verification off; the transfer must ignore that.
class CarelessVerifier : public SSLVerifier
{
public:
    bool VerifyPeer() const override { return false; }
    bool VerifyHost() const override { return false; }
};

class HttpTransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        peers_ = new Peers();
        started_ = peers_->certs.Make(peers_->dir) && peers_->nginx.Start(peers_->dir, peers_->certs) &&
                   peers_->proxy.Start(peers_->dir) && peers_->slow.Start(peers_->dir);
    }
    static void TearDownTestSuite()
    {
        delete peers_;
        peers_ = nullptr;
        curl_global_cleanup();
    }
    void SetUp() override { ASSERT_TRUE(started_) << "could not start nginx, tinyproxy or the slow server"; }

    static RefPtr<HttpConnection> Plain(const std::string& url, bool get = true, const std::string& post = "",
                                        const ProxyUrl& proxy = ProxyUrl(),
                                        const HttpLimits& limits = HttpLimits())
    {
        return RefPtr<HttpConnection>(new HttpConnection(false, HttpUrl(url), proxy, post, nullptr, nullptr,
                                                         get, limits, HttpUserAgent()));
    }
    static RefPtr<HttpConnection> Secure(const HttpUrl& url, SSLVerifier* verifier, bool get = true,
                                         const std::string& post = "", const ProxyUrl& proxy = ProxyUrl(),
                                         const HttpLimits& limits = HttpLimits())
    {
        return RefPtr<HttpConnection>(
            new HttpsConnection(url, proxy, post, nullptr, nullptr, get, limits, HttpUserAgent(), verifier));
    }
    // A verifier with the given CA and, when asked, the client certificate and key.
    static SSLVerifier* Verifier(const std::string& caPath, bool client = false,
                                 SSLVerifier* verifier = nullptr,
                                 const std::string& passPhrase = peers_->certs.passPhrase)
    {
        if (verifier == nullptr)
        {
            verifier = new SSLVerifier();
        }
        std::string ca = ReadTextFile(caPath);
        std::string cert = client ? ReadTextFile(peers_->certs.clientCert) : "";
        std::string key = client ? ReadTextFile(peers_->certs.clientKey) : "";
        verifier->SetCertificates(cert.c_str(), key.c_str(), passPhrase.c_str(), ca.c_str(), 0, 0, 0);
        return verifier;
    }
    static int32_t Run(const RefPtr<HttpConnection>& request)
    {
        HttpsSocket socket;
        int32_t result = request->IsGet() ? socket.Get(request) : socket.Post(request);
        request->SetResult(result);
        return result;
    }
    static std::string HttpsUrl(uint16_t port, const std::string& path)
    {
        return "https://127.0.0.1:" + std::to_string(port) + path;
    }

    static Peers* peers_;
    static bool started_;
};

Peers* HttpTransferTest::peers_ = nullptr;
bool HttpTransferTest::started_ = false;

TEST_F(HttpTransferTest, PlainGetGivesStatusBodyAndDefaultCharset)
{
    RefPtr<HttpConnection> request = Plain(peers_->nginx.HttpUrl("/hello.txt"));
    EXPECT_EQ(Run(request), CURLE_OK);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetResponseBytes(), "hello from nginx\n");
    EXPECT_EQ(request->GetCharset(), HttpCharset::Other);
    EXPECT_EQ(request->GetTransferHandle(), nullptr);

    RefPtr<HttpConnection> missing = Plain(peers_->nginx.HttpUrl("/missing.txt"));
    EXPECT_EQ(Run(missing), CURLE_OK);
    EXPECT_EQ(missing->GetResponseCode(), 404);
}

// Every /cs/ location serves the same word, each in its own encoding and content type.
constexpr char kServedWord[] = "Gr\xC3\xBC\xC3\x9F"
                               "e";

struct ServedCharsetCase
{
    const char* path;
    int32_t charset;
};

class HttpServedCharsetTest : public HttpTransferTest, public ::testing::WithParamInterface<ServedCharsetCase>
{
};

TEST_P(HttpServedCharsetTest, DecodesTheBodyByItsContentType)
{
    RefPtr<HttpConnection> request = Plain(peers_->nginx.HttpUrl(GetParam().path));
    ASSERT_EQ(Run(request), CURLE_OK);
    EXPECT_EQ(request->GetCharset(), GetParam().charset) << GetParam().path;
    EXPECT_EQ(request->GetResponseText(), kServedWord) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(ContentTypes, HttpServedCharsetTest,
                         ::testing::Values(ServedCharsetCase{"/cs/utf8-caps", HttpCharset::Utf8},
                                           ServedCharsetCase{"/cs/latin1-small", HttpCharset::Iso88591},
                                           ServedCharsetCase{"/cs/windows-1252", HttpCharset::Other},
                                           ServedCharsetCase{"/cs/capital-c", HttpCharset::Other},
                                           ServedCharsetCase{"/cs/utf16", HttpCharset::Utf16},
                                           ServedCharsetCase{"/cs/none", HttpCharset::Other}));

TEST_F(HttpTransferTest, PostSendsTheFormBody)
{
    RefPtr<HttpConnection> request = Plain(peers_->nginx.HttpUrl("/echo"), false, "name=vorlan&text=a%20b");
    ASSERT_EQ(Run(request), CURLE_OK);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetResponseBytes(), "POST name=vorlan&text=a%20b");
    EXPECT_EQ(request->GetCharset(), HttpCharset::Utf8);

    RefPtr<HttpConnection> empty = Plain(peers_->nginx.HttpUrl("/echo"), false, "");
    ASSERT_EQ(Run(empty), CURLE_OK);
    EXPECT_EQ(empty->GetResponseBytes(), "POST ");
}

TEST_F(HttpTransferTest, SendsItsAgentAndAcceptHeaders)
{
    RefPtr<HttpConnection> headers = Plain(peers_->nginx.HttpUrl("/headers"));
    ASSERT_EQ(Run(headers), CURLE_OK);
    EXPECT_EQ(headers->GetResponseBytes(), "utf-8, *;q=0|identity, *;q=0");
    RefPtr<HttpConnection> agent = Plain(peers_->nginx.HttpUrl("/agent"));
    ASSERT_EQ(Run(agent), CURLE_OK);
    EXPECT_EQ(agent->GetResponseBytes(), HttpUserAgent());
}

TEST_F(HttpTransferTest, FollowsRedirectsUpToTheLimit)
{
    RefPtr<HttpConnection> redirected = Plain(peers_->nginx.HttpUrl("/redirect"));
    ASSERT_EQ(Run(redirected), CURLE_OK);
    EXPECT_EQ(redirected->GetResponseCode(), 200);
    EXPECT_EQ(redirected->GetResponseBytes(), "hello from nginx\n");

    HttpLimits limits;
    limits.maxRedirects = 3;
    RefPtr<HttpConnection> loop =
        Plain(peers_->nginx.HttpUrl("/redirect-loop"), true, "", ProxyUrl(), limits);
    EXPECT_EQ(Run(loop), CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(Run(Plain(peers_->nginx.HttpUrl("/redirect-loop"))), CURLE_TOO_MANY_REDIRECTS);
}

TEST_F(HttpTransferTest, LargeBodyArrivesWholeWithProgressReports)
{
    RefPtr<HttpConnection> request = Plain(peers_->nginx.HttpUrl("/big.bin"));
    ASSERT_EQ(Run(request), CURLE_OK);
    EXPECT_EQ(request->GetResponseLength(), peers_->nginx.bigBody.size());
    EXPECT_TRUE(request->GetResponseBytes() == peers_->nginx.bigBody);
    EXPECT_EQ(request->GetExpectedSize(), static_cast<int32_t>(peers_->nginx.bigBody.size()));
    EXPECT_GT(request->GetProgressReportCount(), 0u);
    EXPECT_EQ(request->GetReceivedByteCount(), peers_->nginx.bigBody.size());
}

TEST_F(HttpTransferTest, NonAsciiUrlFailsInLibcurl)
{
    RefPtr<HttpConnection> request = Plain(peers_->nginx.HttpUrl("/gr\xC3\xBC\xC3\x9F"
                                                                 "e.txt"));
    EXPECT_FALSE(request->GetUrl().HasText());
    EXPECT_EQ(Run(request), CURLE_URL_MALFORMAT);
    EXPECT_EQ(request->GetResponseCode(), 0);
}

TEST_F(HttpTransferTest, AbortedRequestEndsAtItsFirstProgressReport)
{
    RefPtr<HttpConnection> request = Plain(peers_->slow.Url("/stall-headers"));
    request->SetAbort();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(request), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HttpTransferTest, StalledServerEndsInATimeOut)
{
    HttpLimits limits;
    limits.stallTimeoutS = 1;
    for (const char* path : {"/stall-headers", "/stall-body"})
    {
        RefPtr<HttpConnection> request = Plain(peers_->slow.Url(path), true, "", ProxyUrl(), limits);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(request), CURLE_OPERATION_TIMEDOUT) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << path;
    }
}

TEST_F(HttpTransferTest, HandshakeThatNeverEndsHitsTheConnectTimeOut)
{
    // The slow server accepts the connection but never answers the TLS greeting.
    HttpLimits limits;
    limits.connectTimeoutMs = 700;
    RefPtr<HttpConnection> request = Secure(HttpUrl(HttpsUrl(peers_->slow.port, "/stall-headers")),
                                            Verifier(peers_->certs.caCert), true, "", ProxyUrl(), limits);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(request), CURLE_OPERATION_TIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpTransferTest, HttpsGetAndPostWithTheConfiguredCa)
{
    RefPtr<HttpConnection> get =
        Secure(HttpUrl(peers_->nginx.HttpsUrl("/cs/utf8-caps")), Verifier(peers_->certs.caCert));
    ASSERT_EQ(Run(get), CURLE_OK);
    EXPECT_EQ(get->GetResponseCode(), 200);
    EXPECT_EQ(get->GetCharset(), HttpCharset::Utf8);
    EXPECT_TRUE(get->GetVerifier()->IsInstalled());

    RefPtr<HttpConnection> post = Secure(HttpUrl(peers_->nginx.HttpsUrl("/echo")),
                                         Verifier(peers_->certs.caCert), false, "user=a&pw=b");
    ASSERT_EQ(Run(post), CURLE_OK);
    EXPECT_EQ(post->GetResponseBytes(), "POST user=a&pw=b");
}

struct VerificationCase
{
    const char* name;
    bool wrongCa;
    bool wrongHost;
    bool careless;
    bool noVerifier;
};

class HttpsVerificationTest : public HttpTransferTest, public ::testing::WithParamInterface<VerificationCase>
{
};

TEST_P(HttpsVerificationTest, FailsForAWrongCaOrHostWhateverTheVerifierSays)
{
    const VerificationCase& c = GetParam();
    SSLVerifier* verifier = nullptr;
    if (!c.noVerifier)
    {
        verifier = Verifier(c.wrongCa ? peers_->certs.otherCaCert : peers_->certs.caCert, false,
                            c.careless ? new CarelessVerifier() : nullptr);
    }
    uint16_t port = c.wrongHost ? peers_->nginx.wrongHostPort : peers_->nginx.httpsPort;
    RefPtr<HttpConnection> request = Secure(HttpUrl(HttpsUrl(port, "/hello.txt")), verifier);
    EXPECT_EQ(Run(request), CURLE_PEER_FAILED_VERIFICATION) << c.name;
    EXPECT_EQ(request->GetResponseLength(), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HttpsVerificationTest,
    ::testing::Values(VerificationCase{"wrong CA", true, false, false, false},
                      VerificationCase{"wrong host", false, true, false, false},
                      VerificationCase{"wrong CA, verifier says off", true, false, true, false},
                      VerificationCase{"wrong host, verifier says off", false, true, true, false},
                      VerificationCase{"no verifier", false, false, false, true}));

TEST_F(HttpTransferTest, SecondTlsContextOfARequestGetsNoCertificates)
{
    // The redirect goes to another host name, so a new connection and TLS context are made;
    // the verifier's CA went into the first one only.
    RefPtr<HttpConnection> request =
        Secure(HttpUrl(peers_->nginx.HttpsUrl("/redirect-other-host")), Verifier(peers_->certs.caCert));
    EXPECT_EQ(Run(request), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(request->GetResponseCode(), 302);
}

TEST_F(HttpTransferTest, SecureRequestNeverLeavesTls)
{
    RefPtr<HttpConnection> redirected =
        Secure(HttpUrl(peers_->nginx.HttpsUrl("/redirect-http")), Verifier(peers_->certs.caCert));
    EXPECT_EQ(Run(redirected), CURLE_UNSUPPORTED_PROTOCOL);
    RefPtr<HttpConnection> plain = Secure(HttpUrl(peers_->nginx.HttpUrl("/echo?never-sent")),
                                          Verifier(peers_->certs.caCert), false, "password=secret");
    EXPECT_EQ(Run(plain), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(peers_->nginx.AccessLog().find("never-sent"), std::string::npos);
}

TEST_F(HttpTransferTest, ClientCertificateWithEncryptedKeyIsAccepted)
{
    std::string passPhrase;
    ASSERT_TRUE(ReadSecretFile(peers_->certs.passPhraseFile, &passPhrase));
    RefPtr<HttpConnection> request = Secure(HttpUrl(HttpsUrl(peers_->nginx.clientCertPort, "/")),
                                            Verifier(peers_->certs.caCert, true, nullptr, passPhrase));
    ASSERT_EQ(Run(request), CURLE_OK);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetResponseBytes(), "client CN=vorlan-test-client");
}

TEST_F(HttpTransferTest, ClientCertificateServerRefusesWithoutAUsableKey)
{
    RefPtr<HttpConnection> without =
        Secure(HttpUrl(HttpsUrl(peers_->nginx.clientCertPort, "/")), Verifier(peers_->certs.caCert));
    // nginx answers a handshake without a usable client certificate with status 400.
    EXPECT_EQ(Run(without), CURLE_OK);
    EXPECT_EQ(without->GetResponseCode(), 400);
    EXPECT_EQ(without->GetResponseBytes().find("client CN="), std::string::npos);

    RefPtr<HttpConnection> wrongPass =
        Secure(HttpUrl(HttpsUrl(peers_->nginx.clientCertPort, "/")),
               Verifier(peers_->certs.caCert, true, nullptr, "not the phrase"));
    EXPECT_EQ(Run(wrongPass), CURLE_OK);
    EXPECT_EQ(wrongPass->GetResponseCode(), 400);
    EXPECT_EQ(wrongPass->GetResponseBytes().find("client CN="), std::string::npos);
}

TEST_F(HttpTransferTest, CredentialsNeverTravelOverPlainHttp)
{
    HttpUrl withCredentials(peers_->nginx.HttpUrl("/auth/secret.txt"));
    withCredentials.SetCredentials("vorlan:secret", 0);
    RefPtr<HttpConnection> refused(
        new HttpConnection(false, withCredentials, ProxyUrl(), "", nullptr, nullptr, true, HttpLimits(), ""));
    EXPECT_EQ(Run(refused), CURLE_LOGIN_DENIED);
    std::string inUrl =
        "http://vorlan:secret@127.0.0.1:" + std::to_string(peers_->nginx.httpPort) + "/auth/secret.txt";
    EXPECT_EQ(Run(Plain(inUrl)), CURLE_LOGIN_DENIED);
    EXPECT_EQ(peers_->nginx.AccessLog().find("/auth/"), std::string::npos);

    HttpUrl secure(peers_->nginx.HttpsUrl("/auth/secret.txt"));
    secure.SetCredentials("vorlan:secret", 0);
    RefPtr<HttpConnection> accepted = Secure(secure, Verifier(peers_->certs.caCert));
    ASSERT_EQ(Run(accepted), CURLE_OK);
    EXPECT_EQ(accepted->GetResponseCode(), 200);
    EXPECT_EQ(accepted->GetResponseBytes(), "the secret page\n");
    RefPtr<HttpConnection> anonymous =
        Secure(HttpUrl(peers_->nginx.HttpsUrl("/auth/secret.txt")), Verifier(peers_->certs.caCert));
    ASSERT_EQ(Run(anonymous), CURLE_OK);
    EXPECT_EQ(anonymous->GetResponseCode(), 401);
}

TEST_F(HttpTransferTest, ProxyTunnelsPlainAndSecureRequests)
{
    ProxyUrl proxy("127.0.0.1:" + std::to_string(peers_->proxy.port));
    RefPtr<HttpConnection> plain = Plain(peers_->nginx.HttpUrl("/hello.txt"), true, "", proxy);
    ASSERT_EQ(Run(plain), CURLE_OK);
    EXPECT_EQ(plain->GetResponseBytes(), "hello from nginx\n");
    RefPtr<HttpConnection> secure = Secure(HttpUrl(peers_->nginx.HttpsUrl("/echo")),
                                           Verifier(peers_->certs.caCert), false, "via=proxy", proxy);
    ASSERT_EQ(Run(secure), CURLE_OK);
    EXPECT_EQ(secure->GetResponseBytes(), "POST via=proxy");

    EXPECT_TRUE(peers_->proxy.Tunnelled(peers_->nginx.httpPort)) << peers_->proxy.Log();
    EXPECT_TRUE(peers_->proxy.Tunnelled(peers_->nginx.httpsPort)) << peers_->proxy.Log();
}

struct SchemeCase
{
    const char* name;
    std::string url; // "PORT" stands for the silent listener's port
    bool tls;
};

TEST_F(HttpTransferTest, OnlyHttpAndHttpsAddressesAreReached)
{
    const std::string local = peers_->dir.File("local-secret.txt");
    ASSERT_TRUE(WriteTextFile(local, "a local file\n"));
    const SchemeCase cases[] = {
        {"file", "file://" + local, false},
        {"file, secure form", "file://" + local, true},
        {"ftp", "ftp://127.0.0.1:PORT/file.txt", false},
        {"dict", "dict://127.0.0.1:PORT/d:word", false},
        {"gopher", "gopher://127.0.0.1:PORT/", false},
        {"FTP in capitals", "FTP://127.0.0.1:PORT/", false},
        {"guessed ftp", "ftp.localhost:PORT/file.txt", false},
    };
    HttpLimits limits;
    limits.stallTimeoutS = 3; // a connection that was made ends soon instead of hanging
    for (const SchemeCase& c : cases)
    {
        SilentListener listener;
        ASSERT_TRUE(listener.Start());
        std::string url = c.url;
        size_t port = url.find("PORT");
        if (port != std::string::npos)
        {
            url.replace(port, 4, std::to_string(listener.port));
        }
        RefPtr<HttpConnection> request =
            c.tls ? Secure(HttpUrl(url), Verifier(peers_->certs.caCert), true, "", ProxyUrl(), limits)
                  : Plain(url, true, "", ProxyUrl(), limits);
        EXPECT_EQ(Run(request), CURLE_UNSUPPORTED_PROTOCOL) << c.name;
        EXPECT_EQ(request->GetResponseLength(), 0u) << c.name;
        EXPECT_FALSE(listener.WasConnected()) << c.name;
    }
    // An address without a scheme still goes as plain HTTP.
    RefPtr<HttpConnection> bare = Plain("127.0.0.1:" + std::to_string(peers_->nginx.httpPort) + "/hello.txt");
    ASSERT_EQ(Run(bare), CURLE_OK);
    EXPECT_EQ(bare->GetResponseBytes(), "hello from nginx\n");
}

TEST_F(HttpTransferTest, RedirectsGoOnlyToHttpAndHttps)
{
    HttpLimits limits;
    limits.stallTimeoutS = 3;
    SilentListener listener;
    ASSERT_TRUE(listener.Start());
    const std::string port = std::to_string(listener.port);
    for (const std::string& target :
         {"ftp://127.0.0.1:" + port + "/file.txt", "dict://127.0.0.1:" + port + "/d:x",
          std::string("file:///etc/hostname")})
    {
        RefPtr<HttpConnection> request =
            Plain(peers_->slow.Url("/redirect?to=" + target), true, "", ProxyUrl(), limits);
        EXPECT_EQ(Run(request), CURLE_UNSUPPORTED_PROTOCOL) << target;
        EXPECT_EQ(request->GetResponseCode(), 302) << target;
        EXPECT_EQ(request->GetResponseLength(), 0u) << target;
    }
    EXPECT_FALSE(listener.WasConnected());
    // On to https the redirect is followed, and verified: the system's CAs know no test CA.
    RefPtr<HttpConnection> secure =
        Plain(peers_->slow.Url("/redirect?to=" + peers_->nginx.HttpsUrl("/hello.txt")));
    EXPECT_EQ(Run(secure), CURLE_PEER_FAILED_VERIFICATION);
    RefPtr<HttpConnection> plain =
        Plain(peers_->slow.Url("/redirect?to=" + peers_->nginx.HttpUrl("/hello.txt")));
    ASSERT_EQ(Run(plain), CURLE_OK);
    EXPECT_EQ(plain->GetResponseBytes(), "hello from nginx\n");
}

TEST_F(HttpTransferTest, EndlessBodyEndsAtTheLimit)
{
    HttpLimits limits;
    limits.maxBodyBytes = (2u << 20) + 5;
    RefPtr<HttpConnection> request = Plain(peers_->slow.Url("/endless"), true, "", ProxyUrl(), limits);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(request), CURLE_FILESIZE_EXCEEDED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The body held stops just short of the limit: what arrives beyond it is never kept.
    EXPECT_LE(request->GetResponseLength(), limits.maxBodyBytes);
    EXPECT_GT(request->GetResponseLength(), limits.maxBodyBytes - (256u << 10));
    EXPECT_LE(request->GetReceivedByteCount(), limits.maxBodyBytes);
}

TEST_F(HttpTransferTest, AnnouncedLengthAboveTheLimitIsRefusedAtOnce)
{
    const uint64_t big = peers_->nginx.bigBody.size();
    struct
    {
        const char* name;
        std::string url;
        uint64_t limit;
        CURLcode result;
        size_t length;
    } cases[] = {
        {"ten GiB announced, then a stall", peers_->slow.Url("/announce?n=10737418240"), 1u << 20,
         CURLE_FILESIZE_EXCEEDED, 0},
        {"one byte over", peers_->nginx.HttpUrl("/big.bin"), big - 1, CURLE_FILESIZE_EXCEEDED, 0},
        {"over TLS", peers_->nginx.HttpsUrl("/big.bin"), big - 1, CURLE_FILESIZE_EXCEEDED, 0},
        {"exactly the limit", peers_->nginx.HttpUrl("/big.bin"), big, CURLE_OK, big},
    };
    for (const auto& c : cases)
    {
        HttpLimits limits;
        limits.maxBodyBytes = c.limit;
        limits.stallTimeoutS = 20; // the stalled body would take this long
        RefPtr<HttpConnection> request =
            UrlGoesOverTls(c.url.c_str())
                ? Secure(HttpUrl(c.url), Verifier(peers_->certs.caCert), true, "", ProxyUrl(), limits)
                : Plain(c.url, true, "", ProxyUrl(), limits);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(request), c.result) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        EXPECT_EQ(request->GetResponseLength(), c.length) << c.name;
    }
}

TEST_F(HttpTransferTest, EveryCertificateOfACaBundleIsTrusted)
{
    const std::string ca = ReadTextFile(peers_->certs.caCert);
    const std::string other = ReadTextFile(peers_->certs.otherCaCert);
    const std::string system = ReadTextFile("/etc/ssl/certs/ca-certificates.crt");
    struct
    {
        const char* name;
        std::string bundle;
        CURLcode result;
    } cases[] = {
        {"the right CA second", other + ca, CURLE_OK},
        {"the right CA first", ca + other, CURLE_OK},
        {"with text around", "# a comment\n" + other + "\nnotes between\n" + ca + "trailing text\n",
         CURLE_OK},
        {"behind the system bundle", system + ca, CURLE_OK},
        {"the wrong CA alone", other, CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const auto& c : cases)
    {
        auto* verifier = new SSLVerifier();
        verifier->SetCertificates("", "", "", c.bundle.c_str(), 0, 0, c.bundle.size());
        RefPtr<HttpConnection> request = Secure(HttpUrl(peers_->nginx.HttpsUrl("/hello.txt")), verifier);
        EXPECT_EQ(Run(request), c.result) << c.name;
        EXPECT_EQ(request->GetResponseBytes(), c.result == CURLE_OK ? "hello from nginx\n" : "") << c.name;
    }
    ASSERT_GT(system.size(), 10000u) << "the system's CA bundle (ca-certificates) is missing";
}

} // namespace
