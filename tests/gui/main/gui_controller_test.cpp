// Guards the GUI controller on real toolkit windows under a private X server: the quit question
// (Yes quits, No keeps the program, a cleared "Ask me again" stops the question, the setting
// and the skip flag leave it out), hiding the program in the tray and bringing back exactly
// the windows that were open (only where a tray exists, with the tray menu naming the
// state), quitting while an answered dialog's ShowModal has not yet returned (the dialog stays
// its owner's to destroy), and notification pop-ups that appear only as the settings
// allow, stack upwards and go after their display time, each with its own picture from the
// icon theme rather than the resources' plain stand-in mark.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/aspects.h"
#include "client_process.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/resources.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/notification_window.h"
#include "gui/main/task_bar_icon.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

// What the user does with the next message box: the button and whether the check box stays checked.
struct Answer
{
    int button;
    bool keepChecked = true;
};

// Answers the next modal message box as soon as it runs; remembers its caption and text.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(Answer answer) : answer_(answer)
    {
        wxTheApp->CallAfter([this] { Poll(); });
    }
    bool answered = false;
    std::string caption;

private:
    void Poll()
    {
        for (wxWindow* window : wxTopLevelWindows)
        {
            auto* box = dynamic_cast<MessageBoxW*>(window);
            if (!box || !box->IsModal())
                continue;
            caption = FromWx(box->GetTitle());
            for (wxWindow* child : box->GetChildren())
                Press(child, box);
            return;
        }
        wxTheApp->CallAfter([this] { Poll(); });
    }
    void Press(wxWindow* window, MessageBoxW* box)
    {
        if (auto* check = dynamic_cast<wxCheckBox*>(window))
            check->SetValue(answer_.keepChecked);
        for (wxWindow* child : window->GetChildren())
            Press(child, box);
        if (auto* button = dynamic_cast<wxButton*>(window); button && button->GetId() == answer_.button)
        {
            answered = true;
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            // After the check box was set, whatever the order of the children.
            wxTheApp->CallAfter([button, press]() mutable { button->ProcessWindowEvent(press); });
        }
        (void)box;
    }
    Answer answer_;
};

struct AspectRecorder : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == Aspect::ApplicationHidden || aspect == Aspect::TrayIconShown)
            seen.push_back({aspect, value});
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

// A tray host (trayer) on the test's X server while it lives.
class TrayHost
{
public:
    bool Start()
    {
        pid_ = fork();
        if (pid_ == 0)
        {
            setenv("DISPLAY", TestDisplay::Get().c_str(), 1);
            execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--height", "24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid_ > 0 && WaitUntil([] { return wxTaskBarIcon::IsAvailable(); }, 20000);
    }
    ~TrayHost()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

bool HaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Lets the toolkit run until the condition holds.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return WaitUntil(
        [&]
        {
            // The toolkit's own sources too (timers, window configuration).
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
            return condition();
        },
        timeoutMs);
}

class GuiControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        started = StartToolkitOnTestDisplay("gui_controller_test");
        if (!started)
            return;
        // As in the program: a toolkit message would otherwise wait for a click.
        wxLog::EnableLogging(false);
        // An event loop for the toolkit's timers while a test waits.
        loop = new wxGUIEventLoop();
        wxEventLoopBase::SetActive(loop);
    }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        wxEventLoopBase::SetActive(nullptr);
        delete loop;
        StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        pieces_.Ensure<Language, GlobalConfig, Config, ConferenceModel, GuiController>();
        ASSERT_TRUE(Config::GetInstance()->Load(profileDir.File("profile.ini")));
        Language::GetInstance()->SetLanguage(0);
    }
    void TearDown() override
    {
        pieces_.End<GuiController>();
        if (started)
        {
            for (wxWindow* window : wxTopLevelWindows)
                window->Destroy();
            wxTheApp->ProcessIdle();
        }
        pieces_.End<Config>();
        pieces_.End<Language>();
    }
    Gui* MakeMainWindow()
    {
        auto* gui = new Gui("", wxDefaultPosition, wxSize(400, 300));
        gui->Show();
        return gui;
    }

    static bool started;
    static wxGUIEventLoop* loop;
    TempDir profileDir;

protected:
    ClientPieces pieces_;
};
bool GuiControllerTest::started = false;
wxGUIEventLoop* GuiControllerTest::loop = nullptr;

