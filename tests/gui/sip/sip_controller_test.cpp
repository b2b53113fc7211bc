// Guards the SIP account controller without a display: the registration it sends, its views
// (the password only to those that show it), one box per login failure, and the account
// service flows: a created or imported account is stored and registered, a refusal shows
// its number, no answer is a failure (never "created"), a 452 is sent again once and only
// while the flow waits, and a late suggestion failure does not end an account flow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_test_support.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"
#include "mods/http/http_connection.h"
#include "mods/sip/sip_events.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"

namespace
{

// The flows' dialogs: RunWaiting runs what the test scripted for "while the dialog is open"
// and returns what EndWaiting was given, else the scripted end (time-out by default).
// A caption as the English table shows it.
std::string Caption(const std::string& key, int32_t number = -1)
{
    // A negative number means the text has no placeholder to fill. Zero or more is put into the
    // translated text, so Caption("Login error (no. %d)", 6401) gives the English text with 6401
    // in place of %d.
    return number < 0 ? Translate(key) : TextKeys::FillPlaceholders(Translate(key), {std::to_string(number)});
}

// Replaces the modal dialogs with plain calls, so a whole flow runs synchronously inside the test.
// The controller calls RunWaiting, whileWaiting feeds it the service or registration replies, and
// the controller's own EndWaiting call then decides what RunWaiting returns.
class ScriptedUi : public SipFlowUi
{
public:
    int RunWaiting(wxWindow*, const Waiting& waiting) override
    {
        waitings.push_back(waiting);
        // Set before the script runs, because EndWaiting ignores a result that arrives while
        // nothing is waiting.
        waiting_ = true;
        // Forgets the result of an earlier wait. Since -1 stands for "no result yet", results
        // passed to EndWaiting have to be zero or more to count.
        ended_ = -1;
        if (whileWaiting)
            whileWaiting();
        waiting_ = false;
        return ended_ >= 0 ? ended_ : endWithout;
    }
    void EndWaiting(int result) override
    {
        // The first result of a wait wins. A second one, or one given after the dialog has closed,
        // changes nothing.
        if (waiting_ && ended_ < 0)
            ended_ = result;
    }
    bool IsWaiting() const override { return waiting_; }
    int ShowBox(wxWindow*, const Box& box) override
    {
        boxes.push_back(box);
        // A box without a yes key offers no choice and returns kOk whatever the test scripted;
        // answer applies to boxes that ask a question.
        return box.yesKey.empty() ? kOk : answer;
    }

