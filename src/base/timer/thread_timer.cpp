// ThreadTimer: starting, stopping and joining the timer thread.
#include "base/timer/thread_timer.h"

#include <utility>

#include "base/debug/debug.h"
#include "base/timer/thread_timer_thread.h"

ThreadTimer::ThreadTimer(const char* threadName, TimerClock* clock)
    : threadName_(threadName != nullptr ? threadName : "ThreadTimer"),
      clock_(clock != nullptr ? *clock : TimerClock::Steady())
{
}

ThreadTimer::~ThreadTimer()
{
    StopThread();
    // Left only when the timer is deleted from its own OnTimer: that thread is still
    // inside the call and cannot be joined here. It was told to stop and touches
    // nothing of this timer after the call returns, so its thread object is let go.
    for (auto& thread : retired_)
    {
        thread.release();
    }
}

bool ThreadTimer::Start(int32_t periodMs, bool oneShot)
{
    return StartThread(periodMs, oneShot);
}

void ThreadTimer::Stop()
{
    StopThread();
}

bool ThreadTimer::IsTicking()
{
    MutexLock lock(mutex_);
    return thread_ != nullptr;
}

bool ThreadTimer::StartThread(int32_t periodMs, bool oneShot)
{
    StopThread();
    auto thread = std::make_unique<ThreadTimerThread>(this, periodMs, oneShot, clock_);
    if (!thread->Run(threadName_, TimerThreadPriority))
    {
        DEBUG_ASSERT("Failed to run waitable timer thread");
        return true;
    }
    std::vector<std::unique_ptr<ThreadTimerThread>> superseded;
    {
        MutexLock lock(mutex_);
        oneShot_ = oneShot;
        if (thread_ != nullptr)
        {
            superseded.push_back(std::move(thread_)); // a Start that raced with this one
        }
        thread_ = std::move(thread);
    }
    EndThreads(std::move(superseded));
    return true;
}

void ThreadTimer::PauseTicks()
{
    MutexLock lock(mutex_);
    if (thread_ != nullptr)
    {
        thread_->Pause();
    }
}

bool ThreadTimer::SetThreadPeriod(int32_t periodMs)
{
    MutexLock lock(mutex_);
    if (thread_ == nullptr)
    {
        return false;
    }
    thread_->SetPeriod(periodMs);
    return true;
}

void ThreadTimer::ResumeTicks()
{
    MutexLock lock(mutex_);
    if (thread_ != nullptr)
    {
        thread_->Resume();
    }
}

void ThreadTimer::StopThread()
{
    std::vector<std::unique_ptr<ThreadTimerThread>> threads;
    {
        MutexLock lock(mutex_);
        threads = std::move(retired_);
        retired_.clear();
        if (thread_ != nullptr)
        {
            threads.push_back(std::move(thread_));
        }
    }
    EndThreads(std::move(threads));
}

void ThreadTimer::EndThreads(std::vector<std::unique_ptr<ThreadTimerThread>> threads)
{
    // Stop all first, so that they end together, then wait for each.
    for (auto& thread : threads)
    {
        thread->RequestStop();
    }
    const std::thread::id self = std::this_thread::get_id();
    for (auto& thread : threads)
    {
        if (thread->GetThreadId() == self)
        {
            // Called from this thread's own OnTimer: it ends after the current call.
            MutexLock lock(mutex_);
            retired_.push_back(std::move(thread));
            continue;
        }
        thread->Join();
    }
}
