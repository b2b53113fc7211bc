// Guards the video window on a real toolkit window under a private X server: its context menu
// holds the entries in their order (the video control only in the preview's), "1:1" before any
// picture gives a 320 x 240 video area, Scale up and down go 16 pixels wider or narrower with
// the transmitted aspect (336 x 252, 304 x 228) and never below their lower bound, the three
// sizes give 160 x 120, 320 x 240 and 640 x 480, the close box and Close window only hand the
// close to the model (the window lives on), a standby picture shows its image and only waiting
// and "cannot" let the member's pictures in again, and a move that the arrangement did not make
// takes the window out of the arrangement.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "config/config.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/video/video_frame_controller.h"
#include "gui/video/video_frame_panel.h"
#include "gui/video/video_window.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

bool started = false;

void Pump()
{
    for (int i = 0; i < 20 && wxTheApp->Pending(); ++i)
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

// The client objects of the whole suite: the main window's controllers live from the first
// test to the end of the suite.
ClientPieces& SuitePieces()
{
    static ClientPieces pieces;
    return pieces;
}

class VideoWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        started = StartToolkitOnTestDisplay("video_window_test");
        if (started)
            profileDir = new TempDir();
    }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        AbstractControlFactory::DeleteInstance();
        SuitePieces().Clear();
        StopToolkit();
        started = false;
        delete profileDir;
        profileDir = nullptr;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        SuitePieces().Ensure<Language, Config>();
        Language::GetInstance()->SetLanguage(0);
        static int profiles = 0;
        ASSERT_TRUE(
            Config::GetInstance()->Load(profileDir->File("profile" + std::to_string(++profiles) + ".ini")));
    }
    void TearDown() override
    {
        for (VideoWindow* window : windows)
            window->Destroy();
        Pump();
    }

    VideoWindow* Make(uint32_t userId)
    {
        VideoWindowActions actions;
        actions.close = [this](uint32_t id) { closed.push_back(id); };
        actions.displayName = [](uint32_t id) { return "member " + std::to_string(id); };
        auto* window = new VideoWindow(userId, &frames, actions);
        windows.push_back(window);
        return window;
    }

    static VideoSize Area(const VideoWindow& window)
    {
        const wxSize outer = window.GetSize();
        return VideoSize{outer.GetWidth() - window.GetDecoration().width,
                         outer.GetHeight() - window.GetDecoration().height};
    }

    static std::vector<int> MenuIds(wxMenu* menu)
    {
        std::vector<int> ids;
        for (wxMenuItem* item : menu->GetMenuItems())
            ids.push_back(item->IsSeparator() ? -1 : item->GetId() - VideoWindowCommand::kFirstCommand);
        return ids;
    }

    static TempDir* profileDir;
    VideoFrameController frames;
    std::vector<VideoWindow*> windows;
    std::vector<uint32_t> closed;
};

TempDir* VideoWindowTest::profileDir = nullptr;

TEST_F(VideoWindowTest, TheContextMenuHoldsItsEntriesInOrderAndTheVideoControlOnlyForThePreview)
{
    VideoWindow* member = Make(7);
    EXPECT_EQ(FromWx(member->GetTitle()), "member 7");
    const std::vector<int> memberIds = {0, -1, 1, 2, 3, 9, 10, -1, 5, 6, -1, 4, -1, 7, 8, -1, 12};
    EXPECT_EQ(MenuIds(member->GetContextMenu()), memberIds);
    wxMenuItem* onTop = member->GetContextMenu()->FindItem(VideoWindowCommand::AlwaysOnTop);
    ASSERT_NE(onTop, nullptr);
    EXPECT_TRUE(onTop->IsCheckable());
    EXPECT_EQ(FromWx(member->GetContextMenu()->FindItem(VideoWindowCommand::Close)->GetItemLabel()),
              "Close window\tCtrl+W");

    VideoWindow* preview = Make(0);
    EXPECT_EQ(FromWx(preview->GetTitle()), "Preview");
    const std::vector<int> previewIds = {0, -1, 1, 2, 3, 9, 10, -1, 5, 6, -1, 4, -1, 7, 8, -1, 11, 12};
    EXPECT_EQ(MenuIds(preview->GetContextMenu()), previewIds);
}

TEST_F(VideoWindowTest, SizeCommandsGiveTheirVideoAreas)
{
    VideoWindow* window = Make(7);
    struct Case
    {
        int command;
        VideoSize area;
    };
    const Case cases[] = {
        {VideoWindowCommand::OriginalSize, {320, 240}}, // no picture yet
        {VideoWindowCommand::ScaleUp, {336, 252}},      {VideoWindowCommand::ScaleDown, {320, 240}},
        {VideoWindowCommand::ScaleDown, {304, 228}},    {VideoWindowCommand::Small, {160, 120}},
        {VideoWindowCommand::ScaleDown, {160, 120}}, // the lower bound
        {VideoWindowCommand::Large, {640, 480}},        {VideoWindowCommand::Medium, {320, 240}},
    };
    for (const Case& c : cases)
    {
        window->RunCommand(c.command);
        Pump();
        EXPECT_EQ(Area(*window), c.area) << c.command - VideoWindowCommand::kFirstCommand;
    }
}

TEST_F(VideoWindowTest, ClosingHandsTheCloseToTheModelAndTheWindowLivesOn)
{
    VideoWindow* window = Make(7);
    window->Show();
    window->RunCommand(VideoWindowCommand::Close);
    EXPECT_EQ(closed, (std::vector<uint32_t>{7}));
    EXPECT_FALSE(window->Close(false)); // the close box: vetoed, handed over
    EXPECT_EQ(closed, (std::vector<uint32_t>{7, 7}));
    EXPECT_FALSE(window->IsBeingDeleted());
}

TEST_F(VideoWindowTest, StandbyPicturesShowTheirImagesAndOnlyWaitingAndCannotLetPicturesIn)
{
    VideoWindow* window = Make(7);
    struct Case
    {
        int picture;
        bool picturesLetIn;
    };
    for (const Case& c :
         {Case{StandbyPicture::SwitchedOff, false}, Case{StandbyPicture::WaitingForVideo, true},
          Case{StandbyPicture::NotAllowed, false}, Case{StandbyPicture::NoVideo, true},
          Case{StandbyPicture::NoMainSpeaker, false}})
    {
        window->ShowStandbyPicture(c.picture);
        EXPECT_EQ(window->GetStandbyPicture(), c.picture);
        EXPECT_EQ(frames.IsRegistered(window->GetPanel()), c.picturesLetIn) << c.picture;
    }
    // Numbers outside 1-5 change nothing.
    window->ShowStandbyPicture(9);
    EXPECT_EQ(window->GetStandbyPicture(), StandbyPicture::NoMainSpeaker);
}

TEST_F(VideoWindowTest, AMoveTheArrangementDidNotMakeTakesTheWindowOutOfIt)
{
    VideoWindow* window = Make(7);
    VideoWindowHandle handle(window);
    window->Show();
    handle.Move(VideoPoint{40, 30});
    handle.inLayout = true;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return window->GetPosition() == wxPoint(40, 30);
        },
        10000));
    Pump();
    EXPECT_TRUE(handle.inLayout);
    window->Move(wxPoint(300, 200)); // as a drag does
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return !handle.inLayout;
        },
        10000));
    EXPECT_EQ(handle.lastPosition, (VideoPoint{300, 200}));
    // The handle owns the window now.
    windows.clear();
}

} // namespace
