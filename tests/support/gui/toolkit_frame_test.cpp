// ToolkitFrameTest: the toolkit started once, and each test's profile and parent frame.
#include "support/gui/toolkit_frame_test.h"

#include <wx/app.h>

#include <cerrno>

#include "config/config.h"
#include "languages/service/language.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"

// Starts the toolkit at most once per test program, and builds each test's surroundings on it. The
// two static flags keep the attempt and its result, so SetUp and TearDown do nothing more where
// the start failed.
bool ToolkitFrameTest::toolkitTried_ = false;
bool ToolkitFrameTest::toolkitStarted_ = false;

void ToolkitFrameTest::SetUpTestSuite()
{
    if (toolkitTried_)
        return;
    toolkitTried_ = true;
    toolkitStarted_ = StartToolkitOnTestDisplay(program_invocation_short_name);
}

void ToolkitFrameTest::SetUp()
{
    if (!toolkitStarted_)
        SKIP_WITHOUT("no X server (Xvfb) available");
    pieces_.Ensure<Language, Config>();
    MakePieces();
    Language::GetInstance()->SetLanguage(0);
    ASSERT_TRUE(Config::GetInstance()->Load(folder_.Path() + "/profile.ini"));
    frame_ = new wxFrame(nullptr, wxID_ANY, "test");
}

void ToolkitFrameTest::TearDown()
{
    if (!toolkitStarted_)
        return;
    if (frame_ != nullptr)
        frame_->Destroy();
    // Destroy only queues the frame for deletion; the idle pass deletes it while the pieces still
    // exist.
    wxTheApp->ProcessIdle();
    pieces_.Clear();
}
