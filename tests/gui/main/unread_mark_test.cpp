// Guards the unread-chat mark: it comes on with the first unread line and ends with typing,
// and each change is reported exactly once, so the status bar and the observers hear of it
// once however many lines arrive or keys are typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/main/unread_mark.h"

namespace
{

struct Step
{
    char what; // 'l' a line arrived, 't' the user typed
    bool reported;
    bool onAfter;
};

struct MarkCase
{
    std::string name;
    std::vector<Step> steps;
};

class UnreadMarkCases : public ::testing::TestWithParam<MarkCase>
{
};

TEST_P(UnreadMarkCases, ReportsEachChangeOnce)
{
    UnreadMark mark;
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const bool reported = steps[i].what == 'l' ? mark.Set() : mark.Clear();
        EXPECT_EQ(reported, steps[i].reported) << "step " << i;
        EXPECT_EQ(mark.IsOn(), steps[i].onAfter) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadMarkCases,
    ::testing::Values(
        MarkCase{"TypingWithoutLinesReportsNothing", {{'t', false, false}, {'t', false, false}}},
        MarkCase{"ManyLinesOneReport", {{'l', true, true}, {'l', false, true}, {'l', false, true}}},
        MarkCase{"TypingEndsTheMarkOnce", {{'l', true, true}, {'t', true, false}, {'t', false, false}}},
        MarkCase{"ANewLineAfterReadingComesOnAgain",
                 {{'l', true, true}, {'t', true, false}, {'l', true, true}, {'l', false, true}}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

} // namespace
