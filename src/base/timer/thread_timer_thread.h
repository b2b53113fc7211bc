// ThreadTimerThread: the thread behind a ThreadTimer, sleeping to absolute deadlines on its TimerClock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <thread>

#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "base/timer/timer_clock.h"

class ThreadTimer;

class ThreadTimerThread : public Thread
{
public:
    ThreadTimerThread(ThreadTimer* timer, int32_t periodMs, bool oneShot, TimerClock& clock);
    ~ThreadTimerThread() override;

    // Tells the loop to end; it does so at once if it is sleeping, or after the
    // OnTimer that runs now. No OnTimer starts after this returns.
    void RequestStop();

    // Pause: the loop sleeps without a deadline, calling nothing, until Resume; it then
    // takes up the period grid it had (the first deadline of the grid after the present).
    void Pause();
    void Resume();

    // From any thread, without waiting for the loop: the next deadline lies periodMs after the
    // moment the loop sees the change, and the ticks go on that far apart. A sleeping loop is
    // woken for it; one inside OnTimer takes it up when the call returns.
    void SetPeriod(int32_t periodMs);

    // Blocks until the loop has ended.
    void Join();

    // The id of the running thread (empty before it started).
    std::thread::id GetThreadId();

    // The first deadline of the period grid start + k * period (k >= 1) that lies
    // strictly after now. All earlier ones collapse into the tick taken at now.
    static TimerClock::TimePoint NextDeadline(TimerClock::TimePoint previous,
                                              std::chrono::milliseconds period, TimerClock::TimePoint now);

protected:
    void Entry() override;

private:
    ThreadTimer* const timer_;
    const bool oneShot_;
    TimerClock& clock_;

    Mutex mutex_;
    std::condition_variable wake_;
    std::chrono::milliseconds period_ GUARDED_BY(mutex_);
    // A new period waits to be taken up by the loop.
    bool retuned_ GUARDED_BY(mutex_) = false;
    bool stop_ GUARDED_BY(mutex_) = false;
    bool paused_ GUARDED_BY(mutex_) = false;
    std::thread::id threadId_ GUARDED_BY(mutex_);
};
