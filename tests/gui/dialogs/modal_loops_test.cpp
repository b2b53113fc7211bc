// Guards the registry of running modal loops on real toolkit windows under a private X server:
// it lists the nested loops outermost first; ending them all ends the innermost first, each
// next one only once the one inside it has returned, refuses (unshown, wxID_CANCEL) the modal
// dialog that the code after an ended one opens, and runs its last step once, after the
// outermost has returned; with no loop running that step runs at once.
#include <wx/app.h>
#include <wx/dialog.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "gui/dialogs/modal_loops.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"

namespace
{

class ModalLoopsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { started = StartToolkitOnTestDisplay("modal_loops_test"); }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        ModalLoops::Get().Reset();
    }
    void TearDown() override
    {
        ModalLoops::Get().Reset();
        if (started)
            wxTheApp->ProcessIdle();
    }
    static bool started;
};
bool ModalLoopsTest::started = false;

TEST_F(ModalLoopsTest, EndingAllEndsTheInnermostFirstAndRefusesNewOnes)
{
    ModalLoops& loops = ModalLoops::Get();
    wxDialog outer(nullptr, wxID_ANY, "outer", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                   "outer");
    wxDialog inner(&outer, wxID_ANY, "inner", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                   "inner");
    wxDialog later(&outer, wxID_ANY, "later", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                   "later");
    std::vector<std::string> seen;
    int innerResult = 0;
    int laterResult = 0;
    bool laterShown = false;
    int doneCalls = 0;
    later.Bind(wxEVT_SHOW, [&](wxShowEvent& event) { laterShown = laterShown || event.IsShown(); });

    // The outer loop runs the inner one from its event loop, as a button's handler would; the
    // inner loop asks for the end of all, as the termination signal's handler does.
    outer.CallAfter(
        [&]
        {
            inner.CallAfter(
                [&]
                {
                    std::vector<std::string> running;
                    for (wxDialog* dialog : loops.Running())
                        running.push_back(dialog->GetName().ToStdString());
                    EXPECT_EQ(running, (std::vector<std::string>{"outer", "inner"}));
                    loops.EndAll(
                        [&]
                        {
                            ++doneCalls;
                            seen.push_back("done");
                        });
                    EXPECT_TRUE(outer.IsModal()) << "the outer loop ends only after the inner one returned";
                });
            innerResult = inner.ShowModal();
            seen.push_back("inner returned");
            EXPECT_TRUE(outer.IsModal());
            // The code after the ended dialog goes on to the next question: refused.
            laterResult = later.ShowModal();
            seen.push_back("later returned");
        });
    const int outerResult = outer.ShowModal();
    seen.push_back("outer returned");

    EXPECT_EQ(innerResult, wxID_CANCEL);
    EXPECT_EQ(laterResult, wxID_CANCEL);
    EXPECT_FALSE(laterShown);
    EXPECT_EQ(outerResult, wxID_CANCEL);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"inner returned", "later returned", "done", "outer returned"}));
    EXPECT_TRUE(loops.Running().empty());
}

TEST_F(ModalLoopsTest, WithoutARunningLoopTheLastStepRunsAtOnce)
{
    int doneCalls = 0;
    ModalLoops::Get().EndAll([&] { ++doneCalls; });
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(ModalLoops::Get().IsEnding());
    // A second request while ending changes nothing.
    ModalLoops::Get().EndAll([&] { ++doneCalls; });
    wxTheApp->ProcessIdle();
    EXPECT_EQ(doneCalls, 1);
}

} // namespace