    std::function<void()> whileWaiting;
    int endWithout = kTimedOut;
    int answer = kYes;
    std::vector<Waiting> waitings;
    std::vector<Box> boxes;

private:
    bool waiting_ = false;
    int ended_ = -1;
};

// Keeps what the controller tells a view, in order of arrival, so tests can check both the values
// and how often they came. lastNames is the exception: each suggestion notice overwrites it.
struct RecordingView : SipView
{
    explicit RecordingView(bool password) : password(password) {}
    bool ShowsPassword() const override { return password; }
    void SetPassword(const std::string& text) override { passwords.push_back(text); }
    void SetSipAddress(const std::string& text) override { addresses.push_back(text); }
    void SetRegistrationState(int32_t state) override { states.push_back(state); }
    void SetRegistrationResult(int32_t state) override { results.push_back(state); }
    void UserNamesSuggested(const std::vector<std::string>& names, int32_t code) override
    {
        suggested.push_back(code);
        lastNames = names;
    }
    void SuggestFailed() override { ++suggestFailures; }
    bool password;
    std::vector<std::string> passwords, addresses;
    std::vector<int32_t> states, results, suggested;
    std::vector<std::string> lastNames;
    int suggestFailures = 0;
};

// Runs the real controller against a profile in the test's data directory, with both outer ends
// replaced: dialogs go to ScriptedUi and requests to the account service end up in posted_, where
// a test answers them by hand.
class SipControllerTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        profile_ = root_ + "/profile.ini";
        pieces_.Ensure<Language, Config, SipController>();
        ASSERT_TRUE(Config::GetInstance()->Load(profile_));
        controller_ = SipController::GetInstance();
        auto ui = std::make_unique<ScriptedUi>();
        // The controller takes ownership of the dialogs in SetFlowUi, so the plain pointer is
        // taken first. It must not be used once the controller has ended.
        ui_ = ui.get();
        controller_->SetFlowUi(std::move(ui));
        AccountServiceSettings settings;
        settings.baseUrl = "https://127.0.0.1:1";
        settings.defaultDomain = "default.example";
        controller_->SetAccountService(
            nullptr, settings,
            [this](const std::string& url, SSLVerifier* verifier, const std::string& body)
            {
                // The connection is built but not started here. Keeping a reference in posted_
                // lets Answer fill in a reply on the same object that the service holds.
                RefPtr<HttpConnection> connection(new HttpsConnection(
                    HttpUrl(url), ProxyUrl(), body, nullptr, nullptr, false, HttpLimits(), "", verifier));
                posted_.push_back(connection);
                return connection;
            });
    }
    void TearDown() override
    {
        // Ends the controller while posted_ and this fixture, which its poster lambda captures,
        // still exist.
        pieces_.End<SipController>();
        DataDirectoryTest::TearDown();
    }

    // Leaves the auth id, registrar and registration time alone, so a test that needs particular
    // values sets them afterwards.
    void OpenAccount(const std::string& address, int32_t activated = 1)
    {
        controller_->SetSocketOpen(true);
        controller_->SetActivated(nullptr, activated);
        controller_->SetSipAddress(nullptr, address);
        controller_->SetPassword(nullptr, "pw");
    }

    // The cookie a posted body carries.
    static int32_t CookieOf(const RefPtr<HttpConnection>& connection)
    {
        const std::string& body = connection->GetPostData();
        const size_t at = body.find("&cookie=");
        // Skips the 8 characters of "&cookie="; stoi then stops at the first character that is not
        // a digit, so further fields may follow. The body must contain a cookie field.
        return std::stoi(body.substr(at + 8));
    }
    // Delivers a reply as the service would, synchronously: what the controller does in response
    // has happened when this returns. The request's own cookie is echoed because that is how a
    // reply is matched to its request.
    void Answer(const RefPtr<HttpConnection>& connection, const std::string& inner, int32_t result = 0)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><cookie>" +
                                std::to_string(CookieOf(connection)) + "</cookie>" + inner + "</response>";
        connection->SetResult(result);
        // Stays 200 even when result reports a failure, so in those cases it is the connection
        // result that makes the request fail, not the HTTP status.
        connection->SetResponseCode(200);
        connection->SetCharset(HttpCharset::Utf8);
        connection->AppendResponseBytes(xml.data(), xml.size());
        controller_->GetAccountService()->OnHttpResponse(connection);
    }
    static std::string AccountBody()
    {
        // The port 5070 and the 600 seconds differ from the 5060 and 540 that an account without
        // such values gets, so a test can tell that the answer's values were taken.
        return "<returncode>200</returncode><body><username>neo</username><authid>neo</authid><domain>"
               "example.org</domain><registrar>127.0.0.1</registrar><port>5070</port><expires>600</expires>"
               "</body>";
    }

    std::string profile_;
    SipController* controller_ = nullptr;
    ScriptedUi* ui_ = nullptr;
    std::vector<RefPtr<HttpConnection>> posted_;
    // Constructed with the fixture, before SetUp runs, so an event sent during the set-up would be
    // counted too.
    EventRecorder sent_{{EventId::SetSipUserInfo, EventId::UnregisterSip}};
};

