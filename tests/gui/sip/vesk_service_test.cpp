// Guards the account service client's answer limit against the account-service stand-in over
// HTTPS with client certificates on 127.0.0.1: an answer that never ends, or one that announces
// more than the limit, fails as a transfer failure (its code plus 4000) while it arrives; an
// answer below the limit is read.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "config/config.h"
#include "gui/sip/vesk_controller.h"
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

// Keeps the finished transfers the HTTP workers hand over; the test thread plays the GUI thread.
class FinishedTransfers : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (event->GetTypeId() != EventId::HttpConnectionResponse)
            return;
        std::lock_guard<std::mutex> guard(lock_);
        finished_.push_back(static_cast<const HttpConnectionResponseEvent&>(*event).GetRequest());
    }
    // Hands every finished transfer to the client; true when one came within timeoutMs.
    bool DeliverTo(VeskController& client, int timeoutMs)
    {
        std::vector<RefPtr<HttpConnection>> taken;
        WaitUntil(
            [&]
            {
                std::lock_guard<std::mutex> guard(lock_);
                taken.swap(finished_);
                return !taken.empty();
            },
            timeoutMs);
        for (const RefPtr<HttpConnection>& request : taken)
            client.OnHttpResponse(request);
        return !taken.empty();
    }

private:
    std::mutex lock_;
    std::vector<RefPtr<HttpConnection>> finished_;
};

struct Outcome : VeskObserver
{
    void SuggestUserNameResult(int32_t, const SuggestResponse&) override {}
    void CreateAccountResult(int32_t, const ImportResponse&) override {}
    void ImportAccountResult(int32_t, const ImportResponse& response) override
    {
        imported.push_back(response);
    }
    void RequestFailed(int32_t, AccountRequestKind, const std::string&, int32_t code) override
    {
        failures.push_back(code);
    }
    std::vector<ImportResponse> imported;
    std::vector<int32_t> failures;
};

class VeskServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HttpConnectionManager::GetInstance()->Run(HttpConnectionManager::kThreadName);
        peers_ = new Peers();
        peers_->started = peers_->certs.Make(peers_->dir) && peers_->StartStub();
    }
    static void TearDownTestSuite()
    {
        delete peers_;
        peers_ = nullptr;
        HttpConnectionManager::GetInstance()->Stop();
        HttpConnectionManager::GetInstance()->Wait(10000);
        HttpConnectionManager::DeleteInstance();
    }
    void SetUp() override { ASSERT_TRUE(peers_->started) << "could not start the account-service stand-in"; }

    struct Peers
    {
        TempDir dir;
        TestCertificates certs;
        ChildProcess stub;
        uint16_t port = 0;
        bool started = false;

        bool StartStub()
        {
            const std::string log = dir.File("stub.out");
            if (!WriteTextFile(dir.File("plan.json"), "{}") ||
                !stub.Start({"/usr/bin/python3",
                             std::string(VORLAN_SOURCE_DIR) + "/tests/support/account_service_stub.py",
                             "--cert", certs.serverCert, "--key", certs.serverKey, "--ca", certs.caCert,
                             "--plan", dir.File("plan.json"), "--log", dir.File("requests.log")},
                            log))
                return false;
            return WaitUntil(
                [&]
                {
                    const std::string text = ReadTextFile(log);
                    const size_t at = text.find("PORT ");
                    if (at == std::string::npos || text.find('\n', at) == std::string::npos)
                        return false;
                    port = static_cast<uint16_t>(std::stoi(text.substr(at + 5)));
                    return true;
                },
                15000);
        }
    };

    // A client of the stand-in with the test's certificates, its answers reaching transfers_.
    std::unique_ptr<VeskController> MakeClient()
    {
        AccountServiceSettings settings;
        settings.baseUrl = "https://127.0.0.1:" + std::to_string(peers_->port);
        settings.caCertificateFile = peers_->certs.caCert;
        settings.clientCertificateFile = peers_->certs.clientCert;
        settings.clientKeyFile = peers_->certs.clientKey;
        settings.passPhraseFile = peers_->certs.passPhraseFile;
        return std::make_unique<VeskController>(&transfers_, settings);
    }

    static Peers* peers_;
    FinishedTransfers transfers_;
};

VeskServiceTest::Peers* VeskServiceTest::peers_ = nullptr;

TEST_F(VeskServiceTest, AnAnswerAboveTheLimitFailsWhileItArrives)
{
    constexpr int32_t kFileSizeExceeded = 63; // libcurl's code for a body above its limit
    const struct
    {
        const char* name;
        const char* plan;
        int32_t failure; // 0: the answer is read
    } cases[] = {
        {"endless", R"({"import_account": [{"endless": true}]})", 4000 + kFileSizeExceeded},
        {"announced above the limit", R"({"import_account": [{"returncode": 200, "pad": 300000}]})",
         4000 + kFileSizeExceeded},
        {"below the limit",
         R"({"import_account": [{"returncode": 200, "pad": 200000, "body": {"username": "bob"}}]})", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextFile(peers_->dir.File("plan.json"), c.plan));
        std::unique_ptr<VeskController> client = MakeClient();
        Outcome outcome;
        client->ImportAccount("bob", "pw", &outcome);
        ASSERT_TRUE(transfers_.DeliverTo(*client, 60000));
        if (c.failure != 0)
        {
            EXPECT_EQ(outcome.failures, (std::vector<int32_t>{c.failure}));
            EXPECT_TRUE(outcome.imported.empty());
        }
        else
        {
            EXPECT_TRUE(outcome.failures.empty()) << (outcome.failures.empty() ? 0 : outcome.failures[0]);
            EXPECT_EQ(outcome.imported.size(), 1u);
        }
        EXPECT_EQ(client->GetPendingCount(), 0u);
    }
}

} // namespace
