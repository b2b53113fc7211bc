// Guards the account service client without a network: every name and value of a request
// body is form-encoded (a password with "%", "&", "+" and "=" arrives as typed), cookies
// differ per request, answers are routed by the request's kind, every failure has its code,
// and a request is freed once it was answered or failed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "gui/sip/vesk_controller.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"
#include "support/client_pieces.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Takes the place of the network. The post function that the fixture gives to VeskController
// stores each request here instead of sending it; Answer later fills in the stored connection and
// passes it to OnHttpResponse, and the client then calls the Recorder.
struct Posted
{
    std::string url;
    std::string body;
    // The same object the client got, so what Answer sets on it is what the client reads. The
    // reference held here keeps it usable after the client has dropped the request.
    RefPtr<HttpConnection> connection;
};

// Keeps what the client posts; the test finishes the transfers itself.
struct Recorder : VeskObserver
{
    void SuggestUserNameResult(int32_t cookie, const SuggestResponse& response) override
    {
        cookies.push_back(cookie);
        suggestions.push_back(response);
    }
    void CreateAccountResult(int32_t cookie, const ImportResponse& response) override
    {
        cookies.push_back(cookie);
        created.push_back(response);
    }
    void ImportAccountResult(int32_t cookie, const ImportResponse& response) override
    {
        cookies.push_back(cookie);
        imported.push_back(response);
    }
    void RequestFailed(int32_t cookie, AccountRequestKind kind, const std::string& message,
                       int32_t code) override
    {
        cookies.push_back(cookie);
        failedKinds.push_back(kind);
        failures.push_back(code);
        // Checked here so that every failure in any test must come with a text for the user.
        EXPECT_FALSE(message.empty());
    }
    // All four callbacks add to this list, so it shows the order of the answers across kinds, and
    // an empty list means that nothing at all was reported.
    std::vector<int32_t> cookies;
    std::vector<SuggestResponse> suggestions;
    std::vector<ImportResponse> created, imported;
    // Grows together with failures: the same index in both describes the same failure.
    std::vector<AccountRequestKind> failedKinds;
    std::vector<int32_t> failures;
};

class VeskControllerTest : public ::testing::Test
{
protected:
    VeskControllerTest()
    {
        AccountServiceSettings settings;
        // The slash at the end is deliberate input: the posted addresses below have a single slash
        // before "request".
        settings.baseUrl = "https://127.0.0.1:8443/";
        // The first argument is where finished transfers would be announced. It can be null here
        // because Answer calls the client directly.
        client_ = std::make_unique<VeskController>(
            nullptr, settings,
            [this](const std::string& url, SSLVerifier* verifier, const std::string& body)
            {
                // The connection is only created and never given to the HTTP workers, so nothing
                // is sent and its outcome stays free for Answer to set.
                RefPtr<HttpConnection> connection(new HttpsConnection(
                    HttpUrl(url), ProxyUrl(), body, nullptr, nullptr, false, HttpLimits(), "", verifier));
                posted_.push_back({url, body, connection});
                return connection;
            });
    }

    // Finishes the last posted transfer with this outcome.
    void Answer(int32_t result, int32_t status, int32_t charset, const std::string& bytes,
                size_t index = SIZE_MAX)
    {
        // Without an index the latest request is answered. If nothing was posted, size() - 1 wraps
        // around to SIZE_MAX and at() throws instead of reading past the end.
        Posted& request = posted_.at(index == SIZE_MAX ? posted_.size() - 1 : index);
        request.connection->SetResult(result);
        request.connection->SetResponseCode(status);
        request.connection->SetCharset(charset);
        request.connection->AppendResponseBytes(bytes.data(), bytes.size());
        // Comes last because the client reads the result, status, character set and bytes during
        // this call. The observer has been called when it returns, so tests can check at once
        // without waiting.
        client_->OnHttpResponse(request.connection);
    }

    // The cookie must be the one the request returned; with another one the client reports a
    // failure instead of the answer.
    static std::string Xml(int32_t cookie, const std::string& inner)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><cookie>" + std::to_string(cookie) +
               "</cookie>" + inner + "</response>";
    }

    Recorder observer_;
    std::vector<Posted> posted_;
    // Declared last and so destroyed first, while posted_ and observer_, which the client reaches
    // through the post function and the observer pointer, still exist.
    std::unique_ptr<VeskController> client_;
};

