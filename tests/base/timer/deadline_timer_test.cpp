// Guards GcpTimer and StunTimer: a deadline fires once, at the first tick strictly
// after it, straight into the owner's queue with the arming count; Start and Stop
// raise the count so that stale events are recognised; the 32-bit wrap does not
// disturb deadlines; and no event is made after Stop or destruction.
#include "mods/gcp/gcp_timer.h"
#include "mods/ice/stun_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "base/queue/safe_queue.h"
#include "base/timer/fake_timer_clock.h"
#include "base/timer/timer_events.h"

namespace
{

using std::chrono::milliseconds;
using TimePoint = TimerClock::TimePoint;

// An owner like a module: Receive only queues the event.
class QueueOwner : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override { queue.Push(new EventQueueObject(event)); }

    // The next queued event, or an empty handle when none is queued.
    RefPtr<Event> Take()
    {
        std::unique_ptr<QueueObject> object(queue.TryPop());
        if (!object)
        {
            return RefPtr<Event>();
        }
        return static_cast<EventQueueObject*>(object.get())->GetEvent();
    }

    SafeQueue<QueueObject> queue;
};

enum class Kind
{
    Gcp,
    Stun
};

std::unique_ptr<DeadlineTimer> MakeTimer(Kind kind, EventReceiver* owner, TimerClock* clock)
{
    if (kind == Kind::Gcp)
    {
        return std::make_unique<GcpTimer>(owner, clock);
    }
    return std::make_unique<StunTimer>(owner, clock);
}

int TickMsOf(Kind kind)
{
    return kind == Kind::Gcp ? GcpTimer::TickMs : StunTimer::TickMs;
}

// The timer and count an event carries, checked against the kind that should have made it.
void ExpectEvent(const RefPtr<Event>& event, Kind kind, DeadlineTimer* timer, int32_t count)
{
    ASSERT_TRUE(event) << "no event";
    if (kind == Kind::Gcp)
    {
        ASSERT_EQ(event->GetTypeId(), EventId::GcpTimer);
        auto* e = static_cast<GcpTimerEvent*>(event.Get());
        EXPECT_EQ(static_cast<DeadlineTimer*>(e->timer), timer);
        EXPECT_EQ(e->count, count);
    }
    else
    {
        ASSERT_EQ(event->GetTypeId(), EventId::StunTimer);
        auto* e = static_cast<StunTimerEvent*>(event.Get());
        EXPECT_EQ(static_cast<DeadlineTimer*>(e->timer), timer);
        EXPECT_EQ(e->count, count);
    }
}

int32_t CountOf(const RefPtr<Event>& event)
{
    if (event->GetTypeId() == EventId::GcpTimer)
    {
        return static_cast<GcpTimerEvent*>(event.Get())->count;
    }
    return static_cast<StunTimerEvent*>(event.Get())->count;
}

class DeadlineTimerTest : public FakeClockTest
{
protected:
    explicit DeadlineTimerTest(milliseconds start = milliseconds(1000000)) : FakeClockTest(start) {}

    // Moves the time to the tick at ms and waits until that tick has been handled.
    void TickAt(int ms, int tickMs)
    {
        ASSERT_TRUE(clock_.WaitForSleeper(At(ms))) << "no tick due at " << ms;
        clock_.AdvanceTo(At(ms));
        ASSERT_TRUE(clock_.WaitForSleeper(At(ms + tickMs))) << "tick at " << ms << " not handled";
    }

    QueueOwner owner_;
};

struct FireCase
{
    const char* name;
    Kind kind;
    int startAtMs; // when Start is called (ticks come every tick from 0)
    int deadlineMs;
    int firesAtMs;
};

class DeadlineTimerFires : public DeadlineTimerTest, public ::testing::WithParamInterface<FireCase>
{
};

TEST_P(DeadlineTimerFires, OnceAtTheFirstTickStrictlyAfterTheDeadline)
{
    const FireCase& c = GetParam();
    const int tick = TickMsOf(c.kind);
    auto timer = MakeTimer(c.kind, &owner_, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(tick)));
    clock_.AdvanceTo(At(c.startAtMs));
    ASSERT_TRUE(timer->Start(c.deadlineMs, false));
    EXPECT_TRUE(timer->IsArmed());
    for (int ms = tick; ms < c.firesAtMs; ms += tick)
    {
        if (ms <= c.startAtMs)
        {
            continue;
        }
        TickAt(ms, tick);
        ASSERT_FALSE(owner_.Take()) << "fired early, at " << ms;
    }
    TickAt(c.firesAtMs, tick);
    ExpectEvent(owner_.Take(), c.kind, timer.get(), 1);
    EXPECT_FALSE(timer->IsArmed());
    for (int i = 1; i <= 3; ++i)
    {
        TickAt(c.firesAtMs + i * tick, tick);
    }
    EXPECT_FALSE(owner_.Take()) << "one Start gave two events";
}

