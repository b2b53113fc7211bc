// Guards the update check against a real update service (nginx on 127.0.0.1, HTTP and HTTPS):
// the request carries the build, product line, platform and language as the service's log
// shows; over HTTPS an answer from a server the configured CA does not vouch for is no answer;
// a newer build is offered to the views and in the update-available dialog and stored; an
// answer for another product line ("line=205") or with the own build offers nothing; a second
// check while one runs changes nothing; "Install now..." is off during a conference; no check
// runs in kiosk mode, and none at start-up with --no-update-check; after an update the news page
// opens once, and the news and the details' links open only as web addresses.
#include <curl/curl.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/update/update_controller.h"
#include "gui/update/update_dialogs.h"
#include "gui/update/update_transfers.h"
#include "gui/update/updates.h"
#include "http_test_peers.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"
#include "mods/http/http_connection_manager.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"

namespace
{

using namespace http_test;

// Members are destroyed in reverse order, so the server object goes before the directory it serves
// from.
struct Peers
{
    TempDir dir;
    TestCertificates certs;
    NginxPeer nginx;
};

// What a view was told.
class RecordingView : public UpdateView
{
public:
    // Information that was not parsed is dropped, so offered.parsed stays false until a real offer
    // arrives. The tests read that as "nothing was offered".
    void UpdateInfoReceived(const UpdateCheckParams& info) override
    {
        if (info.parsed)
            offered = info;
    }
    void CheckingChanged(bool now) override { checking = now; }
    // Finished and answered are kept apart because a failed check also finishes. The parameter
    // hides the member of the same name, hence the this->.
    void CheckFinished(bool answered) override
    {
        finished = true;
        this->answered = answered;
    }
    UpdateCheckParams offered;
    bool checking = false;
    bool finished = false;
    bool answered = false;
};

// The toolkit, the HTTP thread and nginx are started once for the suite; the profile, controller
// and view are new for each test. A test writes the service's answer, makes a controller, starts a
// check and calls Deliver, after which the view and the dialog can be examined.
class UpdateServiceTest : public ::testing::Test
{
protected:
    // libcurl is initialised before the connection manager's thread starts, since its global
    // set-up should not run beside other use of the library. A failed start of nginx is only
    // recorded here; SetUp turns it into a failure of each test.
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        toolkit_ = StartToolkitOnTestDisplay("update_service_test");
        // As in the client: the toolkit's own log boxes would wait for a click.
        wxLog::EnableLogging(false);
        HttpConnectionManager::GetInstance()->Run(HttpConnectionManager::kThreadName);
        peers_ = new Peers();
        started_ = peers_->certs.Make(peers_->dir) && peers_->nginx.Start(peers_->dir, peers_->certs);
    }
    // The manager is stopped and given up to 10 s to end before it is deleted, and
    // curl_global_cleanup comes last, because no thread may still be using libcurl then.
    static void TearDownTestSuite()
    {
        delete peers_;
        peers_ = nullptr;
        HttpConnectionManager::GetInstance()->Stop();
        HttpConnectionManager::GetInstance()->Wait(10000);
        HttpConnectionManager::DeleteInstance();
        if (toolkit_)
            StopToolkit();
        curl_global_cleanup();
    }
    // A missing display skips the test, whereas a server that did not start fails it.
    void SetUp() override
    {
        if (!toolkit_)
            SKIP_WITHOUT("no X server (Xvfb) available");
        ASSERT_TRUE(started_) << "could not start nginx";
        pieces_.Ensure<Language, GlobalConfig, Config, ConferenceModel>();
        Language::GetInstance()->SetLanguage(0);
        ASSERT_TRUE(Config::GetInstance()->Load(profile_.File("profile.ini")));
        // With the reminder off and 0 stored, an offer is shown because its build is higher than
        // the stored one. A test that wants the dialog depends on this start.
        Config::GetInstance()->SetUpdateRemind(false);
        Config::GetInstance()->SetUpdateNewerVersionNumber(0);
    }
    // The view lets go of the controller before the controller is destroyed. The idle pass then
    // deletes windows whose destruction the toolkit had put off, while the configuration still
    // exists.
    void TearDown() override
    {
        view_.DetachFromController();
        controller_.reset();
        wxTheApp->ProcessIdle();
        pieces_.End<Config>();
    }

