// StunKeepAliveTimer: a 500 ms tick that counts down to the next STUN server request.
#include "mods/ice/stun_keep_alive_timer.h"

#include "base/event/event.h"
#include "mods/ice/ice_events.h"

StunKeepAliveTimer::StunKeepAliveTimer(EventReceiver* owner, TimerClock* clock)
    : ThreadTimer("StunKeepAlive", clock), owner_(owner)
{
    StartThread(TickMs, false);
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
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    countdown_ = ms / TickMs;
    if (countdown_ <= 0)
    {
        countdown_ = 1;
    }
    armed_ = true;
    return true;
}

void StunKeepAliveTimer::Stop()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    countdown_ = 0;
    armed_ = false;
}

void StunKeepAliveTimer::OnTimer()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!armed_ || countdown_ == 0 || --countdown_ != 0)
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
