// ToolkitFrameTest: tests of real windows in this process, on the program's private X server, each
// with the English texts, a fresh profile and a frame to parent the windows under test.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "support/client_pieces.h"
#include "support/temp_dir.h"

// The toolkit starts once, for the first suite, under the test program's name; without an X
// server every test skips (fails where every test is required). A test's windows are children of
// frame_ and go with it; the profile lives in folder_. Each test has the language and the
// settings as pieces of its own (pieces_), and MakePieces lets a suite make the others its windows
// use; they all end after the test, the last made first.
// A test program that uses it compiles tests/support/gui/toolkit_frame_test.cpp.
class ToolkitFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the client pieces (beside the language and the settings) a suite's windows use.
    virtual void MakePieces() {}

    ClientPieces pieces_;
    TempDir folder_;
    wxFrame* frame_ = nullptr;

private:
    static bool toolkitTried_;
    static bool toolkitStarted_;
};