    // The service's answer to the check.
    static void Answer(const std::string& text)
    {
        // The file is plain text despite its name. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(WriteTextFile(peers_->dir.File("www/svc/updatechecker.php"), text));
    }

    // Assigning the new controller destroys the previous one, so a test that makes several
    // detaches the view first. An empty caFile is used with plain HTTP, where no certificate is
    // checked.
    void MakeController(const std::string& address, const std::string& caFile, bool justUpdated = false)
    {
        UpdateController::Surroundings around;
        around.serviceAddress = address;
        around.caFile = caFile;
        around.justUpdated = justUpdated;
        around.dataDirectory = profile_.Path();
        controller_ = std::make_unique<UpdateController>(around);
        view_.AttachToController(controller_.get());
    }

    // Waits for the running check's request to end and hands it over as the event bridge does.
    void Deliver()
    {
        // The reference keeps the request alive while it is waited for. Any result other than
        // NotRun ends the wait, including a failed transfer, so tests of refused answers use this
        // too. Until OnHttpResponse is called the controller considers the check running, even if
        // the server has long answered.
        RefPtr<HttpConnection> request = controller_->GetCheckRequest();
        ASSERT_TRUE(request);
        ASSERT_TRUE(WaitUntil([&] { return request->GetResult() != HttpResult::NotRun; }, 30000));
        controller_->OnHttpResponse(request);
    }

    static bool toolkit_;
    static bool started_;
    static Peers* peers_;
    TempDir profile_;
    std::unique_ptr<UpdateController> controller_;
    RecordingView view_;

protected:
    ClientPieces pieces_;
};

// UpdateLinksTest inherits the suite functions but is a suite of its own, so these are set up and
// torn down a second time. TearDownTestSuite therefore leaves peers_ null, ready for new peers.
bool UpdateServiceTest::toolkit_ = false;
bool UpdateServiceTest::started_ = false;
Peers* UpdateServiceTest::peers_ = nullptr;

const char kOffer[] = "line=19\nos=linux\nbuild=99999\n"
                      "line=20\nos=linux\nbuild=2788\nname=VORLAN 1.5.2788\ndate=2026-12-29\n"
                      "binary=https://127.0.0.1/vorlan\nlicensetext=https://127.0.0.1/license.txt\n"
                      "info=https://127.0.0.1/changes.html\nnote=\"Faster file transfer\"\n";

TEST_F(UpdateServiceTest, ANewerBuildOverHttpsIsOfferedAndStored)
{
    // The folder is shared by the whole suite and may be there from an earlier test, so the result
    // of mkdir is not looked at.
    mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    Answer(kOffer);
    MakeController(peers_->nginx.HttpsUrl("/svc"), peers_->certs.caCert);
    // The running build must be below 2788 for the offer to count as newer.
    const int32_t own = GlobalConfig::GetInstance()->GetBuildNumber();
    controller_->CheckForUpdate(false, false, true, false);
    EXPECT_TRUE(view_.checking);
    // A second check while this one runs changes nothing.
    const RefPtr<HttpConnection> first = controller_->GetCheckRequest();
    // The flags differ from those of the first call, so a controller that took them over would be
    // noticed later. The same request object afterwards shows that no new request was made.
    controller_->CheckForUpdate(true, true, false, true);
    EXPECT_TRUE(controller_->GetCheckRequest() == first);
    Deliver();
    EXPECT_FALSE(view_.checking);
    EXPECT_TRUE(view_.finished && view_.answered);
    EXPECT_EQ(view_.offered.build, 2788);
    EXPECT_EQ(view_.offered.name, "VORLAN 1.5.2788");
    EXPECT_EQ(view_.offered.note, "Faster file transfer");
    EXPECT_TRUE(controller_->GetInfo().IsValid());
    // The first check's flags hold: the offer is shown (the reminder is off, but the build is new).
    ASSERT_NE(controller_->GetCheckDialog(), nullptr);
    EXPECT_TRUE(controller_->GetCheckDialog()->IsShown());
    // Installing waits until the conference is left.
    wxWindow* install = controller_->GetCheckDialog()->FindWindow(wxID_OK);
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->IsEnabled());
    controller_->SetInConference(true);
    EXPECT_FALSE(install->IsEnabled());
    controller_->SetInConference(false);
    EXPECT_TRUE(install->IsEnabled());
    EXPECT_EQ(Config::GetInstance()->GetUpdateNewerVersionNumber(), 2788);
    EXPECT_EQ(Config::GetInstance()->GetUpdateLastCheckedProductLine(), 20);
    const std::string query =
        "GET /svc/updatechecker.php?current=" + std::to_string(own) + "&line=20&os=linux&lang=en&ver=0";
    const std::string log = peers_->nginx.AccessLog();
    // The log puts the port before the request, so searching for the HTTPS port and the query
    // together proves that the request did not go over plain HTTP.
    EXPECT_NE(log.find(std::to_string(peers_->nginx.httpsPort) + " " + query), std::string::npos) << log;
}

