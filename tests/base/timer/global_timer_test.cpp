// Guards the global tick: 20 ms events every tick, 100 ms every 5th and 1 s every
// 50th (the 20 ms one first), the same three event objects each time, late ticks
// stretching the counted periods, no tick after destruction, and a program's timer that rests
// at 100 ms while nobody wants the 20 ms ticks and at 1 s while nobody wants the 100 ms ones,
// changing its period on its one thread without the owner waiting for a tick or a join.
#include "base/timer/global_timer.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "base/timer/fake_timer_clock.h"
#include "base/timer/timer_events.h"
#include "base/timer/timer_test_util.h"

namespace
{

using std::chrono::milliseconds;
using TimePoint = TimerClock::TimePoint;

// Records every tick event with the fake time at which it arrived.
class TickRecorder : public EventReceiver
{
public:
    explicit TickRecorder(FakeTimerClock* clock) : clock_(clock)
    {
        Connect(EventId::Timer20ms);
        Connect(EventId::Timer100ms);
        Connect(EventId::Timer1s);
    }

    void Receive(const RefPtr<Event>& event) override
    {
        if (onReceive)
        {
            onReceive(event->GetTypeId());
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ids_.push_back(event->GetTypeId());
            times_.push_back(clock_ != nullptr ? clock_->Now() : TimePoint());
            objects_.push_back(event.Get());
            threads_.push_back(static_cast<pid_t>(syscall(SYS_gettid)));
        }
        if (event->GetTypeId() == EventId::Timer20ms)
        {
            ticks.Add();
        }
        if (event->GetTypeId() == EventId::Timer1s)
        {
            seconds.Add();
        }
    }

    std::vector<int32_t> Ids()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return ids_;
    }
    std::vector<TimePoint> Times()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return times_;
    }
    std::vector<Event*> Objects()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return objects_;
    }

    // The kernel ids of the threads the events arrived on, one entry per event (unlike a
    // std::thread::id, a kernel id is not handed again to the next thread at once).
    std::vector<pid_t> Threads()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_;
    }

    std::function<void(int32_t)> onReceive;
    WaitableCount ticks;
    WaitableCount seconds;

private:
    FakeTimerClock* clock_;
    std::mutex mutex_;
    std::vector<int32_t> ids_;
    std::vector<TimePoint> times_;
    std::vector<Event*> objects_;
    std::vector<pid_t> threads_;
};

// The recorder's first delivery counts itself in blocked and waits at the gate until the test
// opens it (a receiver that is slow or busy).
void HoldFirstDelivery(TickRecorder& recorder, Gate& gate, WaitableCount& blocked)
{
    auto first = std::make_shared<bool>(true);
    recorder.onReceive = [first, &gate, &blocked](int32_t)
    {
        if (!*first)
            return;
        *first = false;
        blocked.Add();
        gate.Pass();
    };
}

// How many of the events came from another thread than the first one.
size_t EventsOffTheFirstThread(const std::vector<pid_t>& threads)
{
    size_t count = 0;
    for (pid_t id : threads)
    {
        count += id != threads.front();
    }
    return count;
}

class GlobalTimerTest : public FakeClockTest
{
};

TEST_F(GlobalTimerTest, CountsTicksInto100msAnd1sEvents)
{
    TickRecorder recorder(&clock_);
    std::vector<int32_t> expected;
    {
        GlobalTimer timer(&clock_);
        for (int k = 1; k <= 110; ++k)
        {
            ASSERT_TRUE(clock_.WaitForSleeper(At(20 * k))) << "tick " << k;
            clock_.AdvanceTo(At(20 * k));
            expected.push_back(EventId::Timer20ms);
            if (k % 5 == 0)
            {
                expected.push_back(EventId::Timer100ms);
            }
            if (k % 50 == 0)
            {
                expected.push_back(EventId::Timer1s);
            }
        }
        ASSERT_TRUE(clock_.WaitForSleeper(At(20 * 111)));
    }
    EXPECT_EQ(recorder.Ids(), expected);
    EXPECT_EQ(clock_.GetSleeperCount(), 0u) << "the tick thread outlived the timer";

    // Each type is one object sent again and again.
    const std::vector<int32_t> ids = recorder.Ids();
    const std::vector<Event*> objects = recorder.Objects();
    std::map<int32_t, Event*> firstObject;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto inserted = firstObject.emplace(ids[i], objects[i]);
        EXPECT_EQ(inserted.first->second, objects[i]) << "a new event object for type " << ids[i];
    }
    EXPECT_EQ(firstObject.size(), 3u);
}

