// Guards ThreadTimer: ticks on an absolute period grid, a late tick delivered once with
// missed periods dropped, one-shot mode, and that no tick follows a Stop or the
// destructor (also when they race with a running tick or come from the tick itself).
#include "base/timer/thread_timer.h"
#include "base/timer/thread_timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/timer/fake_timer_clock.h"
#include "base/timer/timer_test_util.h"

namespace
{

using std::chrono::milliseconds;
using TimePoint = TimerClock::TimePoint;

// Counts its ticks; onTick runs first in each tick with the tick's number (1, 2, ...).
class TestTimer : public ThreadTimer
{
public:
    explicit TestTimer(TimerClock* clock) : ThreadTimer("TestTimer", clock) {}
    // Stops the tick thread while this class's members are still alive. The thread calls the
    // OnTimer below, which uses onTick and both counters, and those are destroyed before the base
    // class destructor runs.
    ~TestTimer() override { StopThread(); }
    using ThreadTimer::SetThreadPeriod;

    void OnTimer() override
    {
        // The pre-increment gives the first tick the number 1. The count is atomic because a Start
        // made inside a tick brings up a new thread while the old one may still be in here.
        const int number = ++started_;
        // Counted before onTick, while ticks is counted after it. A test that holds a tick in
        // onTick therefore waits on entered, and ticks covers finished ticks only.
        entered.Add();
        if (onTick)
        {
            onTick(number);
        }
        ticks.Add();
    }

    // Read by the tick thread without a lock, so the tests set it before Start.
    std::function<void(int)> onTick;
    WaitableCount entered;
    WaitableCount ticks;

private:
    std::atomic<int> started_{0};
};

class ThreadTimerTest : public FakeClockTest
{
};

TEST_F(ThreadTimerTest, TicksOncePerPeriodOnTheDeadlineGrid)
{
    TestTimer timer(&clock_);
    ASSERT_TRUE(timer.Start(20, false));
    for (int k = 1; k <= 5; ++k)
    {
        // The time may move only once the thread sleeps on this deadline. A thread that is late to
        // compute its deadline would otherwise start from the moved time.
        ASSERT_TRUE(clock_.WaitForSleeper(At(20 * k))) << "tick " << k;
        clock_.AdvanceTo(At(20 * k - 1));
        // Succeeds only when the thread has looked at the time 1 ms before the deadline and slept
        // on, so the count below is firm without a real delay. For k = 1 the time is 19 ms, the
        // deadline 20 ms and the count 0.
        ASSERT_TRUE(clock_.WaitForSleeper(At(20 * k))) << "woke before its deadline, tick " << k;
        EXPECT_EQ(timer.ticks.Get(), k - 1);
        clock_.AdvanceTo(At(20 * k));
        ASSERT_TRUE(timer.ticks.WaitFor(k));
    }
    EXPECT_TRUE(timer.IsTicking());
}

struct LateTickCase
{
    const char* name;
    int firstTickEndsAtMs; // when the first OnTimer (at 20 ms) returns
    bool nextTickAtOnce;   // a passed deadline is delivered as soon as it returns
    // Where the thread must sleep once the late ticks are through. It stays on the 20 ms grid of
    // the start: a first tick ending at 45 ms is followed by one at once and then by 60, not 65.
    int followingDeadlineMs;
};

class ThreadTimerLateTick : public ThreadTimerTest, public ::testing::WithParamInterface<LateTickCase>
{
};

TEST_P(ThreadTimerLateTick, PassedDeadlinesCollapseIntoOneTick)
{
    const LateTickCase& c = GetParam();
    // Declared before the timer, so it is destroyed after the timer's destructor has stopped the
    // thread that may still use it.
    Gate gate;
    TestTimer timer(&clock_);
    timer.onTick = [&](int number)
    {
        if (number == 1)
        {
            gate.Pass();
        }
    };
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(20));
    // The first tick is now inside OnTimer, so the time set next passes while it runs.
    ASSERT_TRUE(timer.entered.WaitFor(1));
    clock_.AdvanceTo(At(c.firstTickEndsAtMs));
    gate.Open();
    ASSERT_TRUE(timer.ticks.WaitFor(c.nextTickAtOnce ? 2 : 1));
    // A thread asleep on this deadline has no tick left to deliver, which makes the count below
    // final. With an end at 90 ms, the deadlines 40, 60 and 80 give one tick, and the sleep is
    // until 100.
    ASSERT_TRUE(clock_.WaitForSleeper(At(c.followingDeadlineMs)));
    EXPECT_EQ(timer.ticks.Get(), c.nextTickAtOnce ? 2 : 1) << "missed periods were made up";
}