TEST_F(VeskControllerTest, EveryNameAndValueIsFormEncodedAndTheBodyEndsWithCookieAndVersion)
{
    // The user name is sent in lower case, the other values as typed. In the password "%" becomes
    // %25, "&" %26, "+" %2B and "=" %3D, and the blank becomes "+", which is why a typed plus must
    // be encoded.
    const CreateUser user("J&ane", "O'Neil+Sons", "", "Ja.ne_1", "p%a&s+s=w o", "ja+ne@example.org", "de");
    const int32_t created = client_->CreateAccount(user, &observer_);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].url, "https://127.0.0.1:8443/request/create_account");
    EXPECT_EQ(posted_[0].body,
              "first_name=J%26ane&last_name=O%27Neil%2BSons&nick_name=&username=ja.ne_1"
              "&password=p%25a%26s%2Bs%3Dw+o&language=de&email=ja%2Bne%40example.org&cookie=" +
                  std::to_string(created) + "&version=0");

    // This password looks encoded already. Its "%" is encoded again, so "%26" travels as "%2526"
    // and the service decodes it to what was typed, not to "&".
    const int32_t imported = client_->ImportAccount("bob", "%26&=+", &observer_);
    EXPECT_EQ(posted_[1].url, "https://127.0.0.1:8443/request/import_account");
    EXPECT_EQ(posted_[1].body,
              "username=bob&password=%2526%26%3D%2B&cookie=" + std::to_string(imported) + "&version=0");

    // An empty language is still sent, as a name with nothing after the "=".
    const int32_t suggested = client_->SuggestUserName({"A=b", "C", "D", ""}, &observer_);
    EXPECT_EQ(posted_[2].url, "https://127.0.0.1:8443/request/suggest_username");
    EXPECT_EQ(posted_[2].body, "first_name=A%3Db&last_name=C&nick_name=D&language=&cookie=" +
                                   std::to_string(suggested) + "&version=0");

    // Three requests within one millisecond still have cookies of their own.
    EXPECT_NE(created, imported);
    EXPECT_NE(imported, suggested);
    EXPECT_NE(created, suggested);
    EXPECT_EQ(client_->GetPendingCount(), 3u);
}

TEST_F(VeskControllerTest, AnswersGoToTheirKindAndTheRequestIsFreed)
{
    const int32_t suggest = client_->SuggestUserName({"a", "b", "c", "en"}, &observer_);
    // The domain stands between the user names on purpose: all names are collected in their order,
    // wherever the domain appears.
    Answer(0, 200, HttpCharset::Utf8,
           Xml(suggest, "<returncode text=\"ok\">200</returncode><body><username>ann</username><username>bea"
                        "</username><domain>example.org</domain><username>cy</username></body>"));
    ASSERT_EQ(observer_.suggestions.size(), 1u);
    EXPECT_EQ(observer_.suggestions[0].names, (std::vector<std::string>{"ann", "bea", "cy"}));
    EXPECT_EQ(observer_.suggestions[0].domain, "example.org");
    EXPECT_EQ(observer_.suggestions[0].text, "ok");

    const int32_t import = client_->ImportAccount("bob", "secret+1", &observer_);
    // Here the return code comes before the cookie, unlike in Xml, so the order of the elements
    // must not matter.
    Answer(0, 200, HttpCharset::Iso88591,
           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><response><returncode>200</returncode><cookie>" +
               std::to_string(import) +
               "</cookie><body><username>bob</username><domain>example.org</domain><registrar>reg.example.org"
               "</registrar></body></response>");
    ASSERT_EQ(observer_.imported.size(), 1u);
    const SipConfigData& data = observer_.imported[0].data;
    // Joined from the user name and domain of the answer, without "sip:" in front.
    EXPECT_EQ(data.GetSipAddress(), "bob@example.org");
    EXPECT_EQ(data.password, "secret+1"); // the request's, the service sends none back
    EXPECT_EQ(data.registrar, "reg.example.org");
    EXPECT_EQ(data.port, 0);
    // An absent time is -1 and not 0, so it can be told from a time of zero; an absent port is 0.
    EXPECT_EQ(data.expires, -1);
    EXPECT_EQ(data.refresh, -1);

    const int32_t create =
        client_->CreateAccount(CreateUser("a", "b", "c", "dee", "pw1234", "e@x.org", "en"), &observer_);
    // A return code other than 200 is still an answer: it reaches CreateAccountResult, not
    // RequestFailed, and needs no body.
    Answer(0, 200, HttpCharset::Utf8, Xml(create, "<returncode>441</returncode>"));
    ASSERT_EQ(observer_.created.size(), 1u);
    EXPECT_EQ(observer_.created[0].returnCode, 441);
    EXPECT_EQ(observer_.cookies, (std::vector<int32_t>{suggest, import, create}));
    EXPECT_EQ(client_->GetPendingCount(), 0u);
}

