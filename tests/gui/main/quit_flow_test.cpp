// Guards the quit's decisions without a window: which questions are asked in which case, that
// a declined question keeps the program, that a cleared "Ask me again" switches the question
// off only on Yes, that a quit arriving while the question is open wins, that a second quit
// asks nothing, and that the main window waits for the dialogs still in ShowModal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/main/quit_flow.h"

namespace
{

// Records which steps a quit took.
struct Recorder
{
    bool questionWanted = true;
    QuitFlow::Answer answer;
    bool quitWhileAsking = false;
    int guardCalls = 0;
    int questions = 0;
    int stopAsking = 0;
    int begins = 0;
    QuitFlow* flow = nullptr;

    QuitFlow::Steps Steps()
    {
        return QuitFlow::Steps{
            [this] { return questionWanted; },
            [this]
            {
                ++questions;
                // Another quit (a signal) comes while the question's modal loop runs.
                if (quitWhileAsking)
                {
                    EXPECT_TRUE(flow->Quit(true, true));
                }
                return answer;
            },
            [this] { ++stopAsking; },
            [this] { ++begins; },
        };
    }
};

enum class Guard
{
    None,
    NothingAsked,
    Agreed,
    Declined
};

struct QuitCase
{
    std::string name;
    Guard guard;
    bool skipConference;
    bool skipUnreachable;
    bool questionWanted;
    QuitFlow::Answer answer;
    bool quitWhileAsking;
    // What follows.
    bool returns;
    int guardCalls;
    int questions;
    int stopAsking;
    bool quitting;
};

class QuitFlowCases : public ::testing::TestWithParam<QuitCase>
{
};

TEST_P(QuitFlowCases, AsksAndQuitsAsTheAnswersSay)
{
    const QuitCase& c = GetParam();
    Recorder recorder;
    recorder.questionWanted = c.questionWanted;
    recorder.answer = c.answer;
    recorder.quitWhileAsking = c.quitWhileAsking;
    QuitFlow flow(recorder.Steps());
    recorder.flow = &flow;
    if (c.guard != Guard::None)
    {
        flow.SetQuitGuard(
            [&recorder, guard = c.guard]
            {
                ++recorder.guardCalls;
                return guard == Guard::Agreed ? 1 : guard == Guard::Declined ? -1 : 0;
            });
    }

    EXPECT_EQ(flow.Quit(c.skipConference, c.skipUnreachable), c.returns);
    EXPECT_EQ(recorder.guardCalls, c.guardCalls);
    EXPECT_EQ(recorder.questions, c.questions);
    EXPECT_EQ(recorder.stopAsking, c.stopAsking);
    EXPECT_EQ(flow.IsQuitting(), c.quitting);
    // The shut-down runs exactly once when the program quits, never when it keeps running.
    EXPECT_EQ(recorder.begins, c.quitting ? 1 : 0);
}

const QuitFlow::Answer kYes{true, true};
const QuitFlow::Answer kYesStopAsking{true, false};
const QuitFlow::Answer kNo{false, true};
const QuitFlow::Answer kNoStopAsking{false, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitFlowCases,
    ::testing::Values(
        // name, guard, skipConference, skipUnreachable, wanted, answer, quit while asking,
        // returns, guard calls, questions, stop asking, quitting
        QuitCase{"YesQuits", Guard::None, false, false, true, kYes, false, true, 0, 1, 0, true},
        QuitCase{"NoKeepsRunning", Guard::None, false, false, true, kNo, false, false, 0, 1, 0, false},
        QuitCase{"YesWithoutAskAgainStopsTheQuestion", Guard::None, false, false, true, kYesStopAsking, false,
                 true, 0, 1, 1, true},
        QuitCase{"NoWithoutAskAgainKeepsTheQuestion", Guard::None, false, false, true, kNoStopAsking, false,
                 false, 0, 1, 0, false},
        QuitCase{"SettingOffAsksNothing", Guard::None, false, false, false, kNo, false, true, 0, 0, 0, true},
        QuitCase{"SkipFlagAsksNothing", Guard::None, false, true, true, kNo, false, true, 0, 0, 0, true},
        QuitCase{"GuardNothingAskedThenQuestion", Guard::NothingAsked, false, false, true, kYes, false, true,
                 1, 1, 0, true},
        QuitCase{"GuardAgreedSkipsTheQuestion", Guard::Agreed, false, false, true, kNo, false, true, 1, 0, 0,
                 true},
        QuitCase{"GuardDeclinedKeepsRunning", Guard::Declined, false, false, true, kYes, false, false, 1, 0,
                 0, false},
        QuitCase{"SkipConferenceLeavesTheGuardOut", Guard::Declined, true, false, true, kYes, false, true, 0,
                 1, 0, true},
        QuitCase{"BothSkipsAskNothing", Guard::Declined, true, true, true, kNo, false, true, 0, 0, 0, true},
        // A quit from elsewhere while the question is open: the program quits whatever the
        // late answer, and the answer's check box no longer counts.
        QuitCase{"QuitMeanwhileWinsOverNo", Guard::None, false, false, true, kNoStopAsking, true, true, 0, 1,
                 0, true},
        QuitCase{"QuitMeanwhileIgnoresTheCheckBox", Guard::None, false, false, true, kYesStopAsking, true,
                 true, 0, 1, 0, true}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

TEST(QuitFlow, CallWhileQuittingAsksNothingAndBeginsNoSecondTime)
{
    Recorder recorder;
    QuitFlow flow(recorder.Steps());
    int guardCalls = 0;
    flow.SetQuitGuard(
        [&guardCalls]
        {
            ++guardCalls;
            return 0;
        });
    recorder.answer = kYes;
    ASSERT_TRUE(flow.Quit(false, false));
    ASSERT_EQ(recorder.begins, 1);

    recorder.answer = kNo;
    EXPECT_TRUE(flow.Quit(false, false));
    EXPECT_EQ(guardCalls, 1);
    EXPECT_EQ(recorder.questions, 1);
    EXPECT_EQ(recorder.begins, 1);
}

// The staged shut-down: the number of modal dialogs as it changes, and when the main window goes.
struct StageCase
{
    std::string name;
    std::vector<int> countsBefore; // modal counts reported before the windows close
    bool mayGoAtClose;
    std::vector<int> countsAfter; // counts reported afterwards
    std::vector<bool> goesAfter;  // whether the main window goes at each of them
};

class QuitFlowStages : public ::testing::TestWithParam<StageCase>
{
};

TEST_P(QuitFlowStages, MainWindowGoesOnceNoDialogIsInShowModal)
{
    const StageCase& c = GetParam();
    QuitFlow flow(QuitFlow::Steps{});
    for (int count : c.countsBefore)
        EXPECT_FALSE(flow.OnModalDialogChanged(count)) << "nothing waits yet";
    EXPECT_EQ(flow.MainWindowMayGo(), c.mayGoAtClose);
    ASSERT_EQ(c.countsAfter.size(), c.goesAfter.size());
    for (size_t i = 0; i < c.countsAfter.size(); ++i)
        EXPECT_EQ(flow.OnModalDialogChanged(c.countsAfter[i]), c.goesAfter[i]) << "report " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitFlowStages,
    ::testing::Values(StageCase{"NoDialogGoesAtOnce", {}, true, {1, 0}, {false, false}},
                      StageCase{"AllDialogsReturnedBefore", {1, 2, 1, 0}, true, {}, {}},
                      StageCase{"OneDialogOpenWaitsForIt", {1}, false, {0, 1, 0}, {true, false, false}},
                      StageCase{"NestedDialogsWaitForTheLast", {1, 2}, false, {1, 0}, {false, true}}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return info.param.name; });

} // namespace