INSTANTIATE_TEST_SUITE_P(Tables, ThreadTimerLateTick,
                         ::testing::Values(LateTickCase{"EndsBeforeNextDeadline", 30, false, 40},
                                           LateTickCase{"EndsOnNextDeadline", 40, true, 60},
                                           LateTickCase{"EndsWithinNextPeriod", 45, true, 60},
                                           LateTickCase{"EndsThreePeriodsLate", 90, true, 100},
                                           LateTickCase{"EndsFiftyPeriodsLate", 1010, true, 1020}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadTimerThreadNextDeadline, FirstGridPointAfterNow)
{
    using std::chrono::milliseconds;
    const TimePoint t0(milliseconds(5000));
    // The result is strictly later than now: 19 gives 20, but 20 itself gives 40. A now before the
    // start, such as -5, gives the start itself.
    const struct
    {
        int nowMs;
        int expectedMs;
    } cases[] = {{-5, 0}, {0, 20}, {1, 20}, {19, 20}, {20, 40}, {21, 40}, {99, 100}, {100, 120}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ThreadTimerThread::NextDeadline(t0, milliseconds(20), t0 + milliseconds(c.nowMs)),
                  t0 + milliseconds(c.expectedMs))
            << "now " << c.nowMs;
    }
}

TEST_F(ThreadTimerTest, OneShotTicksOnceAndEnds)
{
    TestTimer timer(&clock_);
    ASSERT_TRUE(timer.Start(30, true));
    ASSERT_TRUE(clock_.WaitForSleeper(At(30)));
    clock_.AdvanceTo(At(30));
    ASSERT_TRUE(timer.ticks.WaitFor(1));
    ASSERT_TRUE(clock_.WaitForNoSleeper());
    // Well past 60 and 90 ms, where a repeating timer would tick again.
    clock_.AdvanceTo(At(1000));
    EXPECT_EQ(timer.ticks.Get(), 1);
}

TEST_F(ThreadTimerTest, StopWhileAsleepEndsTheThreadWithoutATick)
{
    TestTimer timer(&clock_);
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    timer.Stop();
    EXPECT_FALSE(timer.IsTicking());
    // Read once and not polled, because a Stop from another thread has to wait for the tick
    // thread's end.
    EXPECT_EQ(clock_.GetSleeperCount(), 0u) << "Stop returned before the thread ended";
    clock_.AdvanceTo(At(200));
    EXPECT_EQ(timer.ticks.Get(), 0);
}

TEST_F(ThreadTimerTest, StopOfAOneShotCancelsItsPendingTick)
{
    TestTimer timer(&clock_);
    ASSERT_TRUE(timer.Start(30, true));
    ASSERT_TRUE(clock_.WaitForSleeper(At(30)));
    timer.Stop();
    clock_.AdvanceTo(At(100));
    EXPECT_EQ(clock_.GetSleeperCount(), 0u);
    EXPECT_EQ(timer.ticks.Get(), 0);
}

TEST_F(ThreadTimerTest, StopWaitsForARunningTickAndNoTickFollows)
{
    Gate gate;
    TestTimer timer(&clock_);
    timer.onTick = [&](int) { gate.Pass(); };
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(100)); // further deadlines pass while the tick runs
    ASSERT_TRUE(timer.entered.WaitFor(1));

    std::atomic<bool> stopReturned{false};
    // Stop blocks its caller until the tick ends, so it runs on a thread of its own and leaves the
    // test thread free to open the gate.
    std::thread stopper(
        [&]
        {
            timer.Stop();
            stopReturned = true;
        });
    // Stop must not return while the tick is still inside OnTimer.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(stopReturned.load());
    gate.Open();
    stopper.join();
    EXPECT_TRUE(stopReturned.load());
    EXPECT_EQ(timer.ticks.Get(), 1) << "a passed deadline was delivered after Stop";
    EXPECT_EQ(clock_.GetSleeperCount(), 0u);
}

