// ThreadTimerThread: the tick loop with absolute deadlines and collapsing of late ticks.
#include "base/timer/thread_timer_thread.h"

#include "base/timer/thread_timer.h"

ThreadTimerThread::ThreadTimerThread(ThreadTimer* timer, int32_t periodMs, bool oneShot, TimerClock& clock)
    : timer_(timer), oneShot_(oneShot), clock_(clock), period_(periodMs < 1 ? 1 : periodMs)
{
}

ThreadTimerThread::~ThreadTimerThread() = default;

void ThreadTimerThread::RequestStop()
{
    {
        MutexLock lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void ThreadTimerThread::Pause()
{
    MutexLock lock(mutex_);
    paused_ = true;
}

void ThreadTimerThread::Resume()
{
    {
        MutexLock lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

void ThreadTimerThread::SetPeriod(int32_t periodMs)
{
    {
        MutexLock lock(mutex_);
        period_ = std::chrono::milliseconds(periodMs < 1 ? 1 : periodMs);
        retuned_ = true;
    }
    wake_.notify_all();
}

void ThreadTimerThread::Join()
{
    // The wait is bounded per call; a stopped loop ends after at most one OnTimer.
    while (!Wait(60000))
    {
    }
}

std::thread::id ThreadTimerThread::GetThreadId()
{
    MutexLock lock(mutex_);
    return threadId_;
}

TimerClock::TimePoint ThreadTimerThread::NextDeadline(TimerClock::TimePoint previous,
                                                      std::chrono::milliseconds period,
                                                      TimerClock::TimePoint now)
{
    if (now < previous)
    {
        return previous;
    }
    const auto periodsPassed = (now - previous) / period; // whole periods since the deadline taken
    return previous + (periodsPassed + 1) * period;
}

void ThreadTimerThread::Entry()
{
    MutexLock lock(mutex_);
    threadId_ = std::this_thread::get_id();
    TimerClock::TimePoint deadline = clock_.Now() + period_;
    for (;;)
    {
        if (paused_)
        {
            while (!stop_ && paused_)
            {
                lock.Wait(wake_);
            }
            if (stop_)
            {
                break;
            }
            // The grid goes on: the ticks that fell into the pause are not made up.
            deadline = NextDeadline(deadline, period_, clock_.Now());
        }
        if (retuned_)
        {
            // A new period counts from the change, not from the old grid.
            retuned_ = false;
            deadline = clock_.Now() + period_;
        }
        // The clock calls the predicate with the lock held (and returns holding it).
        clock_.WaitUntil(lock.GetNativeLock(), wake_, deadline,
                         [this]() REQUIRES(mutex_) { return stop_ || retuned_; });
        if (stop_)
        {
            break;
        }
        if (retuned_)
        {
            continue; // the next deadline follows from the new period
        }
        const TimerClock::TimePoint now = clock_.Now();
        if (now < deadline)
        {
            continue; // woken early
        }
        // Every deadline up to now is taken by this one tick.
        deadline = NextDeadline(deadline, period_, now);
        lock.Unlock();
        timer_->OnTimer();
        lock.Lock();
        if (oneShot_)
        {
            break;
        }
    }
}