TEST_F(VeskControllerTest, EachFailureHasItsCodeAndFreesItsRequest)
{
    struct Case
    {
        const char* what;
        int32_t result;
        int32_t status;
        int32_t charset;
        std::string body; // "@" stands for the request's cookie
        int32_t code;
    };
    // A transfer error gives 4000 plus its code (60 gives 4060), an HTTP status 3000 plus the
    // status (500 gives 3500), and an unreadable or incomplete answer a 57xx code. The cookie is
    // checked first: the "other cookie" row also lacks a return code, yet gives 5731 and not 5720.
    const std::vector<Case> cases = {
        {"proxy not resolved", 5, 0, HttpCharset::Utf8, "", 4005},
        {"no connection", 7, 0, HttpCharset::Utf8, "", 4007},
        {"TLS verification", 60, 0, HttpCharset::Utf8, "", 4060},
        {"HTTP status", 0, 500, HttpCharset::Utf8, "", 3500},
        {"no character set", 0, 200, HttpCharset::Other, "<response/>", 5700},
        {"not XML", 0, 200, HttpCharset::Utf8, "<<<", 5700},
        {"other root", 0, 200, HttpCharset::Utf8, "<answer><cookie>@</cookie></answer>", 5710},
        {"no cookie", 0, 200, HttpCharset::Utf8, "<response><returncode>200</returncode></response>", 5730},
        {"other cookie", 0, 200, HttpCharset::Utf8, "<response><cookie>1</cookie></response>", 5731},
        {"no return code", 0, 200, HttpCharset::Utf8, "<response><cookie>@</cookie></response>", 5720},
        {"200 without body", 0, 200, HttpCharset::Utf8,
         "<response><cookie>@</cookie><returncode>200</returncode></response>", 5740},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the recorder in place. Its address stays the same, and index 0 below belongs to
        // this case alone.
        observer_ = Recorder();
        const int32_t cookie = client_->ImportAccount("bob", "pw", &observer_);
        std::string body = c.body;
        const size_t at = body.find('@');
        if (at != std::string::npos)
            body.replace(at, 1, std::to_string(cookie));
        Answer(c.result, c.status, c.charset, body);
        // Must be an ASSERT: with no failure recorded, the [0] accesses below would read from
        // empty lists.
        ASSERT_EQ(observer_.failures, (std::vector<int32_t>{c.code}));
        EXPECT_EQ(observer_.failedKinds[0], AccountRequestKind::Import);
        EXPECT_EQ(observer_.cookies[0], cookie);
        EXPECT_EQ(client_->GetPendingCount(), 0u);
    }
}

TEST_F(VeskControllerTest, ARemovedRequestIsCancelledAndItsAnswerIgnored)
{
    const int32_t cookie = client_->ImportAccount("bob", "pw", &observer_);
    EXPECT_TRUE(client_->RemovePendingRequest(cookie));
    EXPECT_TRUE(posted_[0].connection->IsAborted());
    // The first call already took the request out, so the cookie is unknown now.
    EXPECT_FALSE(client_->RemovePendingRequest(cookie));
    // The cookie is right, so the answer can only be dropped because its request is no longer
    // pending. It is not reported as a failure either.
    Answer(0, 200, HttpCharset::Utf8, Xml(cookie, "<returncode>200</returncode><body/>"));
    EXPECT_TRUE(observer_.cookies.empty());
}

} // namespace
