// DeadlineTimer: arming, disarming and the per-tick deadline check.
#include "base/timer/deadline_timer.h"

namespace
{
// The count wraps rather than overflows; only equality matters to the owner.
int32_t NextCount(int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
}
} // namespace

DeadlineTimer::DeadlineTimer(int32_t tickMs, const char* threadName, EventReceiver* owner, TimerClock* clock)
    : ThreadTimer(threadName, clock), tickMs_(tickMs), owner_(owner)
{
}

DeadlineTimer::~DeadlineTimer()
{
    StopThread();
}

void DeadlineTimer::StartTicks()
{
    StartThread(tickMs_, false);
}

bool DeadlineTimer::Start(int32_t ms, bool /*oneShot*/)
{
    SharedObjectLocker locker(this);
    count_ = NextCount(count_);
    deadlineMs_ = GetClock().NowMs() + static_cast<uint32_t>(ms);
    armed_ = true;
    idleTicks_ = 0;
    if (paused_)
    {
        paused_ = false;
        ResumeTicks();
    }
    return true;
}

void DeadlineTimer::Stop()
{
    SharedObjectLocker locker(this);
    count_ = NextCount(count_);
    armed_ = false;
}

void DeadlineTimer::OnTimer()
{
    // The lock stays held while the owner's Receive runs; Receive only queues.
    SharedObjectLocker locker(this);
    if (!armed_)
    {
        // Start and this pause are ordered by the lock: a Start after it resumes the ticks.
        if (!paused_ && ++idleTicks_ * tickMs_ >= kIdleMs)
        {
            paused_ = true;
            PauseTicks();
        }
        return;
    }
    if (owner_ == nullptr)
    {
        return;
    }
    if (TimeDiffMs(GetClock().NowMs(), deadlineMs_) <= 0)
    {
        return;
    }
    armed_ = false;
    owner_->Receive(MakeEvent(count_));
}

void DeadlineTimer::SetOwner(EventReceiver* owner)
{
    SharedObjectLocker locker(this);
    owner_ = owner;
}

int32_t DeadlineTimer::GetCount()
{
    SharedObjectLocker locker(this);
    return count_;
}

bool DeadlineTimer::IsPaused()
{
    SharedObjectLocker locker(this);
    return paused_;
}

bool DeadlineTimer::IsArmed()
{
    SharedObjectLocker locker(this);
    return armed_;
}
