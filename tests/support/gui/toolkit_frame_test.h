// ToolkitFrameTest: tests of real windows in this process, on the program's private X server, each
// with the English texts, a fresh profile and a frame to parent the windows under test.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "support/temp_dir.h"

// The toolkit starts once, for the first suite, under the test program's name; without an X
// server every test skips (fails where every test is required). A test's windows are children of
// frame_ and go with it; the profile lives in folder_ and is deleted with the settings after each
// test, and DeleteInstances lets a suite delete the program's other singletons it used before.
// A test program that uses it compiles tests/support/gui/toolkit_frame_test.cpp.
class ToolkitFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The singletons (beside the settings) a suite's windows made, deleted after each test.
    virtual void DeleteInstances() {}

    TempDir folder_;
    wxFrame* frame_ = nullptr;

private:
    static bool toolkitTried_;
    static bool toolkitStarted_;
};