INSTANTIATE_TEST_SUITE_P(Tables, DeadlineTimerFires,
                         ::testing::Values(FireCase{"Gcp200ms", Kind::Gcp, 0, 200, 220},
                                           FireCase{"Gcp0msNextTick", Kind::Gcp, 0, 0, 20},
                                           FireCase{"Gcp19ms", Kind::Gcp, 0, 19, 20},
                                           FireCase{"Gcp20msOnATick", Kind::Gcp, 0, 20, 40},
                                           FireCase{"Gcp200msMidPeriod", Kind::Gcp, 5, 200, 220},
                                           FireCase{"Gcp0msOnATick", Kind::Gcp, 20, 0, 40},
                                           FireCase{"GcpNegativeIsDue", Kind::Gcp, 0, -50, 20},
                                           FireCase{"Stun100ms", Kind::Stun, 0, 100, 200},
                                           FireCase{"Stun0msNextTick", Kind::Stun, 0, 0, 100},
                                           FireCase{"Stun250ms", Kind::Stun, 30, 250, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeadlineTimerTest, SecondStartReplacesTheDeadlineAndGivesOneEventWithItsCount)
{
    GcpTimer timer(&owner_, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    timer.Start(100, false);
    timer.Start(40, false);
    EXPECT_EQ(timer.GetCount(), 2);
    TickAt(20, 20);
    TickAt(40, 20);
    EXPECT_FALSE(owner_.Take());
    TickAt(60, 20);
    ExpectEvent(owner_.Take(), Kind::Gcp, &timer, 2);
    for (int ms = 80; ms <= 140; ms += 20)
    {
        TickAt(ms, 20);
    }
    EXPECT_FALSE(owner_.Take()) << "the replaced deadline fired too";
}

TEST_F(DeadlineTimerTest, StopBeforeTheDeadlineDisarms)
{
    StunTimer timer(&owner_, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(100)));
    timer.Start(50, false);
    timer.Stop();
    EXPECT_EQ(timer.GetCount(), 2);
    EXPECT_FALSE(timer.IsArmed());
    for (int ms = 100; ms <= 500; ms += 100)
    {
        TickAt(ms, 100);
    }
    EXPECT_FALSE(owner_.Take());
}

TEST_F(DeadlineTimerTest, StopAfterTheEventWasQueuedLeavesItStale)
{
    GcpTimer timer(&owner_, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    timer.Start(0, false);
    TickAt(20, 20);
    timer.Stop();
    const RefPtr<Event> event = owner_.Take();
    ExpectEvent(event, Kind::Gcp, &timer, 1);
    EXPECT_NE(CountOf(event), timer.GetCount()) << "a stale event looks current";

    // A new Start gives a fresh, current event.
    timer.Start(0, false);
    TickAt(40, 20);
    const RefPtr<Event> fresh = owner_.Take();
    ExpectEvent(fresh, Kind::Gcp, &timer, 3);
    EXPECT_EQ(CountOf(fresh), timer.GetCount());
}

TEST_F(DeadlineTimerTest, PassedDeadlineWaitsForTheOwner)
{
    GcpTimer timer(nullptr, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    timer.Start(0, false);
    TickAt(20, 20);
    EXPECT_TRUE(timer.IsArmed());
    timer.SetOwner(&owner_);
    TickAt(40, 20);
    ExpectEvent(owner_.Take(), Kind::Gcp, &timer, 1);
}

// An owner that leaves its timer disarmed (a group protocol outside any group) costs no
// wake-ups after a while; its next Start takes the ticks up on their old grid.
TEST_F(DeadlineTimerTest, AnIdleTimerStopsTickingUntilTheNextStart)
{
    for (Kind kind : {Kind::Gcp, Kind::Stun})
    {
        SCOPED_TRACE(kind == Kind::Gcp ? "Gcp" : "Stun");
        const int tick = TickMsOf(kind);
        const int base = kind == Kind::Gcp ? 0 : 100000;
        clock_.AdvanceTo(At(base));
        auto timer = MakeTimer(kind, &owner_, &clock_);
        int ms = base + tick;
        for (; ms < base + DeadlineTimer::kIdleMs; ms += tick)
        {
            TickAt(ms, tick);
        }
        ASSERT_TRUE(clock_.WaitForSleeper(At(ms)));
        clock_.AdvanceTo(At(ms));
        ASSERT_TRUE(clock_.WaitForNoSleeper());
        EXPECT_TRUE(timer->IsPaused()) << "still ticking after " << DeadlineTimer::kIdleMs << " ms disarmed";
        EXPECT_FALSE(clock_.WaitForSleeper(At(ms + tick), 200)) << "a tick was due after the pause";
        clock_.AdvanceTo(At(ms + 5 * tick + 7)); // no sleeper: nothing ticks
        timer->Start(2 * tick, false);
        EXPECT_FALSE(timer->IsPaused());
        const int resumed = ms + 6 * tick; // the next tick of the grid
        for (int at = resumed; at <= resumed + tick; at += tick)
        {
            TickAt(at, tick);
            ASSERT_FALSE(owner_.Take()) << "fired early, at " << at;
        }
        TickAt(resumed + 2 * tick, tick);
        ExpectEvent(owner_.Take(), kind, timer.get(), 1);
    }
}

TEST_F(DeadlineTimerTest, DestroyedTimerEndsItsTicks)
{
    {
        GcpTimer timer(&owner_, &clock_);
        ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
        timer.Start(10, false);
    }
    EXPECT_EQ(clock_.GetSleeperCount(), 0u);
    clock_.AdvanceTo(At(1000));
    EXPECT_FALSE(owner_.Take());
}

// The millisecond value wraps 30 ms after the start.
class DeadlineTimerWrap : public DeadlineTimerTest
{
protected:
    DeadlineTimerWrap() : DeadlineTimerTest(milliseconds((int64_t(1) << 32) * 3 - 30)) {}
};

TEST_F(DeadlineTimerWrap, DeadlinesAcrossTheWrapFireOnTime)
{
    ASSERT_EQ(clock_.NowMs(), 0xFFFFFFE2u);
    GcpTimer timer(&owner_, &clock_);
    ASSERT_TRUE(clock_.WaitForSleeper(At(20)));
    timer.Start(100, false); // deadline 70 after the wrap
    for (int ms = 20; ms <= 100; ms += 20)
    {
        TickAt(ms, 20);
        ASSERT_FALSE(owner_.Take()) << "fired early at " << ms;
    }
    TickAt(120, 20);
    ExpectEvent(owner_.Take(), Kind::Gcp, &timer, 1);

    // A deadline of 20 days, armed just after the wrap, does not count as passed.
    timer.Start(20 * 24 * 3600 * 1000, false);
    TickAt(140, 20);
    EXPECT_FALSE(owner_.Take());
    EXPECT_TRUE(timer.IsArmed());
}

// A real-clock owner that notes events made after the test declared the timer stopped.
class WatchingOwner : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (stopped.load())
        {
            late.fetch_add(1);
        }
        std::lock_guard<std::mutex> guard(mutex_);
        counts.insert(CountOf(event));
        ++events;
    }

    int Events()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return events;
    }

    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    std::mutex mutex_;
    std::multiset<int32_t> counts;
    int events = 0;
};

TEST(DeadlineTimerStress, NoEventAfterStopOrDestructionAndOnlyArmedCounts)
{
    WatchingOwner owner;
    std::set<int32_t> startCounts;
    for (int round = 0; round < 20; ++round)
    {
        auto timer = std::make_unique<GcpTimer>(&owner);
        const auto end = std::chrono::steady_clock::now() + milliseconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            timer->Start(0, false);
            startCounts.insert(timer->GetCount());
            std::this_thread::yield();
            if (round % 2 == 0)
            {
                timer->Stop();
            }
        }
        if (round % 3 == 1)
        {
            // Let one deadline fire, racing with the Stop below.
            const int before = owner.Events();
            timer->Start(0, false);
            startCounts.insert(timer->GetCount());
            const auto limit = std::chrono::steady_clock::now() + milliseconds(2000);
            while (owner.Events() == before && std::chrono::steady_clock::now() < limit)
            {
                std::this_thread::yield();
            }
        }
        if (round % 3 != 0)
        {
            timer->Stop();
            owner.stopped = true;
            std::this_thread::sleep_for(milliseconds(25)); // longer than one tick
        }
        timer.reset(); // a stopped timer, or one destroyed while armed
        owner.stopped = false;
        std::lock_guard<std::mutex> guard(owner.mutex_);
        for (int32_t count : owner.counts)
        {
            EXPECT_TRUE(startCounts.count(count)) << "event with count " << count << " that no Start set";
        }
        owner.counts.clear();
        startCounts.clear();
    }
    EXPECT_EQ(owner.late.load(), 0);
    EXPECT_GT(owner.events, 0) << "the stress never fired";
}

} // namespace