TEST_F(SipControllerTest, RegistrationCompletesTheAccountFromTheAddress)
{
    struct Case
    {
        const char* address;
        const char* authId;
        const char* registrar;
        int32_t timeS;
        const char* user;
        const char* sentAuthId;
        const char* sentRegistrar;
        int32_t sentTimeS, sentRefreshS;
    };
    // The first row leaves everything to be derived: the user name is the lower-cased part before
    // the @ and doubles as auth id, the registrar is the domain with its case kept, and a time of
    // 0 becomes 540. The second row shows that given values win, "B0b" keeping its capital. In
    // both rows the refresh comes 60 seconds before the registration ends: 540 gives 480, 300
    // gives 240.
    const std::vector<Case> cases = {
        {"Alice@Example.org", "", "", 0, "alice", "alice", "Example.org", 540, 480},
        {"sip:bob@host", "B0b", "reg.host", 300, "bob", "B0b", "reg.host", 300, 240},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        OpenAccount(c.address);
        // Set even when empty, because the controller is shared by the rows and would otherwise
        // keep the values of the row before.
        controller_->SetAuthId(nullptr, c.authId);
        controller_->SetRegistrar(nullptr, c.registrar);
        controller_->SetRegistrationTime(nullptr, c.timeS);
        ASSERT_TRUE(controller_->Register(nullptr));
        // Next takes the event out of the recorder, which is why the count at the end of this test
        // can be 0 after two registrations.
        RefPtr<Event> event = sent_.Next(EventId::SetSipUserInfo, 1000);
        ASSERT_TRUE(event);
        const SipUserInfo& info = static_cast<SetSipUserInfoEvent&>(*event).info;
        EXPECT_EQ(info.GetSipAddress().substr(0, 4), "sip:");
        EXPECT_EQ(info.GetUserName(), c.user);
        EXPECT_EQ(info.GetAuthId(), c.sentAuthId);
        EXPECT_EQ(info.GetRegistrar(), c.sentRegistrar);
        EXPECT_EQ(info.GetRegistrationTimeS(), c.sentTimeS);
        EXPECT_EQ(info.GetRefreshTimeS(), c.sentRefreshS);
        EXPECT_EQ(info.GetPort(), 5060);
        EXPECT_EQ(info.GetPassword(), "pw");
    }
    // Not activated: unregistered instead; an empty address sends nothing.
    controller_->SetActivated(nullptr, 0);
    // False means that no registration was sent; the unregister event still goes out.
    EXPECT_FALSE(controller_->Register(nullptr));
    EXPECT_TRUE(sent_.Next(EventId::UnregisterSip, 1000));
    controller_->SetActivated(nullptr, 1);
    controller_->SetSipAddress(nullptr, "");
    // An empty address is stored as the bare scheme, so Register has to treat "sip:" as empty as
    // well.
    EXPECT_EQ(controller_->GetSipAddress(), "sip:");
    EXPECT_FALSE(controller_->Register(nullptr));
    EXPECT_EQ(sent_.Count(EventId::SetSipUserInfo), 0u);
}

TEST_F(SipControllerTest, AClosedSocketDefersTheRegistrationUntilItOpens)
{
    Config::GetInstance()->SetSipActivated(1);
    Config::GetInstance()->SetSipAddress("sip:carol@example.org");
    RecordingView view(false);
    view.AttachToController();
    // The view is attached before this call so that it hears the state the load leads to. The
    // account is activated and complete, so the closed socket is what holds the registration back.
    controller_->LoadConfig(false);
    EXPECT_EQ(sent_.Count(EventId::SetSipUserInfo), 0u);
    EXPECT_EQ(view.states.back(), SipAccountState::kNotRegistered);
    // Opening the socket is enough to send the waiting registration; the test makes no Register
    // call.
    controller_->SetSocketOpen(true);
    EXPECT_TRUE(sent_.Next(EventId::SetSipUserInfo, 1000));
    view.DetachFromController();
}

TEST_F(SipControllerTest, ThePasswordGoesOnlyToViewsThatShowItAndDetachedViewsHearNothing)
{
    RecordingView page(true), statusBar(false), gone(false);
    page.AttachToController();
    statusBar.AttachToController();
    gone.AttachToController();
    gone.DetachFromController();
    Config::GetInstance()->SetSipAddress("sip:dan@example.org");
    Config::GetInstance()->SetSipPwd("s3cret");
    controller_->LoadConfig(true);
    EXPECT_EQ(page.passwords.back(), "s3cret");
    // Covers the attaching as well as the load: neither may hand the password to a view that does
    // not show it.
    EXPECT_TRUE(statusBar.passwords.empty());
    EXPECT_EQ(statusBar.addresses.back(), "sip:dan@example.org");
    EXPECT_EQ(gone.addresses.size(), 1u); // only what it was told while attached
    page.DetachFromController();
    statusBar.DetachFromController();
}

