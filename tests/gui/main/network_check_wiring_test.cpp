// Guards the connection check's update and account probes without a display: the check asks
// the account service with an empty, silent suggestion and takes any answer (also an error code)
// as reachable and a failed transfer as not; a failed update check reaches it; a service the
// system settings name no address for is not asked at all (its probe passes at once instead of
// waiting for an answer that never comes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_test_support.h"
#include "gui/conference_control/conference_model.h"
#include "gui/main/network_check_wiring.h"
#include "gui/settings/network_check_controller.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"
#include "support/client_pieces.h"

namespace
{

class NetworkCheckWiringTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        pieces_.Ensure<Language, Config, GlobalConfig, ConferenceModel, SipController>();
        Language::GetInstance()->SetLanguage(0);
        ASSERT_TRUE(Config::GetInstance()->Load(root_ + "/profile.ini"));
        UpdateController::Surroundings around;
        around.dataDirectory = root_;
        // No address: every check fails at once, as an unreachable service's does.
        update_ = std::make_unique<UpdateController>(around);
        NetworkCheckController::GetInstance();
    }
    void TearDown() override
    {
        update_.reset();
        pieces_.End<SipController>();
        NetworkCheckController::DeleteInstance();
        DataDirectoryTest::TearDown();
    }

    void SetAccountService(const std::string& baseUrl)
    {
        AccountServiceSettings settings;
        settings.baseUrl = baseUrl;
        SipController::GetInstance()->SetAccountService(
            nullptr, settings,
            [this](const std::string& url, SSLVerifier* verifier, const std::string& body)
            {
                RefPtr<HttpConnection> connection(new HttpsConnection(
                    HttpUrl(url), ProxyUrl(), body, nullptr, nullptr, false, HttpLimits(), "", verifier));
                posted_.push_back(connection);
                return connection;
            });
    }

    // The service's answer to the last request (result 0: a transfer that worked).
    void Answer(const std::string& inner, int32_t result = 0)
    {
        const RefPtr<HttpConnection>& connection = posted_.back();
        const std::string& body = connection->GetPostData();
        const std::string cookie = std::to_string(std::stoi(body.substr(body.find("&cookie=") + 8)));
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><cookie>" + cookie +
                                "</cookie>" + inner + "</response>";
        connection->SetResult(result);
        connection->SetResponseCode(200);
        connection->SetCharset(HttpCharset::Utf8);
        connection->AppendResponseBytes(xml.data(), xml.size());
        SipController::GetInstance()->GetAccountService()->OnHttpResponse(connection);
    }

    static const NetworkCheckResults& Results()
    {
        return NetworkCheckController::GetInstance()->GetCheck().Results();
    }

    std::unique_ptr<UpdateController> update_;
    std::vector<RefPtr<HttpConnection>> posted_;
};

TEST_F(NetworkCheckWiringTest, TheAccountServiceIsAskedSilentlyAndAnyAnswerCountsAsReachable)
{
    SetAccountService("https://127.0.0.1:1");
    NetworkCheckProbes probes(update_.get(), true);
    const NetworkCheckController::Surroundings services = probes.GetSurroundings();
    ASSERT_TRUE(services.suggestUserName);
    struct Case
    {
        const char* answer;
        int32_t transferResult;
        bool reachable;
    };
    const std::vector<Case> cases = {
        {"<returncode>200</returncode><body><username>x1</username></body>", 0, true},
        {"<returncode>441</returncode>", 0, true},
        {"", -1, false},
        {"<returncode>500</returncode>", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        const size_t before = posted_.size();
        services.suggestUserName();
        ASSERT_EQ(posted_.size(), before + 1);
        const std::string& body = posted_.back()->GetPostData();
        const int32_t cookie = std::stoi(body.substr(body.find("&cookie=") + 8));
        EXPECT_EQ(body, VeskController::SuggestBody(SuggestUser(), cookie));
        Answer(c.answer, c.transferResult);
        EXPECT_EQ(Results().webOk, c.reachable);
        EXPECT_EQ(SipController::GetInstance()->GetAccountService()->GetPendingCount(), 0u);
    }
}

TEST_F(NetworkCheckWiringTest, AFailedUpdateCheckReachesTheCheck)
{
    SetAccountService("https://127.0.0.1:1");
    NetworkCheckProbes probes(update_.get(), true);
    const NetworkCheckController::Surroundings services = probes.GetSurroundings();
    ASSERT_TRUE(services.checkForUpdate);
    // First an answer that passed, so the failure below must come through the wiring.
    probes.CheckFinished(true);
    ASSERT_TRUE(Results().updateOk);
    services.checkForUpdate();
    EXPECT_FALSE(Results().updateOk);
    EXPECT_FALSE(update_->IsChecking());
}

TEST_F(NetworkCheckWiringTest, AServiceWithoutAnAddressIsNotAsked)
{
    struct Case
    {
        const char* accountUrl;
        bool updateConfigured;
    };
    const std::vector<Case> cases = {{"", true}, {"https://127.0.0.1:1", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.accountUrl);
        SetAccountService(c.accountUrl);
        NetworkCheckProbes probes(update_.get(), c.updateConfigured);
        const NetworkCheckController::Surroundings services = probes.GetSurroundings();
        EXPECT_EQ(static_cast<bool>(services.suggestUserName), *c.accountUrl != '\0');
        EXPECT_EQ(static_cast<bool>(services.checkForUpdate), c.updateConfigured);
    }
    // Without an update controller there is nothing to ask either.
    NetworkCheckProbes none(nullptr, true);
    EXPECT_FALSE(none.GetSurroundings().checkForUpdate);
    EXPECT_TRUE(posted_.empty());
}

} // namespace
