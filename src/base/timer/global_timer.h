// GlobalTimer: the process-wide 20 ms tick that broadcasts the 20 ms, 100 ms and 1 s events.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/event/event.h"
#include "base/timer/thread_timer.h"

// Ticks every 20 ms from construction to destruction. Each tick sends the
// Timer20msEvent; every 5th tick then the Timer100msEvent and every 50th the
// Timer1sEvent, all through the EventDistributor on the timer thread. The three
// event objects are made once and sent again each time.
//
// A tick that comes late is delivered once and missed ticks are not made up, so
// the 100 ms and 1 s periods stretch with the ticks under load.
//
// Made with restWhenIdle, the timer ticks only as often as its receivers want: every 20 ms
// while an owner wants the 20 ms ticks (WantFastTicks), else every 100 ms while an owner wants
// the 100 ms ticks (WantTenthTicks), else once a second. A tick of 100 ms counts as five and
// sends the 20 ms and the 100 ms event, every 10th the 1 s event; a tick of a second counts as
// fifty and sends all three events. So a program at rest is woken once a second.
//
// Receivers compute elapsed time from the clock, never from the number of events.
class GlobalTimer : public ThreadTimer, public EventSender
{
public:
    static constexpr int32_t TickMs = 20;
    static constexpr int32_t RestTickMs = 100;
    static constexpr int32_t IdleTickMs = 1000;
    static constexpr int32_t TicksPer100ms = 5;
    static constexpr int32_t TicksPer1s = 50;

    // clock: the time source (null: the monotonic clock); tests pass their own.
    explicit GlobalTimer(TimerClock* clock = nullptr, bool restWhenIdle = false);
    ~GlobalTimer() override;

    GlobalTimer(const GlobalTimer&) = delete;
    GlobalTimer& operator=(const GlobalTimer&) = delete;

    void OnTimer() override;

    // An owner (a module) says whether it needs the 20 ms ticks now; the process's timer
    // ticks fast while any owner does. Called from the owners' threads, never from a receiver
    // of the timer's events; an owner that goes away calls it with false first.
    static void WantFastTicks(const void* owner, bool wanted);
    // The same for the 100 ms ticks (an owner whose work runs on the 100 ms event); the 20 ms
    // wishes include these.
    static void WantTenthTicks(const void* owner, bool wanted);
    // The period the timer ticks at now.
    int32_t GetTickMs() const { return TickMs * ticksPerTick_.load(); }

private:
    // Sets the tick period (in 20 ms ticks: 1, 5 or 50) the owners' wishes ask; the caller holds
    // the lock of the wishes. The first call starts the tick thread; a later one changes the
    // running thread's period in place, so the caller (the GUI thread among others) never joins
    // a thread or waits for a tick that is being delivered.
    void Retune(int32_t ticks);

    const bool restWhenIdle_;
    RefPtr<Event> timer20msEvent_;
    RefPtr<Event> timer100msEvent_;
    RefPtr<Event> timer1sEvent_;
    // 20 ms ticks that one tick of the thread stands for (1, 5 or 50).
    std::atomic<int32_t> ticksPerTick_{1};
    // Only touched on the timer thread (and before it starts).
    int32_t count100ms_ = TicksPer100ms;
    int32_t count1s_ = TicksPer1s;
};

// One owner's wish for the process timer's ticks, told to GlobalTimer only when it changes.
// Used from one thread (the owner's); the destructor lets the wish go.
class TickWish
{
public:
    enum class Rate
    {
        Tenth, // the 100 ms ticks (WantTenthTicks)
        Fast,  // the 20 ms ticks (WantFastTicks)
    };

    explicit TickWish(Rate rate) : rate_(rate) {}
    ~TickWish() { Set(false); }

    TickWish(const TickWish&) = delete;
    TickWish& operator=(const TickWish&) = delete;

    void Set(bool wanted);
    bool IsSet() const { return wished_; }

private:
    const Rate rate_;
    bool wished_ = false;
};
