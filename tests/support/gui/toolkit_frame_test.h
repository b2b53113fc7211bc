// ToolkitFrameTest: tests of real windows in this process, on the program's private X server, each
// with the English texts, a fresh profile and a frame to parent the windows under test.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cerrno>

#include "config/config.h"
#include "languages/service/language.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"

// The toolkit starts once, for the first suite, under the test program's name; without an X
// server every test skips (fails where every test is required). A test's windows are children of
// frame_ and go with it; the profile lives in folder_ and is deleted with the settings after each
// test, and DeleteInstances lets a suite delete the program's other singletons it used before.
class ToolkitFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!ToolkitTried())
        {
            ToolkitTried() = true;
            ToolkitStarted() = StartToolkitOnTestDisplay(program_invocation_short_name);
        }
    }

    void SetUp() override
    {
        if (!ToolkitStarted())
            SKIP_WITHOUT("no X server (Xvfb) available");
        Language::GetInstance()->SetLanguage(0);
        ASSERT_TRUE(Config::GetInstance()->Load(folder_.Path() + "/profile.ini"));
        frame_ = new wxFrame(nullptr, wxID_ANY, "test");
    }

    void TearDown() override
    {
        if (!ToolkitStarted())
            return;
        if (frame_ != nullptr)
            frame_->Destroy();
        wxTheApp->ProcessIdle();
        DeleteInstances();
        Config::DeleteInstance();
    }

    // The singletons (beside the settings) a suite's windows made, deleted after each test.
    virtual void DeleteInstances() {}

    TempDir folder_;
    wxFrame* frame_ = nullptr;

private:
    static bool& ToolkitTried()
    {
        static bool tried = false;
        return tried;
    }
    static bool& ToolkitStarted()
    {
        static bool started = false;
        return started;
    }
};
