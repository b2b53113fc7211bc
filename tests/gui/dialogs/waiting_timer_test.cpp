// The waiting dialog's timing on an injected clock: the minimum display time holds an early
// answer back until the first tick after it, a later answer ends at once, and the time-out
// fires on a tick also once the minimum has passed.
#include "gui/dialogs/waiting_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int64_t kTickMs = 100;
constexpr int kNone = -1000;

struct Case
{
    const char* name;
    int32_t minimumMs; // 0: not set
    int32_t timeoutMs; // 0: not armed
    int64_t shownMs;   // after construction
    int64_t answerMs;  // kNone: no answer
    int answer;
    // Expected: the time of the tick (or answer) that ends it, and the result.
    int64_t endMs;
    int result;
};

// Runs the 100 ms ticks from the show time on, answering at answerMs between ticks.
void RunCase(const Case& c, int64_t* endMs, int* result)
{
    const int64_t constructed = 5000; // any clock origin
    WaitingTimer timer(constructed);
    if (c.minimumMs)
        timer.SetMinimumDuration(c.minimumMs);
    if (c.timeoutMs)
        timer.SetTimeout(c.timeoutMs);
    timer.Start(constructed + c.shownMs);
    bool answered = false;
    for (int64_t t = c.shownMs + kTickMs; t <= 120000; t += kTickMs)
    {
        if (!answered && c.answerMs != kNone && c.answerMs < t)
        {
            answered = true;
            if (timer.EndWaiting(c.answer))
            {
                *endMs = c.answerMs;
                *result = timer.GetResult();
                return;
            }
        }
        if (timer.Tick(constructed + t) == WaitingTimer::Action::End)
        {
            *endMs = t;
            *result = timer.GetResult();
            return;
        }
    }
    *endMs = kNone;
    *result = kNone;
}

TEST(WaitingTimerTest, EndsAsTheTableSays)
{
    const std::vector<Case> cases = {
        {"early answer waits for the minimum", 2500, 0, 0, 200, 7, 2600, 7},
        {"answer after the minimum ends at once", 1000, 0, 0, 1550, 5100, 1550, 5100},
        {"no minimum: an answer before the first tick ends on it", 0, 0, 0, 50, 3, 100, 3},
        {"time-out without an answer", 0, 30000, 0, kNone, 0, 30000, WaitingTimer::kTimedOutResult},
        {"time-out once the minimum has passed", 1000, 3000, 0, kNone, 0, 3000,
         WaitingTimer::kTimedOutResult},
        {"time-out counts from construction, not from showing", 0, 3000, 1000, kNone, 0, 3000,
         WaitingTimer::kTimedOutResult},
        {"time-out before the minimum has passed", 5000, 2000, 0, kNone, 0, 2000,
         WaitingTimer::kTimedOutResult},
        {"answer held back beats a later time-out", 2500, 4000, 0, 200, 9, 2600, 9},
        {"no answer and no time-out never ends", 500, 0, 0, kNone, 0, kNone, kNone},
    };
    for (const Case& c : cases)
    {
        int64_t endMs = 0;
        int result = 0;
        RunCase(c, &endMs, &result);
        EXPECT_EQ(endMs, c.endMs) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(WaitingTimerTest, EndedTimerIgnoresFurtherAnswersAndTicks)
{
    WaitingTimer timer(0);
    timer.SetTimeout(100);
    timer.Start(0);
    ASSERT_EQ(timer.Tick(100), WaitingTimer::Action::End);
    EXPECT_FALSE(timer.EndWaiting(42));
    EXPECT_EQ(timer.Tick(200), WaitingTimer::Action::None);
    EXPECT_EQ(timer.GetResult(), WaitingTimer::kTimedOutResult);
}

} // namespace
