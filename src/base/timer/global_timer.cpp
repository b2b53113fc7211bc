// GlobalTimer: counts 20 ms ticks into 100 ms and 1 s events.
#include "base/timer/global_timer.h"

#include "base/timer/timer_events.h"

GlobalTimer::GlobalTimer(TimerClock* clock)
    : ThreadTimer("GlobalTimer", clock), timer20msEvent_(new Timer20msEvent),
      timer100msEvent_(new Timer100msEvent), timer1sEvent_(new Timer1sEvent)
{
    StartThread(TickMs, false);
}

GlobalTimer::~GlobalTimer()
{
    // The tick reads the events and counters below: end it before they go.
    StopThread();
}

void GlobalTimer::OnTimer()
{
    SendEvent(timer20msEvent_);
    if (--count100ms_ == 0)
    {
        count100ms_ = TicksPer100ms;
        SendEvent(timer100msEvent_);
    }
    if (--count1s_ == 0)
    {
        count1s_ = TicksPer1s;
        SendEvent(timer1sEvent_);
    }
}