TEST_F(ThreadTimerTest, StartAgainReplacesTheThreadAndPeriod)
{
    TestTimer timer(&clock_);
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(10));
    // The new grid starts at the present 10 ms, so the first deadline is 10 + 50 = 60 and the next
    // one 110.
    ASSERT_TRUE(timer.Start(50, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(60)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u) << "the first thread still runs";
    // Beyond 20 and 40 ms, where a thread left over from the first Start would tick.
    clock_.AdvanceTo(At(59));
    ASSERT_TRUE(clock_.WaitForAllSleepersToSeeNow());
    EXPECT_EQ(timer.ticks.Get(), 0);
    clock_.AdvanceTo(At(60));
    ASSERT_TRUE(timer.ticks.WaitFor(1));
    ASSERT_TRUE(clock_.WaitForSleeper(At(110)));
}

// A period changed in place counts from the moment the loop sees it, on the same thread: at once
// when it sleeps, after the running tick when the change comes from that tick.
TEST_F(ThreadTimerTest, APeriodChangedInPlaceCountsFromTheChange)
{
    TestTimer timer(&clock_);
    EXPECT_FALSE(timer.SetThreadPeriod(50)) << "no thread runs yet";
    std::thread::id tickThread;
    timer.onTick = [&](int number)
    {
        if (number == 1)
        {
            tickThread = std::this_thread::get_id();
            // The new period counts from 70, the time at the end of this tick, and not from its
            // deadline at 60. The next tick is thus due at 100 instead of 90.
            clock_.AdvanceTo(At(70)); // the tick runs until 70 ms, and changes the period
            timer.SetThreadPeriod(30);
        }
        else
        {
            EXPECT_EQ(std::this_thread::get_id(), tickThread) << "tick " << number << " on another thread";
        }
    };
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(10));
    ASSERT_TRUE(timer.SetThreadPeriod(50));
    // The change came at 10 ms, so the deadline moves from 20 to 10 + 50 = 60.
    ASSERT_TRUE(clock_.WaitForSleeper(At(60))) << "the sleeping loop kept the old deadline";
    EXPECT_EQ(clock_.GetSleeperCount(), 1u);
    clock_.AdvanceTo(At(60));
    ASSERT_TRUE(timer.ticks.WaitFor(1));
    // Set during the tick that ended at 70 ms: 30 ms from then, and 30 ms apart after that.
    for (int ms : {100, 130})
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(ms))) << ms;
        clock_.AdvanceTo(At(ms));
    }
    ASSERT_TRUE(timer.ticks.WaitFor(3));
    ASSERT_TRUE(clock_.WaitForSleeper(At(160)));
    EXPECT_EQ(timer.entered.Get(), 3);
}

TEST_F(ThreadTimerTest, StopFromItsOwnTickEndsAfterThatTick)
{
    TestTimer timer(&clock_);
    timer.onTick = [&](int number)
    {
        if (number == 2)
        {
            // A thread can't wait for its own end, so this Stop returns inside the tick. OnTimer
            // then runs on and still counts the tick, which is why the wait for 2 ticks below
            // succeeds.
            timer.Stop();
        }
    };
    ASSERT_TRUE(timer.Start(20, false));
    for (int k = 1; k <= 2; ++k)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(20 * k)));
        clock_.AdvanceTo(At(20 * k));
        ASSERT_TRUE(timer.ticks.WaitFor(k));
    }
    ASSERT_TRUE(clock_.WaitForNoSleeper());
    clock_.AdvanceTo(At(500));
    EXPECT_EQ(timer.ticks.Get(), 2);
    EXPECT_FALSE(timer.IsTicking());
}

