// GcpTimer: posts GcpTimerEvent.
#include "mods/gcp/gcp_timer.h"

GcpTimer::GcpTimer(EventReceiver* owner, TimerClock* clock) : DeadlineTimer(TickMs, "GcpTimer", owner, clock)
{
    StartTicks();
}

GcpTimer::~GcpTimer()
{
    // A tick running now would call MakeEvent of this class: end the thread first.
    StopThread();
}

RefPtr<Event> GcpTimer::MakeEvent(int32_t count)
{
    return RefPtr<Event>(new GcpTimerEvent(this, count));
}
