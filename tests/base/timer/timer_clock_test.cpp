// Guards the millisecond clock: it follows the monotonic clock, never runs back, and
// instants compare by signed difference across the 32-bit wrap.
#include "base/timer/timer_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

uint32_t SteadyMs()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

TEST(GetTimeMs, FollowsTheMonotonicClock)
{
    const uint32_t before = SteadyMs();
    const uint32_t now = GetTimeMs();
    const uint32_t after = SteadyMs();
    EXPECT_GE(TimeDiffMs(now, before), 0);
    EXPECT_GE(TimeDiffMs(after, now), 0);
    const int32_t apart = TimeDiffMs(TimerClock::Steady().NowMs(), GetTimeMs());
    EXPECT_TRUE(apart == 0 || apart == 1) << "the process TimerClock and GetTimeMs differ by " << apart;
}

TEST(GetTimeMs, NeverRunsBack)
{
    uint32_t previous = GetTimeMs();
    for (int i = 0; i < 100000; ++i)
    {
        const uint32_t now = GetTimeMs();
        ASSERT_GE(TimeDiffMs(now, previous), 0);
        previous = now;
    }
}

TEST(TimeDiffMs, SignedDifferenceAcrossTheWrap)
{
    const struct
    {
        uint32_t later;
        uint32_t earlier;
        int32_t expected;
    } cases[] = {
        {1000, 400, 600},
        {400, 1000, -600},
        {5, 0xFFFFFFFBu, 10},         // wrapped forward
        {0xFFFFFFFBu, 5, -10},        // wrapped backward
        {0, 0xFFFFFFFFu, 1},          // one past the wrap
        {7, 7, 0},                    // the same instant: a deadline has not passed yet
        {0x7FFFFFFFu, 0, 0x7FFFFFFF}, // the longest forward span
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TimeDiffMs(c.later, c.earlier), c.expected) << c.later << " - " << c.earlier;
    }
}

} // namespace
