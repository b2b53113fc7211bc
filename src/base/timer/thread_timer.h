// ThreadTimer: a timer that calls OnTimer on a high-priority thread of its own, once per period.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/thread/thread_annotations.h"
#include "base/timer/timer_clock.h"

class ThreadTimerThread;

// Start runs a thread (priority 100) that sleeps to absolute deadlines one period
// apart and calls OnTimer at each. A deadline that passes while OnTimer still runs
// is delivered once as soon as it returns; missed periods are not made up.
//
// Stop and the destructor end the thread and wait for an OnTimer that is running at
// that moment, so once they return OnTimer is not called again. Called from OnTimer
// itself, they only tell the thread to end after the current call.
//
// A derived class whose OnTimer uses members of its own calls StopThread first in
// its destructor, before those members are gone.
class ThreadTimer
{
public:
    static constexpr int TimerThreadPriority = 100;

    // threadName names the timer thread in the log; clock is the time source (null:
    // the monotonic clock). The clock must outlive the timer.
    explicit ThreadTimer(const char* threadName = "ThreadTimer", TimerClock* clock = nullptr);
    virtual ~ThreadTimer();

    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // (Re)starts the thread with the given period; a one-shot timer calls OnTimer
    // once. Always returns true; a thread that cannot be started is reported and the
    // timer never ticks.
    virtual bool Start(int32_t periodMs, bool oneShot);
    // Ends the thread; no OnTimer follows once it returns (see above).
    virtual void Stop();
    // Called on the timer thread once per period.
    virtual void OnTimer() = 0;

    // True while a thread drives the timer.
    bool IsTicking();

protected:
    // The thread part of Start and Stop, for derived classes whose Start and Stop
    // mean something else.
    bool StartThread(int32_t periodMs, bool oneShot);
    void StopThread();

    // From OnTimer: the thread sleeps without ticking until ResumeTicks. ResumeTicks, from
    // any thread, takes up the ticks on the period grid they had.
    void PauseTicks();
    void ResumeTicks();

    // Changes the running thread's period in place (see ThreadTimerThread::SetPeriod): the caller
    // neither starts nor joins a thread. False when no thread runs (nothing changes then).
    bool SetThreadPeriod(int32_t periodMs);

    TimerClock& GetClock() const { return clock_; }

private:
    // Ends and joins every thread handed in; those of the calling thread itself are
    // only told to stop and kept for a later call.
    void EndThreads(std::vector<std::unique_ptr<ThreadTimerThread>> threads);

    const std::string threadName_;
    TimerClock& clock_;
    Mutex mutex_;
    std::unique_ptr<ThreadTimerThread> thread_ GUARDED_BY(mutex_);
    // Threads told to stop from their own OnTimer; joined by the next call from another thread.
    std::vector<std::unique_ptr<ThreadTimerThread>> retired_ GUARDED_BY(mutex_);
    bool oneShot_ GUARDED_BY(mutex_) = false;
};
