// StunKeepAliveTimer: a one-shot countdown in 500 ms steps to the next STUN server request.
#include "mods/ice/stun_keep_alive_timer.h"

#include "base/event/event.h"
#include "mods/ice/ice_events.h"

StunKeepAliveTimer::StunKeepAliveTimer(EventReceiver* owner, TimerClock* clock)
    : ThreadTimer("StunKeepAlive", clock), owner_(owner)
{
}

StunKeepAliveTimer::~StunKeepAliveTimer()
{
    StopThread();
}

void StunKeepAliveTimer::SetOwner(EventReceiver* owner)
{
    std::lock_guard<std::mutex> guard(lock_);
    owner_ = owner;
}

bool StunKeepAliveTimer::Start(int32_t ms, bool)
{
    // The thread of an earlier arming ends first, so that it cannot fire for this one.
    StopThread();
    const int32_t ticks = ms / TickMs > 0 ? ms / TickMs : 1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        armed_ = true;
    }
    StartThread(ticks * TickMs, true);
    return true;
}

void StunKeepAliveTimer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        armed_ = false;
    }
    StopThread();
}

void StunKeepAliveTimer::OnTimer()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!armed_)
    {
        return;
    }
    armed_ = false;
    if (owner_ != nullptr)
    {
        owner_->Receive(RefPtr<Event>(new StunKeepAliveTimerEvent(this, count_)));
    }
}

int32_t StunKeepAliveTimer::GetCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

bool StunKeepAliveTimer::IsArmed()
{
    std::lock_guard<std::mutex> guard(lock_);
    return armed_;
}
