// GlobalTimer: counts 20 ms ticks into 100 ms and 1 s events, at rest every 100 ms.
#include "base/timer/global_timer.h"

#include <mutex>
#include <set>

#include "base/timer/timer_events.h"

namespace
{
// The owners that want the 20 ms ticks, and the timer that rests without them.
std::mutex wishesLock;
std::set<const void*> fastWishes;
GlobalTimer* restingTimer = nullptr;
} // namespace

GlobalTimer::GlobalTimer(TimerClock* clock, bool restWhenIdle)
    : ThreadTimer("GlobalTimer", clock), restWhenIdle_(restWhenIdle), timer20msEvent_(new Timer20msEvent),
      timer100msEvent_(new Timer100msEvent), timer1sEvent_(new Timer1sEvent)
{
    if (!restWhenIdle_)
    {
        StartThread(TickMs, false);
        return;
    }
    std::lock_guard<std::mutex> lock(wishesLock);
    restingTimer = this;
    Retune(!fastWishes.empty());
}

GlobalTimer::~GlobalTimer()
{
    if (restWhenIdle_)
    {
        std::lock_guard<std::mutex> lock(wishesLock);
        if (restingTimer == this)
            restingTimer = nullptr;
    }
    // The tick reads the events and counters below: end it before they go.
    StopThread();
}

void GlobalTimer::WantFastTicks(const void* owner, bool wanted)
{
    std::lock_guard<std::mutex> lock(wishesLock);
    const bool wasFast = !fastWishes.empty();
    if (wanted)
    {
        fastWishes.insert(owner);
    }
    else
    {
        fastWishes.erase(owner);
    }
    const bool fast = !fastWishes.empty();
    if (fast != wasFast && restingTimer != nullptr)
        restingTimer->Retune(fast);
}

void GlobalTimer::Retune(bool fast)
{
    const int32_t ticks = fast ? 1 : RestTickMs / TickMs;
    if (IsTicking() && ticksPerTick_.load() == ticks)
        return;
    ticksPerTick_ = ticks;
    StartThread(TickMs * ticks, false);
}

void GlobalTimer::OnTimer()
{
    const int32_t ticks = ticksPerTick_.load();
    SendEvent(timer20msEvent_);
    count100ms_ -= ticks;
    if (count100ms_ <= 0)
    {
        count100ms_ = TicksPer100ms;
        SendEvent(timer100msEvent_);
    }
    count1s_ -= ticks;
    if (count1s_ <= 0)
    {
        count1s_ = TicksPer1s;
        SendEvent(timer1sEvent_);
    }
}
