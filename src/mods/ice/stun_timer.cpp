// StunTimer: posts StunTimerEvent.
#include "mods/ice/stun_timer.h"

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