TEST_F(SipControllerTest, ALoginFailureShowsOneBoxUntilASuccess)
{
    OpenAccount("erin@example.org");
    RecordingView view(false);
    view.AttachToController();
    // The number in the caption is 6000 plus the response code: 401 gives 6401, and the code 1
    // further down gives 6001.
    controller_->SipRegisterResponseEvent(401);
    // The repeated failure reaches the view again but opens no second box.
    controller_->SipRegisterResponseEvent(401);
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].caption, Caption("Login error (no. %d)", 6401));
    EXPECT_EQ(view.results, (std::vector<int32_t>{6, 6}));
    controller_->SipRegisterResponseEvent(302); // no change, still told
    // A success arms the box again, so the next failure shows one. The view hears 4 for this
    // success and 6 for the failures.
    controller_->SipRegisterResponseEvent(200);
    controller_->SipRegisterResponseEvent(1);
    ASSERT_EQ(ui_->boxes.size(), 2u);
    EXPECT_EQ(ui_->boxes[1].caption, Caption("Login error (no. %d)", 6001));
    EXPECT_EQ(view.results, (std::vector<int32_t>{6, 6, 6, 4, 6}));
    view.DetachFromController();
}

TEST_F(SipControllerTest, ApplyingAndLoggingInIsTrueOnlyForARegistration)
{
    OpenAccount("fay@example.org");
    // The response has to come from inside the wait, since a result given before or after it would
    // not end the dialog.
    ui_->whileWaiting = [this] { controller_->SipRegisterResponseEvent(200); };
    EXPECT_TRUE(controller_->ApplySettingsAndLogin(nullptr));
    EXPECT_EQ(controller_->GetLastAnswer(), 0);
    EXPECT_EQ(Config::GetInstance()->GetSipAddress(), "sip:fay@example.org");

    // No result within the time is no success.
    ui_->whileWaiting = nullptr;
    // With no script the wait ends as timed out, which gets the number 6001. The scripted answer
    // is still kYes here, and GetLastAnswer reports that as 1.
    EXPECT_FALSE(controller_->ApplySettingsAndLogin(nullptr));
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].caption, Caption("Login error (no. %d)", 6001));
    EXPECT_EQ(controller_->GetLastAnswer(), 1);

    ui_->whileWaiting = [this] { controller_->SipRegisterResponseEvent(404); };
    // Declining the box is told apart from accepting it: GetLastAnswer gives 2 instead of 1. This
    // run shows its own box although no success lies between it and the previous failure.
    ui_->answer = SipFlowUi::kNo;
    EXPECT_FALSE(controller_->ApplySettingsAndLogin(nullptr));
    EXPECT_EQ(ui_->boxes.back().caption, Caption("Login error (no. %d)", 6404));
    EXPECT_EQ(controller_->GetLastAnswer(), 2);
}