TEST_F(UpdateServiceTest, AServerTheCaDoesNotVouchForGivesNoAnswer)
{
    mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    Answer(kOffer);
    // The same server and the same offer as in the test before; only the CA file differs, so the
    // missing answer can come from nothing but the certificate check.
    MakeController(peers_->nginx.HttpsUrl("/svc"), peers_->certs.otherCaCert);
    controller_->CheckForUpdate(false, false, true, false);
    Deliver();
    EXPECT_TRUE(view_.finished);
    EXPECT_FALSE(view_.answered);
    EXPECT_FALSE(view_.offered.parsed);
    EXPECT_EQ(controller_->GetCheckDialog(), nullptr);
}

TEST_F(UpdateServiceTest, AnotherProductLineOrTheOwnBuildOffersNothing)
{
    mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    const std::string own = std::to_string(GlobalConfig::GetInstance()->GetBuildNumber());
    // Both links are present in each answer, so a missing way to install cannot be the reason that
    // nothing is offered. The rows differ from a good offer in one point each: product line,
    // build, platform.
    const std::string links = "binary=http://127.0.0.1/vorlan\nlicensetext=http://127.0.0.1/license.txt\n";
    for (const std::string& answer :
         {"line=205\nos=linux\nbuild=99999\n" + links, "line=20\nos=linux\nbuild=" + own + "\n" + links,
          "line=20\nos=windows\nbuild=99999\n" + links})
    {
        SCOPED_TRACE(answer);
        Answer(answer);
        // The view starts afresh in each round, and is replaced only while no controller holds it,
        // which is why the round ends by detaching it.
        view_ = RecordingView();
        MakeController(peers_->nginx.HttpUrl("/svc"), std::string());
        controller_->CheckForUpdate(false, false, true, true);
        Deliver();
        // An answer without an offer is still an answer, unlike a failed transfer.
        EXPECT_TRUE(view_.finished && view_.answered);
        EXPECT_FALSE(view_.offered.parsed);
        EXPECT_EQ(controller_->GetCheckDialog(), nullptr);
        view_.DetachFromController();
        controller_.reset();
    }
}

TEST_F(UpdateServiceTest, KioskModeChecksNeverAndTheSwitchStopsTheStartupCheck)
{
    // Kiosk mode forbids both kinds of check. The other three settings stop only the one at
    // start-up, so a check from the menu stays possible.
    const struct
    {
        bool kiosk;
        bool noUpdateCheck;
        bool checkForUpdates; // the options' switch
        bool wizardRunning;
        bool allowed;
        bool atStartup;
    } cases[] = {
        {false, false, true, false, true, true}, {true, false, true, false, false, false},
        {false, true, true, false, true, false}, {false, false, false, false, true, false},
        {false, false, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.kiosk << c.noUpdateCheck << c.checkForUpdates << c.wizardRunning);
        kioskMode = c.kiosk;
        noUpdateCheck = c.noUpdateCheck;
        Config::GetInstance()->SetGeneralCheckForUpdates(c.checkForUpdates);
        Config::GetInstance()->SetWizardStarted(c.wizardRunning);
        EXPECT_EQ(Updates::IsCheckAllowed(), c.allowed);
        EXPECT_EQ(Updates::IsStartupCheckWanted(), c.atStartup);
        // The menu's "Check for updates" follows.
        CommandRegistry& registry = CommandRegistry::Get();
        // The registry outlives the round, so the command is registered anew for each case and
        // removed again.
        RegisterUpdateCommands(registry);
        EXPECT_EQ(registry.IsAvailable(MainCommand::CheckForUpdates), c.allowed);
        registry.Unregister(MainCommand::CheckForUpdates);
    }
    // These flags are global and would otherwise carry the last case's values into later tests.
    kioskMode = false;
    noUpdateCheck = false;
}