TEST_F(GuiControllerTest, QuitAsksWhetherTheUserReallyWantsToGo)
{
    struct Case
    {
        const char* what;
        bool askSetting;
        bool skipQuestion;
        Answer answer; // button 0: no box expected
        bool quits;
        bool askAfterwards;
    };
    const Case cases[] = {
        {"Yes quits", true, false, {MessageBoxW::ResultYes}, true, true},
        {"Yes with the box cleared stops asking", true, false, {MessageBoxW::ResultYes, false}, true, false},
        {"No keeps the program and the setting", true, false, {MessageBoxW::ResultNo, false}, false, true},
        {"switched off: no question", false, false, {0}, true, false},
        {"skipped by the caller", true, true, {0}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Config::GetInstance()->SetAskOrHintCloseProgram(c.askSetting);
        pieces_.Ensure<GuiController>(); // a new one for each case
        Gui* gui = MakeMainWindow();
        GuiController* controller = GuiController::GetInstance();
        ASSERT_EQ(controller->GetGui(), gui);
        std::unique_ptr<BoxAnswerer> answerer;
        if (c.answer.button != 0)
            answerer = std::make_unique<BoxAnswerer>(c.answer);
        EXPECT_EQ(controller->QuitProgram(false, c.skipQuestion), c.quits);
        if (answerer)
        {
            EXPECT_TRUE(answerer->answered);
            EXPECT_EQ(answerer->caption, "Quit application");
        }
        EXPECT_EQ(controller->IsQuitting(), c.quits);
        EXPECT_EQ(Config::GetInstance()->GetAskOrHintCloseProgram(), c.askAfterwards);
        if (c.quits)
            EXPECT_TRUE(controller->QuitProgram(false, false)); // under way: no second question
        else
            EXPECT_TRUE(gui->IsShown());
        // Quitting destroys the main window; declining leaves it.
        wxTheApp->ProcessIdle();
        EXPECT_EQ(controller->GetGui() == nullptr, c.quits);
        if (!c.quits)
            gui->Destroy();
        pieces_.End<GuiController>();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(GuiControllerTest, QuitCommandOnTheMainWindowAsks)
{
    Config::GetInstance()->SetAskOrHintCloseProgram(true);
    Gui* gui = MakeMainWindow();
    BoxAnswerer answerer({MessageBoxW::ResultNo});
    wxCommandEvent command(wxEVT_MENU, MainCommand::Quit);
    gui->ProcessWindowEvent(command);
    EXPECT_TRUE(answerer.answered);
    EXPECT_FALSE(GuiController::GetInstance()->IsQuitting());

    // The language menu's command stores the choice and switches.
    wxCommandEvent german(wxEVT_MENU, MainCommand::FirstLanguage + 1);
    gui->ProcessWindowEvent(german);
    EXPECT_EQ(Language::GetInstance()->GetLanguageIndex(), 1);
    EXPECT_EQ(Config::GetInstance()->GetLanguageIndex(), 1);
}

TEST_F(GuiControllerTest, QuitLeavesAnEndedDialogToItsOwner)
{
    Config::GetInstance()->SetAskOrHintCloseProgram(false);
    MakeMainWindow();
    GuiController* controller = GuiController::GetInstance();
    // The dialog lives on the stack as the program's questions and hints do. It is answered,
    // and the quit comes before its ShowModal has returned (as under a nested modal loop): it
    // is no longer modal, yet still its caller's.
    Dialog hint(nullptr, wxID_ANY, "hint");
    wxTheApp->CallAfter(
        [&]
        {
            hint.EndModal(wxID_OK);
            EXPECT_FALSE(hint.IsModal());
            EXPECT_TRUE(hint.IsInShowModal());
            EXPECT_TRUE(controller->QuitProgram(true, true));
        });
    EXPECT_EQ(hint.ShowModal(), wxID_OK);
    EXPECT_FALSE(hint.IsInShowModal());
    EXPECT_FALSE(hint.IsBeingDeleted());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(controller->GetGui(), nullptr);
}

TEST_F(GuiControllerTest, NoTrayNoHiding)
{
    if (wxTaskBarIcon::IsAvailable())
        GTEST_SKIP() << "this display has a tray";
    Gui* gui = MakeMainWindow();
    GuiController* controller = GuiController::GetInstance();
    controller->ShowTrayIcon(true);
    EXPECT_FALSE(controller->HasTrayIcon());
    EXPECT_FALSE(controller->HideApplication());
    EXPECT_TRUE(gui->IsShown());
}

TEST_F(GuiControllerTest, TrayHidesAndBringsBackTheOpenWindows)
{
    if (!HaveProgram("trayer"))
        SKIP_WITHOUT("trayer is not installed");
    TrayHost tray;
    ASSERT_TRUE(tray.Start()) << "the tray host did not come up";
    Gui* gui = MakeMainWindow();
    auto* open = new wxFrame(nullptr, wxID_ANY, "open window");
    open->Show();
    auto* closed = new wxFrame(nullptr, wxID_ANY, "closed window");
    GuiController* controller = GuiController::GetInstance();
    AspectRecorder recorder;
    controller->Attach(&recorder);

    controller->ShowTrayIcon(true);
    ASSERT_TRUE(controller->HasTrayIcon());
    EXPECT_TRUE(controller->GetTrayIcon()->IsShown());
    EXPECT_NE(controller->GetTrayIcon()->GetToolTip().find("VORLAN"), std::string::npos);

    auto menuLabels = [&]
    {
        std::unique_ptr<wxMenu> menu(controller->GetTrayIcon()->CreatePopupMenu());
        std::vector<std::string> labels;
        for (wxMenuItem* item : menu->GetMenuItems())
            labels.push_back(item->IsSeparator() ? "-" : FromWx(item->GetItemLabelText()));
        return labels;
    };
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Hide program", "-", "Quit program"}));

    // The hint comes first; clearing "Remind me again" stops it.
    {
        BoxAnswerer answerer({MessageBoxW::ResultOk, false});
        controller->GetTrayIcon()->RunCommand(MainCommand::HideApplication);
        EXPECT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.caption, "Information");
    }
    EXPECT_TRUE(controller->IsApplicationHidden());
    EXPECT_FALSE(gui->IsShown());
    EXPECT_FALSE(open->IsShown());
    EXPECT_FALSE(Config::GetInstance()->GetAskOrHintHideVorlan());
    Language::GetInstance()->SetLanguage(1);
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Anwendung anzeigen", "-", "Anwendung beenden"}));
    Language::GetInstance()->SetLanguage(0);

    controller->GetTrayIcon()->RunCommand(MainCommand::ShowApplication);
    EXPECT_FALSE(controller->IsApplicationHidden());
    EXPECT_TRUE(gui->IsShown());
    EXPECT_TRUE(open->IsShown());
    EXPECT_FALSE(closed->IsShown()); // not open before, not opened now

    // Hidden again (no hint now), then the icon is switched off: the program comes back.
    EXPECT_TRUE(controller->HideApplication());
    controller->ShowTrayIcon(false);
    EXPECT_FALSE(controller->HasTrayIcon());
    EXPECT_TRUE(gui->IsShown());
    EXPECT_FALSE(controller->HideApplication());

    using Seen = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(recorder.seen, (Seen{{Aspect::TrayIconShown, 1},
                                   {Aspect::ApplicationHidden, 1},
                                   {Aspect::ApplicationHidden, 0},
                                   {Aspect::ApplicationHidden, 1},
                                   {Aspect::ApplicationHidden, 0},
                                   {Aspect::TrayIconShown, 0}}));
    controller->Detach(&recorder);
}

TEST_F(GuiControllerTest, NotificationsFollowTheSettings)
{
    Config* config = Config::GetInstance();
    struct Kind
    {
        NotificationKind kind;
        void (Config::*set)(bool);
    };
    const Kind kinds[] = {
        {NotificationKind::IncomingInvitation, &Config::SetNotificationTextIncomingInvitation},
        {NotificationKind::JoiningConference, &Config::SetNotificationTextJoiningConference},
        {NotificationKind::LeavingConference, &Config::SetNotificationTextLeavingConference},
        {NotificationKind::NewMember, &Config::SetNotificationTextNewMember},
        {NotificationKind::LeavingMember, &Config::SetNotificationTextLeavingMember},
        {NotificationKind::ReceivedChatMessage, &Config::SetNotificationTextReceivedChatMessage},
    };
    // Each kind's own switch turns off that kind only.
    for (const Kind& off : kinds)
    {
        (config->*off.set)(false);
        for (const Kind& k : kinds)
            EXPECT_EQ(GuiController::IsNotificationEnabled(k.kind), k.kind != off.kind);
        (config->*off.set)(true);
    }
    // The master switch turns off every kind.
    config->SetNotificationTextEnabled(false);
    for (const Kind& k : kinds)
        EXPECT_FALSE(GuiController::IsNotificationEnabled(k.kind));
    GuiController* controller = GuiController::GetInstance();
    EXPECT_FALSE(controller->ShowNotificationIfEnabled(NotificationKind::NewMember, "Anna Smith"));
    EXPECT_TRUE(controller->GetNotifications().empty());
    config->SetNotificationTextEnabled(true);
}

TEST_F(GuiControllerTest, NotificationsStackAndGoAfterTheirTime)
{
    GuiController* controller = GuiController::GetInstance();
    ASSERT_TRUE(controller->ShowNotificationIfEnabled(NotificationKind::ReceivedChatMessage, "Hello there",
                                                      "no_such_image", "New message"));
    controller->ShowNotification("Anna Smith");
    const std::vector<NotificationWindow*> shown = controller->GetNotifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->GetText(), "Hello there");
    EXPECT_EQ(shown[0]->GetTitleText(), "New message");
    EXPECT_TRUE(shown[0]->IsShown());
    // The second stands above the first, both at the right edge.
    EXPECT_EQ(shown[0]->GetSlot(), 0);
    EXPECT_EQ(shown[1]->GetSlot(), 1);
    EXPECT_LT(shown[1]->GetTargetPosition().y + shown[1]->GetSize().y, shown[0]->GetTargetPosition().y + 1);
    EXPECT_EQ(shown[1]->GetTargetPosition().x, shown[0]->GetTargetPosition().x);
    // They slide into their places.
    EXPECT_TRUE(RunUntil([&] { return shown[0]->GetPosition() == shown[0]->GetTargetPosition(); }));
    // A shorter pop-up above a taller one does not cover it either.
    controller->ShowNotification("Cleo", "no_such_image", "A heading long enough to take two lines here");
    controller->ShowNotification("Dan");
    ASSERT_EQ(controller->GetNotifications().size(), 4u);
    const NotificationWindow* tall = controller->GetNotifications()[2];
    const NotificationWindow* small = controller->GetNotifications()[3];
    ASSERT_GT(tall->GetSize().y, small->GetSize().y);
    EXPECT_LT(small->GetTargetPosition().y + small->GetSize().y, tall->GetTargetPosition().y + 1);
    controller->GetNotifications()[3]->Dismiss();
    controller->GetNotifications()[2]->Dismiss();

    // The first is clicked away: its place is free for the next one.
    shown[0]->Dismiss();
    ASSERT_EQ(controller->GetNotifications().size(), 1u);
    for (int tick = 0; tick < 10; ++tick)
        controller->OnTimer100ms();
    controller->ShowNotification("Bob Jones");
    ASSERT_EQ(controller->GetNotifications().size(), 2u);
    EXPECT_EQ(controller->GetNotifications()[1]->GetSlot(), 0);

    // Each goes once its own display time is over, not a tick earlier.
    for (int tick = 10; tick < NotificationWindow::kDisplayTicks - 1; ++tick)
        controller->OnTimer100ms();
    EXPECT_EQ(controller->GetNotifications().size(), 2u);
    controller->OnTimer100ms();
    ASSERT_EQ(controller->GetNotifications().size(), 1u);
    EXPECT_EQ(controller->GetNotifications()[0]->GetText(), "Bob Jones");
    for (int tick = 0; tick < 9; ++tick)
        controller->OnTimer100ms();
    EXPECT_EQ(controller->GetNotifications().size(), 1u);
    controller->OnTimer100ms();
    EXPECT_TRUE(controller->GetNotifications().empty());
    EXPECT_TRUE(RunUntil(
        []
        {
            for (wxWindow* window : wxTopLevelWindows)
                if (dynamic_cast<NotificationWindow*>(window))
                    return false;
            return true;
        }));
}

// Two pictures are the same when their sizes and every pixel agree.
bool SamePicture(const wxBitmap& one, const wxBitmap& other)
{
    if (!one.IsOk() || !other.IsOk() || one.GetSize() != other.GetSize())
        return false;
    const wxImage a = one.ConvertToImage();
    const wxImage b = other.ConvertToImage();
    const size_t bytes = size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

TEST_F(GuiControllerTest, NotificationsShowTheirOwnThemePictures)
{
    GuiController* controller = GuiController::GetInstance();
    const char* const images[] = {"invite_icon", "leave_icon", "filetransfer_icon"};
    std::vector<wxBitmap> pictures;
    for (const char* image : images)
    {
        SCOPED_TRACE(image);
        controller->ShowNotification("Anna Smith", image);
        const wxBitmap picture = controller->GetNotifications().back()->GetPicture();
        ASSERT_TRUE(picture.IsOk());
        EXPECT_EQ(picture.GetSize(), wxSize(32, 32));
        // Not the resources' stand-in mark of that name.
        EXPECT_FALSE(SamePicture(picture, GetResourceBitmap(image)));
        for (const wxBitmap& earlier : pictures)
            EXPECT_FALSE(SamePicture(picture, earlier));
        pictures.push_back(picture);
    }
    for (NotificationWindow* window : std::vector<NotificationWindow*>(controller->GetNotifications()))
        window->Dismiss();
}

} // namespace