TEST_F(GlobalTimerTest, LateTicksStretchThe100msPeriod)
{
    TickRecorder recorder(&clock_);
    Gate gate;
    WaitableCount blocked;
    HoldFirstDelivery(recorder, gate, blocked); // the first tick's delivery takes 70 ms
    GlobalTimer timer(&clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    clock_.AdvanceTo(At(20));
    ASSERT_TRUE(blocked.WaitFor(1));
    clock_.AdvanceTo(At(90));
    gate.Open();
    // The deadlines of 40, 60 and 80 ms give one tick at 90 ms; then 100, 120, 140.
    ASSERT_TRUE(recorder.ticks.WaitFor(2));
    for (int ms : {100, 120, 140})
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(ms)));
        clock_.AdvanceTo(At(ms));
    }
    ASSERT_TRUE(clock_.WaitForSleeper(At(160)));
    const std::vector<int32_t> ids = recorder.Ids();
    const std::vector<TimePoint> times = recorder.Times();
    const std::vector<int32_t> expected = {EventId::Timer20ms, EventId::Timer20ms, EventId::Timer20ms,
                                           EventId::Timer20ms, EventId::Timer20ms, EventId::Timer100ms};
    ASSERT_EQ(ids, expected);
    EXPECT_EQ(times[1], At(90)) << "the late tick was not delivered at once";
    EXPECT_EQ(times[5], At(140)) << "the 100 ms event follows the 5th tick, not the wall clock";
}

// The program's timer rests: while no owner wants the 20 ms ticks it ticks every 100 ms, each tick
// with the 20 ms and the 100 ms event and every 10th with the 1 s event; an owner's wish makes it
// tick every 20 ms at once, and it rests again when the last owner lets go.
TEST_F(GlobalTimerTest, RestsAt100msWhileNoOwnerWantsTheFastTicks)
{
    TickRecorder recorder(&clock_);
    int tenth = 0;
    GlobalTimer::WantTenthTicks(&tenth, true);
    GlobalTimer timer(&clock_, true);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::RestTickMs);
    std::vector<int32_t> expected;
    for (int k = 1; k <= 10; ++k)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(100 * k))) << "rest tick " << k;
        clock_.AdvanceTo(At(100 * k));
        expected.insert(expected.end(), {EventId::Timer20ms, EventId::Timer100ms});
        if (k == 10)
            expected.push_back(EventId::Timer1s);
    }
    ASSERT_TRUE(clock_.WaitForSleeper(At(1100)));
    EXPECT_EQ(recorder.Ids(), expected);

    int owner = 0, other = 0;
    GlobalTimer::WantFastTicks(&owner, true);
    GlobalTimer::WantFastTicks(&other, true);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::TickMs);
    for (int k = 1; k <= 5; ++k)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(1000 + 20 * k))) << "fast tick " << k;
        clock_.AdvanceTo(At(1000 + 20 * k));
        expected.push_back(EventId::Timer20ms);
    }
    expected.push_back(EventId::Timer100ms);
    ASSERT_TRUE(clock_.WaitForSleeper(At(1120)));
    EXPECT_EQ(recorder.Ids(), expected);

    GlobalTimer::WantFastTicks(&owner, false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::TickMs) << "another owner still wants the fast ticks";
    GlobalTimer::WantFastTicks(&other, false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::RestTickMs);
    ASSERT_TRUE(clock_.WaitForSleeper(At(1200)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u) << "the fast tick thread outlived the change";
    GlobalTimer::WantTenthTicks(&tenth, false);
}

// Without any wish the program's timer ticks once a second, each tick with all three events
// (20 ms, 100 ms, 1 s); a wish for the 100 ms ticks makes it tick every 100 ms from then on,
// a wish for the 20 ms ticks every 20 ms, and it rests at 1 s again once the wishes are gone.
TEST_F(GlobalTimerTest, RestsAtOneSecondWhileNoOwnerWantsTheTenthTicks)
{
    TickRecorder recorder(&clock_);
    GlobalTimer timer(&clock_, true);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::IdleTickMs);
    std::vector<int32_t> expected;
    for (int k = 1; k <= 3; ++k)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(1000 * k))) << "idle tick " << k;
        clock_.AdvanceTo(At(1000 * k));
        expected.insert(expected.end(), {EventId::Timer20ms, EventId::Timer100ms, EventId::Timer1s});
    }
    ASSERT_TRUE(clock_.WaitForSleeper(At(4000)));
    EXPECT_EQ(recorder.Ids(), expected);

    int tenth = 0, fast = 0;
    GlobalTimer::WantTenthTicks(&tenth, true);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::RestTickMs);
    ASSERT_TRUE(clock_.WaitForSleeper(At(3100))) << "the 100 ms ticks start from the wish";
    clock_.AdvanceTo(At(3100));
    expected.insert(expected.end(), {EventId::Timer20ms, EventId::Timer100ms});
    ASSERT_TRUE(clock_.WaitForSleeper(At(3200)));
    EXPECT_EQ(recorder.Ids(), expected);

    GlobalTimer::WantFastTicks(&fast, true);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::TickMs);
    GlobalTimer::WantFastTicks(&fast, false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::RestTickMs) << "the 100 ms wish still holds";
    GlobalTimer::WantTenthTicks(&tenth, false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::IdleTickMs);
    ASSERT_TRUE(clock_.WaitForSleeper(At(4100)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u) << "an earlier tick thread outlived the change";
}