TEST_F(UpdateServiceTest, ACaFileWithTheRightCaSecondVouchesForTheService)
{
    mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    Answer(kOffer);
    const std::string bundle = profile_.File("bundle.crt");
    // The CA that signed the server's certificate stands second, so a loader that read only the
    // first certificate of the file would fail here.
    ASSERT_TRUE(
        WriteTextFile(bundle, ReadTextFile(peers_->certs.otherCaCert) + ReadTextFile(peers_->certs.caCert)));
    MakeController(peers_->nginx.HttpsUrl("/svc"), bundle);
    controller_->CheckForUpdate(false, false, true, false);
    Deliver();
    EXPECT_TRUE(view_.finished && view_.answered);
    EXPECT_EQ(view_.offered.build, 2788);
}

TEST_F(UpdateServiceTest, AnAnswerAboveItsLimitIsNoAnswer)
{
    mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    std::string answer = kOffer;
    // Filling up with line breaks changes the size but no value. One byte above the limit is
    // refused, and the same text cut to exactly the limit is accepted further down.
    answer.resize(UpdateTransfers::MaxBodyBytes(UpdateTransfers::Kind::Check) + 1, '\n');
    Answer(answer);
    MakeController(peers_->nginx.HttpUrl("/svc"), std::string());
    controller_->CheckForUpdate(false, false, true, false);
    Deliver();
    EXPECT_TRUE(view_.finished);
    EXPECT_FALSE(view_.answered);
    EXPECT_FALSE(view_.offered.parsed);
    answer.resize(UpdateTransfers::MaxBodyBytes(UpdateTransfers::Kind::Check));
    Answer(answer);
    view_.finished = view_.answered = false;
    // The same controller is used again, so this also shows that a refused answer ends the check
    // and does not block the next one.
    controller_->CheckForUpdate(false, false, true, false);
    Deliver();
    EXPECT_TRUE(view_.answered);
    EXPECT_EQ(view_.offered.build, 2788);
}

TEST_F(UpdateServiceTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    UpdateTransfers transfers(nullptr, nullptr, peers_->certs.caCert);
    // Get hands back no request for these schemes, so nothing is started that would have to be
    // aborted.
    for (const char* url :
         {"file:///etc/hostname", "ftp://127.0.0.1/vorlan", "dict://127.0.0.1/d:x", "gopher://x/"})
        EXPECT_FALSE(transfers.Get(url, UpdateTransfers::Kind::Licence)) << url;
    // The third address has no scheme and must be accepted as well. Only the acceptance matters,
    // so each request is aborted without waiting for its result.
    for (const std::string& url : {peers_->nginx.HttpUrl("/hello.txt"), peers_->nginx.HttpsUrl("/hello.txt"),
                                   "127.0.0.1:" + std::to_string(peers_->nginx.httpPort) + "/hello.txt"})
    {
        RefPtr<HttpConnection> request = transfers.Get(url, UpdateTransfers::Kind::Licence);
        EXPECT_TRUE(request) << url;
        UpdateTransfers::Abort(request);
    }
}

TEST_F(UpdateServiceTest, NoServiceNoCheck)
{
    MakeController(std::string(), std::string());
    // The check ends within this call, as there is no request to wait for; hence no Deliver.
    controller_->CheckForUpdate(false, false, true, true);
    EXPECT_TRUE(view_.finished);
    EXPECT_FALSE(view_.answered);
    EXPECT_FALSE(controller_->IsChecking());
}

