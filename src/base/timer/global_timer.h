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
// Made with restWhenIdle, the timer ticks every 100 ms while nobody wants the 20 ms ticks
// (WantFastTicks): each such tick counts as five and sends the 20 ms and the 100 ms event,
// every 10th the 1 s event, so that a program at rest is not woken 50 times a second.
class GlobalTimer : public ThreadTimer, public EventSender
{
public:
    static constexpr int32_t TickMs = 20;
    static constexpr int32_t RestTickMs = 100;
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
    // The period the timer ticks at now.
    int32_t GetTickMs() const { return TickMs * ticksPerTick_.load(); }

private:
    // Starts the tick thread at the period the owners' wishes ask; the caller holds the lock
    // of the wishes.
    void Retune(bool fast);

    const bool restWhenIdle_;
    RefPtr<Event> timer20msEvent_;
    RefPtr<Event> timer100msEvent_;
    RefPtr<Event> timer1sEvent_;
    // 20 ms ticks that one tick of the thread stands for (1, or 5 at rest).
    std::atomic<int32_t> ticksPerTick_{1};
    // Only touched on the timer thread (and before it starts).
    int32_t count100ms_ = TicksPer100ms;
    int32_t count1s_ = TicksPer1s;
};