TEST_F(ThreadTimerTest, StartFromItsOwnTickRunsOneNewThread)
{
    TestTimer timer(&clock_);
    timer.onTick = [&](int number)
    {
        if (number == 1)
        {
            timer.Start(50, false);
        }
    };
    ASSERT_TRUE(timer.Start(20, false));
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(20));
    ASSERT_TRUE(timer.ticks.WaitFor(1));
    // The start came at 20 ms, so the new thread's first deadline is 20 + 50 = 70.
    ASSERT_TRUE(clock_.WaitForSleeper(At(70)));
    // The old thread ends after its tick; only the new one sleeps.
    for (int i = 0; i < 100 && clock_.GetSleeperCount() != 1; ++i)
    {
        // Real time, at most 100 * 5 = 500 ms.
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(clock_.GetSleeperCount(), 1u);
    clock_.AdvanceTo(At(70));
    ASSERT_TRUE(timer.ticks.WaitFor(2));
}

TEST(ThreadTimerRealClock, TicksRepeatedly)
{
    TestTimer timer(nullptr);
    ASSERT_TRUE(timer.Start(5, false));
    EXPECT_TRUE(timer.ticks.WaitFor(3, 10000));
    timer.Stop();
    const int after = timer.ticks.Get();
    // Six periods of 5 ms, enough for a thread that still ran to show itself.
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(timer.ticks.Get(), after) << "ticked after Stop";
}

// A timer whose tick notes any call made after its owner declared it stopped; the
// note outlives the timer, and ASan catches a tick on a destroyed timer.
class WatchedTimer : public ThreadTimer
{
public:
    explicit WatchedTimer(std::atomic<int>* lateTicks) : ThreadTimer("WatchedTimer"), lateTicks_(lateTicks) {}
    ~WatchedTimer() override { StopThread(); }

    void OnTimer() override
    {
        // The owner sets stopped only after Stop has returned, so a tick that finds it true ran
        // too late.
        if (stopped.load())
        {
            lateTicks_->fetch_add(1);
        }
        payload_.push_back(1); // touches heap members of the timer
        if (payload_.size() > 64)
        {
            payload_.clear();
        }
        ticks.Add();
    }

    std::atomic<bool> stopped{false};
    WaitableCount ticks;

private:
    std::atomic<int>* lateTicks_;
    // Has no lock and relies on ticks of one timer never overlapping.
    std::vector<int> payload_;
};

TEST(ThreadTimerStress, NoTickAfterStopOrDestruction)
{
    std::atomic<int> lateTicks{0};
    for (int i = 0; i < 150; ++i)
    {
        auto timer = std::make_unique<WatchedTimer>(&lateTicks);
        timer->Start(1, false);
        // Even rounds stop or destroy the timer after 1 to 5 ticks, odd ones right after Start,
        // perhaps before the first tick. Round 2 waits for 3 ticks and then stops; round 3
        // destroys the timer at once without a Stop.
        if (i % 2 == 0)
        {
            timer->ticks.WaitFor(1 + i % 5, 2000);
        }
        if (i % 3 != 0)
        {
            timer->Stop();
            timer->stopped = true;
            // Gives a leftover tick a chance to run while the timer still exists and can note it.
            std::this_thread::yield();
        }
        timer.reset(); // destroys a stopped or a still ticking timer
    }
    EXPECT_EQ(lateTicks.load(), 0);
}

TEST(ThreadTimerStress, ConcurrentStartAndStopLeaveOneOrNoThread)
{
    std::atomic<int> lateTicks{0};
    WatchedTimer timer(&lateTicks);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&timer, t]
            {
                for (int i = 0; i < 100; ++i)
                {
                    // At the same i, two of the threads start the timer while the other two stop
                    // it.
                    if ((i + t) % 2 == 0)
                    {
                        timer.Start(1 + i % 3, (i % 7) == 0);
                    }
                    else
                    {
                        timer.Stop();
                    }
                }
            });
    }
    for (auto& th : threads)
    {
        th.join();
    }
    // The last call of a thread may be a Start: at i = 99 those with t = 1 and 3 make one. The
    // timer has to be stopped before stopped is set, or its rightful ticks would count as late.
    timer.Stop();
    timer.stopped = true;
    EXPECT_FALSE(timer.IsTicking());
    // Longer than the longest period used, 3 ms, so a repeating thread left behind would tick in
    // this time.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(lateTicks.load(), 0);
}

} // namespace
