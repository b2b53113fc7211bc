// GlobalTimer: counts 20 ms ticks into 100 ms and 1 s events, ticking only as often as wanted.
#include "base/timer/global_timer.h"

#include <set>

#include "base/thread/thread_annotations.h"
#include "base/timer/timer_events.h"

namespace
{
// The owners that want the 20 ms and the 100 ms ticks, and the timer that rests without them.
Mutex wishesLock;
std::set<const void*> fastWishes GUARDED_BY(wishesLock);
std::set<const void*> tenthWishes GUARDED_BY(wishesLock);
GlobalTimer* restingTimer GUARDED_BY(wishesLock) = nullptr;

// The 20 ms ticks one tick of the resting timer stands for, as the wishes ask (lock held).
int32_t WishedTicks() REQUIRES(wishesLock)
{
    if (!fastWishes.empty())
        return 1;
    if (!tenthWishes.empty())
        return GlobalTimer::RestTickMs / GlobalTimer::TickMs;
    return GlobalTimer::IdleTickMs / GlobalTimer::TickMs;
}

// Records an owner's wish (lock held); true when the wished period changed.
bool Wish(std::set<const void*>& wishes, const void* owner, bool wanted) REQUIRES(wishesLock)
{
    const int32_t before = WishedTicks();
    if (wanted)
    {
        wishes.insert(owner);
    }
    else
    {
        wishes.erase(owner);
    }
    return WishedTicks() != before;
}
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
    MutexLock lock(wishesLock);
    restingTimer = this;
    Retune(WishedTicks());
}

GlobalTimer::~GlobalTimer()
{
    if (restWhenIdle_)
    {
        MutexLock lock(wishesLock);
        if (restingTimer == this)
            restingTimer = nullptr;
    }
    // The tick reads the events and counters below: end it before they go.
    StopThread();
}

void GlobalTimer::WantFastTicks(const void* owner, bool wanted)
{
    MutexLock lock(wishesLock);
    if (Wish(fastWishes, owner, wanted) && restingTimer != nullptr)
        restingTimer->Retune(WishedTicks());
}

void GlobalTimer::WantTenthTicks(const void* owner, bool wanted)
{
    MutexLock lock(wishesLock);
    if (Wish(tenthWishes, owner, wanted) && restingTimer != nullptr)
        restingTimer->Retune(WishedTicks());
}

void GlobalTimer::Retune(int32_t ticks)
{
    if (ticksPerTick_.exchange(ticks) == ticks && IsTicking())
        return;
    if (!SetThreadPeriod(TickMs * ticks))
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

void TickWish::Set(bool wanted)
{
    if (wanted == wished_)
        return;
    wished_ = wanted;
    if (rate_ == Rate::Fast)
    {
        GlobalTimer::WantFastTicks(this, wanted);
    }
    else
    {
        GlobalTimer::WantTenthTicks(this, wanted);
    }
}