// An owner's wish changes the period of the running tick thread: the owner returns at once even
// while a tick is being delivered (the GUI thread never waits for the timer thread), the new
// period counts from the change, and every tick keeps coming from the one thread.
TEST_F(GlobalTimerTest, AWishRetunesTheRunningThreadWithoutWaitingForIt)
{
    TickRecorder recorder(&clock_);
    Gate gate;
    WaitableCount blocked;
    HoldFirstDelivery(recorder, gate, blocked);                        // held until the wish has been told
    TickWish tenth(TickWish::Rate::Tenth), fast(TickWish::Rate::Fast); // let go also when a check fails
    tenth.Set(true);
    GlobalTimer timer(&clock_, true);
    ASSERT_TRUE(clock_.WaitForSleeper(At(100)));
    clock_.AdvanceTo(At(100));
    ASSERT_TRUE(blocked.WaitFor(1));

    auto wish = std::async(std::launch::async, [&] { fast.Set(true); });
    const bool returned = wish.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gate.Open();
    wish.wait();
    ASSERT_TRUE(returned) << "the wish waited for the tick being delivered";
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::TickMs);

    for (int k = 1; k <= 5; ++k)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(100 + 20 * k))) << "fast tick " << k;
        clock_.AdvanceTo(At(100 + 20 * k));
    }
    ASSERT_TRUE(recorder.ticks.WaitFor(6));
    ASSERT_TRUE(clock_.WaitForSleeper(At(220)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u);
    EXPECT_EQ(EventsOffTheFirstThread(recorder.Threads()), 0u) << "the retune started another thread";

    fast.Set(false);
    tenth.Set(false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::IdleTickMs);
    ASSERT_TRUE(clock_.WaitForSleeper(At(1200))) << "the idle period counts from the change";
    EXPECT_EQ(EventsOffTheFirstThread(recorder.Threads()), 0u);
}

// A timer made without resting ticks every 20 ms whatever the owners wish (tests and tools).
TEST_F(GlobalTimerTest, ATimerThatDoesNotRestIgnoresTheWishes)
{
    TickRecorder recorder(&clock_);
    GlobalTimer timer(&clock_);
    int owner = 0;
    GlobalTimer::WantFastTicks(&owner, false);
    EXPECT_EQ(timer.GetTickMs(), GlobalTimer::TickMs);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
}

// On the real clock: a resting timer that ticks once a second delivers many 20 ms ticks soon
// after a wish for them (25 ticks would take 25 s at the old period, the limit is 15 s), all on
// the thread that ticked before the wish.
TEST(GlobalTimerRealClock, AWishForFastTicksTakesEffectOnTheSameThread)
{
    TickRecorder recorder(nullptr);
    TickWish fast(TickWish::Rate::Fast);
    {
        GlobalTimer timer(nullptr, true);
        ASSERT_EQ(timer.GetTickMs(), GlobalTimer::IdleTickMs);
        ASSERT_TRUE(recorder.ticks.WaitFor(1, 20000)) << "no idle tick";
        const int before = recorder.ticks.Get();
        fast.Set(true);
        EXPECT_TRUE(recorder.ticks.WaitFor(before + 25, 15000)) << "the fast period did not take effect";
        fast.Set(false);
        EXPECT_EQ(timer.GetTickMs(), GlobalTimer::IdleTickMs);
    }
    EXPECT_EQ(EventsOffTheFirstThread(recorder.Threads()), 0u) << "the retune started another thread";
}

TEST(GlobalTimerRealClock, DeliversTheFirstSecondEventAfterFiftyTicks)
{
    TickRecorder recorder(nullptr);
    {
        GlobalTimer timer;
        ASSERT_TRUE(recorder.seconds.WaitFor(1, 20000));
    }
    const std::vector<int32_t> ids = recorder.Ids();
    int ticksBeforeSecond = 0;
    int hundredsBeforeSecond = 0;
    for (int32_t id : ids)
    {
        if (id == EventId::Timer1s)
        {
            break;
        }
        ticksBeforeSecond += id == EventId::Timer20ms;
        hundredsBeforeSecond += id == EventId::Timer100ms;
    }
    EXPECT_EQ(ticksBeforeSecond, 50);
    EXPECT_EQ(hundredsBeforeSecond, 10);
    // Nothing arrives once the timer is gone.
    const size_t count = recorder.Ids().size();
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_EQ(recorder.Ids().size(), count);
}

} // namespace