// After an update the first answer's news page opens once, and only a web address opens (without
// a shell); links clicked in the details open only as web addresses too.
class UpdateLinksTest : public UpdateServiceTest
{
protected:
    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        // This script takes the place of the desktop's opener and appends the address it is handed
        // to a file, one per line. Its folder goes to the front of PATH so that it is found first
        // and no browser starts.
        ASSERT_TRUE(WriteTextFile(tools_.File("xdg-open"),
                                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + tools_.File("opened") + "'\n",
                                  0755));
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        setenv("PATH", (tools_.Path() + ":" + savedPath_).c_str(), 1);
        mkdir(peers_->dir.File("www/svc").c_str(), 0755);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath_.c_str(), 1);
        UpdateServiceTest::TearDown();
    }
    // The answer has neither a download page nor links to install from, so it offers nothing and
    // only its news line can have an effect.
    void Check(const std::string& news)
    {
        Answer("line=20\nos=linux\nbuild=1\nnews=" + news + "\n");
        controller_->CheckForUpdate(false, false, false, false);
        Deliver();
    }
    // Waits until the opener was handed the address, and gives all it was handed.
    std::string OpenedAfter(const std::string& url)
    {
        // The opener is a process of its own and writes at some later time, so the file is polled
        // for up to 20 s. The whole content is returned to let a test notice addresses that should
        // not be there.
        EXPECT_TRUE(WaitUntil(
            [&] { return ReadTextFile(tools_.File("opened")).find(url) != std::string::npos; }, 20000));
        return ReadTextFile(tools_.File("opened"));
    }

    TempDir tools_;
    std::string savedPath_;
};

TEST_F(UpdateLinksTest, TheNewsPageOpensOnceAfterAnUpdateAndOnlyAsAWebAddress)
{
    MakeController(peers_->nginx.HttpUrl("/svc"), std::string(), true);
    Check("file:///etc/passwd"); // not a web address; the news is done for this run
    Check("http://127.0.0.1/later");
    view_.DetachFromController();
    MakeController(peers_->nginx.HttpUrl("/svc"), std::string(), false);
    Check("http://127.0.0.1/not-after-an-update");
    view_.DetachFromController();
    MakeController(peers_->nginx.HttpUrl("/svc"), std::string(), true);
    Check("https://127.0.0.1/news");
    Check("https://127.0.0.1/again");
    view_.DetachFromController();
    MakeController(peers_->nginx.HttpUrl("/svc"), std::string(), true);
    // That something was not opened cannot be waited for, so this last address serves as an end
    // mark. The file must then hold only "news" and "last": the refused file address used up the
    // first controller's one chance, the second was not made after an update, and "again" came too
    // late.
    Check("https://127.0.0.1/last");
    EXPECT_EQ(OpenedAfter("https://127.0.0.1/last"), "https://127.0.0.1/news\nhttps://127.0.0.1/last\n");
}

TEST_F(UpdateLinksTest, TheDetailsOfferTheDownloadPageAndOpenOnlyWebAddresses)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "details");
    auto* panel = new UpdateCheckPanel(frame, nullptr, false, nullptr);
    UpdateCheckParams info;
    // There is no program or licence link, so this cannot be installed from here, and the download
    // address is one that must not open.
    info.Parse("name=VORLAN 2\ndownload=file:///etc/passwd\ninfo=https://127.0.0.1/changes\nnote=\"\"\n");
    panel->UpdateInfoReceived(info);
    // Not installable from here: the details open by themselves with the download page.
    EXPECT_FALSE(panel->IsCollapsed());
    std::vector<wxHyperlinkCtrl*> links;
    for (wxWindow* child : panel->GetChildren())
    {
        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child))
            links.push_back(link);
    }
    ASSERT_EQ(links.size(), 2u);
    for (wxHyperlinkCtrl* link : links)
    {
        EXPECT_TRUE(link->IsShown());
        // The click is sent as an event to both links. The download link is shown like the other,
        // but only the https address may reach the opener.
        wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(click);
    }
    // A note of two quotes is no note.
    auto* note = dynamic_cast<wxTextCtrl*>(panel->FindWindow("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->IsShown());
    EXPECT_EQ(OpenedAfter("https://127.0.0.1/changes"), "https://127.0.0.1/changes\n");
    // Destroying a frame is put off until the toolkit is idle, so the idle pass deletes it, and
    // the panel with it, before the test ends.
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
