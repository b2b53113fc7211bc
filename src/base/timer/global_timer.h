// GlobalTimer: the process-wide 20 ms tick that broadcasts the 20 ms, 100 ms and 1 s events.
#pragma once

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
class GlobalTimer : public ThreadTimer, public EventSender
{
public:
    static constexpr int32_t TickMs = 20;
    static constexpr int32_t TicksPer100ms = 5;
    static constexpr int32_t TicksPer1s = 50;

    // clock: the time source (null: the monotonic clock); tests pass their own.
    explicit GlobalTimer(TimerClock* clock = nullptr);
    ~GlobalTimer() override;

    GlobalTimer(const GlobalTimer&) = delete;
    GlobalTimer& operator=(const GlobalTimer&) = delete;

    void OnTimer() override;

private:
    RefPtr<Event> timer20msEvent_;
    RefPtr<Event> timer100msEvent_;
    RefPtr<Event> timer1sEvent_;
    // Only touched on the timer thread (and before it starts).
    int32_t count100ms_ = TicksPer100ms;
    int32_t count1s_ = TicksPer1s;
};
