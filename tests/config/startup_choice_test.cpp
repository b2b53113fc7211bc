// Guards the start-up profile question's decisions: it is asked only while asking is on, no
// update hand-over (nor the instance installing the update, even after a first start ended the
// hand-over) leaves it out and not in kiosk mode; and each answer of the selection leads where
// it should, a new profile without any listed profile ending the start instead of reaching
// for a profile that is not there.
#include <gtest/gtest.h>

#include <string>

#include "config/global_config_ui.h"
#include "config/startup_choice.h"

namespace
{

struct AskCase
{
    std::string name;
    bool ask;
    bool handOver;   // an update hand-over was marked
    bool target;     // ... by the instance that installs the update
    bool firstStart; // the start found no config.ini
    bool kiosk;
    bool expected;
};

class StartupQuestion : public ::testing::TestWithParam<AskCase>
{
};

TEST_P(StartupQuestion, AskedOnlyWhenNothingLeavesItOut)
{
    const AskCase& c = GetParam();
    StartupChoice choice;
    choice.SetAsk(c.ask);
    UpdateHandOver handOver;
    if (c.handOver)
        handOver.Mark(c.target);
    if (c.firstStart)
        handOver.EndWithFirstStart();
    EXPECT_EQ(choice.AsksAtStart(handOver, c.kiosk), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupQuestion,
    ::testing::Values(AskCase{"AskingOn", true, false, false, false, false, true},
                      AskCase{"AskingOff", false, false, false, false, false, false},
                      AskCase{"Kiosk", true, false, false, false, true, false},
                      AskCase{"HandOver", true, true, false, false, false, false},
                      AskCase{"UpdateTarget", true, true, true, false, false, false},
                      AskCase{"HandOverEndedByAFirstStart", true, true, false, true, false, true},
                      AskCase{"TargetStaysAfterAFirstStart", true, true, true, true, false, false},
                      AskCase{"FirstStartWithoutHandOver", true, false, false, true, false, true}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return info.param.name; });

struct AnswerCase
{
    std::string name;
    int result;
    bool haveProfiles;
    StartupChoice::Next expected;
};

class StartupAnswers : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(StartupAnswers, EachAnswerLeadsWhereItShould)
{
    EXPECT_EQ(StartupChoice::AfterSelection(GetParam().result, GetParam().haveProfiles), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupAnswers,
    ::testing::Values(
        AnswerCase{"Cancelled", GlobalConfigUi::SelectionCancelled, true, StartupChoice::Next::NoProfile},
        AnswerCase{"Switched", GlobalConfigUi::SelectionSwitched, true, StartupChoice::Next::Done},
        AnswerCase{"NewProfile", GlobalConfigUi::SelectionNewProfile, true,
                   StartupChoice::Next::TakeNewProfile},
        AnswerCase{"NewProfileButNoneListed", GlobalConfigUi::SelectionNewProfile, false,
                   StartupChoice::Next::NoProfile},
        AnswerCase{"UnknownAnswerAsksAgain", 7, true, StartupChoice::Next::AskAgain},
        AnswerCase{"NegativeUnknownAnswerAsksAgain", -5, false, StartupChoice::Next::AskAgain}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

} // namespace