TEST_F(SipControllerTest, ACreatedAccountIsStoredRegisteredAndReported)
{
    controller_->SetSocketOpen(true);
    ui_->whileWaiting = [this]
    {
        // The order matters: the account answer makes the controller store the account and
        // register it, and the 200 then answers that registration.
        Answer(posted_.back(), AccountBody());
        controller_->SipRegisterResponseEvent(200);
    };
    // The password is full of characters with a meaning in a form body, and must still come back
    // unchanged in the registration and the settings.
    EXPECT_TRUE(controller_->CreateAccount(CreateUser("N", "O", "", "Neo", "pw+&%=1", "n@x.org", "en"),
                                           nullptr, true));
    EXPECT_EQ(controller_->GetLastAnswer(), 0);
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].caption, Caption("Successful account creation"));
    EXPECT_NE(ui_->boxes[0].message.find("neo@example.org"), std::string::npos);
    RefPtr<Event> event = sent_.Next(EventId::SetSipUserInfo, 1000);
    ASSERT_TRUE(event);
    const SipUserInfo& info = static_cast<SetSipUserInfoEvent&>(*event).info;
    EXPECT_EQ(info.GetSipAddress(), "sip:neo@example.org");
    EXPECT_EQ(info.GetPassword(), "pw+&%=1");
    EXPECT_EQ(info.GetPort(), 5070);
    EXPECT_EQ(info.GetRegistrationTimeS(), 600);
    // Saved at once: the profile holds the account, its password not in clear.
    Config::GetInstance()->Save();
    const std::string file = config_test::ReadTextFile(profile_);
    EXPECT_NE(file.find("sip:neo@example.org"), std::string::npos);
    EXPECT_EQ(file.find("pw+&%=1"), std::string::npos);
    EXPECT_EQ(Config::GetInstance()->GetSipPwd(), "pw+&%=1");
    // No test step activated the account, so the 2 was set by the flow itself.
    EXPECT_EQ(Config::GetInstance()->GetSipActivated(), 2);
    EXPECT_EQ(controller_->GetAccountService()->GetPendingCount(), 0u);
}

TEST_F(SipControllerTest, RefusalsTimeOutsAndFailuresEndTheFlowWithTheirNumber)
{
    struct Case
    {
        const char* what;
        std::function<void()> during;
        std::string caption;
    };
    // The caption number tells the source of the failure. A return code of the service is added to
    // 2000, so 441 gives 2441; a connection result is added to 4000, so 7 gives 4007. A wait that
    // runs out without an answer is numbered 4028, in the same range.
    const std::vector<Case> cases = {
        {"name taken", [this] { Answer(posted_.back(), "<returncode>441</returncode>"); },
         Caption("Account creation failed (no. %d)", 2441)},
        {"no connection", [this] { Answer(posted_.back(), "", 7); },
         Caption("Account creation failed (no. %d)", 4007)},
        {"no answer", [] {}, Caption("Account creation failed (no. %d)", 4028)},
    };
    controller_->SetSocketOpen(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui_->boxes.clear();
        ui_->whileWaiting = c.during;
        ui_->answer = SipFlowUi::kYes;
        EXPECT_FALSE(controller_->CreateAccount(CreateUser("a", "b", "", "taken", "pw1234", "a@b.org", "en"),
                                                nullptr, false));
        EXPECT_EQ(controller_->GetLastAnswer(), 1);
        ASSERT_EQ(ui_->boxes.size(), 1u);
        EXPECT_EQ(ui_->boxes[0].caption, c.caption);
        // Holds for the unanswered row too: a flow that times out takes its request off the
        // pending list, which is what makes a later answer to it harmless.
        EXPECT_EQ(controller_->GetAccountService()->GetPendingCount(), 0u);
        EXPECT_EQ(sent_.Count(EventId::SetSipUserInfo), 0u);
    }
    // A late answer to the request that timed out stores nothing.
    Answer(posted_.back(), AccountBody());
    // Entirely empty, not "sip:", because no address was ever set in this test.
    EXPECT_EQ(controller_->GetSipAddress(), "");
}

TEST_F(SipControllerTest, A452IsSentAgainOnceWithoutLanguageWhileTheFlowWaits)
{
    controller_->SetSocketOpen(true);
    ui_->whileWaiting = [this]
    {
        Answer(posted_.back(), "<returncode>452</returncode>");
        // The second request is posted from within Answer, so it is there at once. The assertion
        // leaves just this lambda, and keeps the next line from reading past the end of posted_.
        ASSERT_EQ(posted_.size(), 2u);
        EXPECT_NE(posted_[1]->GetPostData().find("&language=&"), std::string::npos);
        // Answers the repeated request with the same refusal; the count of 2 after the flow shows
        // that no third one was sent, and the box carries 2000 + 452.
        Answer(posted_.back(), "<returncode>452</returncode>");
    };
    EXPECT_FALSE(controller_->CreateAccount(CreateUser("a", "b", "", "abc", "pw1234", "a@b.org", "xx"),
                                            nullptr, false));
    EXPECT_EQ(posted_.size(), 2u);
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].caption, Caption("Account creation failed (no. %d)", 2452));
}

