// StunTimer: posts StunTimerEvent.
#include "base/timer/stun_timer.h"

#include "base/timer/timer_events.h"

StunTimer::StunTimer(EventReceiver* owner, TimerClock* clock)
    : DeadlineTimer(TickMs, "StunTimer", owner, clock)
{
    StartTicks();
}

StunTimer::~StunTimer()
{
    // A tick running now would call MakeEvent of this class: end the thread first.
    StopThread();
}

RefPtr<Event> StunTimer::MakeEvent(int32_t count)
{
    return RefPtr<Event>(new StunTimerEvent(this, count));
}