TEST_F(SipControllerTest, ASuggestionFailureIsShownForTheSuggestionAndTheImportGoesOn)
{
    controller_->SetSocketOpen(true);
    RecordingView form(false);
    form.AttachToController();
    const int32_t cookie = controller_->SuggestUserName({"a", "b", "c", ""}, nullptr, false);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(CookieOf(posted_[0]), cookie);
    // Kept by hand because posted_.back() will be the import's request once the flow has started.
    const RefPtr<HttpConnection> suggestion = posted_[0];
    ui_->whileWaiting = [this, suggestion]
    {
        // A failure of the older request arrives in the middle of the import. It shows its own
        // box, but must not end a wait that belongs to another request.
        Answer(suggestion, "", 7);
        EXPECT_TRUE(ui_->IsWaiting());
        Answer(posted_.back(), AccountBody());
        controller_->SipRegisterResponseEvent(200);
    };
    EXPECT_TRUE(controller_->ImportAccount("NEO", "pw", nullptr, false));
    // The name was given as "NEO" and is sent in lower case.
    EXPECT_NE(posted_.back()->GetPostData().find("username=neo&"), std::string::npos);
    ASSERT_EQ(ui_->boxes.size(), 2u);
    EXPECT_EQ(ui_->boxes[0].caption, Caption("Suggest username failed (no. %d)", 4007));
    EXPECT_EQ(ui_->boxes[1].caption, Caption("Successful account import"));
    EXPECT_EQ(form.suggestFailures, 1);
    // Taken but not saved: the options window writes it with its Apply.
    EXPECT_EQ(Config::GetInstance()->GetSipAddress(), "");
    controller_->SaveConfig(false, true);
    EXPECT_EQ(Config::GetInstance()->GetSipAddress(), "sip:neo@example.org");
    form.DetachFromController();
}

TEST_F(SipControllerTest, ACancelledImportRemovesItsRequest)
{
    controller_->SetSocketOpen(true);
    ui_->endWithout = SipFlowUi::kCancelled;
    EXPECT_FALSE(controller_->ImportAccount("bob", "pw", nullptr, false));
    // A cancelled flow leaves the same 1 as an accepted failure box, so this value alone does not
    // tell the two apart.
    EXPECT_EQ(controller_->GetLastAnswer(), 1);
    EXPECT_TRUE(ui_->boxes.empty());
    // Removing the request also aborts its connection.
    EXPECT_TRUE(posted_.back()->IsAborted());
    EXPECT_EQ(controller_->GetAccountService()->GetPendingCount(), 0u);
}

TEST_F(SipControllerTest, SuggestedNamesAndTheirDomainAreKeptOnlyFromASuccess)
{
    RecordingView form(false);
    form.AttachToController();
    // Until a suggestion succeeds, the domain comes from the account service settings.
    EXPECT_EQ(controller_->GetDomain(), "default.example");
    controller_->SuggestUserName({}, nullptr, true);
    Answer(posted_.back(),
           "<returncode>200</returncode><body><username>x1</username><domain>s.example</domain>"
           "</body>");
    controller_->SuggestUserName({}, nullptr, true);
    Answer(posted_.back(), "<returncode>441</returncode>");
    EXPECT_EQ(form.suggested, (std::vector<int32_t>{200, 441}));
    // The notice for the 441 overwrote lastNames as well, so finding "x1" here means the
    // controller passed on the names it had kept from the success.
    EXPECT_EQ(form.lastNames, (std::vector<std::string>{"x1"}));
    EXPECT_EQ(controller_->GetDomain(), "s.example");
    EXPECT_TRUE(ui_->boxes.empty()); // silent
    form.DetachFromController();
}

} // namespace
