// GetTimeMs, the system's one millisecond clock, and TimerClock, the time source the timer threads sleep on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Milliseconds from an arbitrary origin on the monotonic clock, low 32 bits only.
// The value wraps about every 49.7 days: compare two instants only through
// TimeDiffMs, never with < or >.
uint32_t GetTimeMs();

// later - earlier as a signed 32-bit count, correct across a wrap as long as the two
// instants lie less than about 24.8 days apart. A deadline has passed when
// TimeDiffMs(now, deadline) > 0.
inline int32_t TimeDiffMs(uint32_t later, uint32_t earlier)
{
    return static_cast<int32_t>(later - earlier);
}

// The time source of the timer threads. The process uses the monotonic clock
// (TimerClock::Steady()); tests pass a clock of their own to drive ticks and
// deadlines without waiting for real time.
class TimerClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~TimerClock() = default;

    virtual TimePoint Now() = 0;

    // Blocks until deadline has come or stopRequested() holds. lock guards whatever
    // stopRequested reads and is held on entry and on return; wake is notified by
    // whoever changes it.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           TimePoint deadline, const std::function<bool()>& stopRequested) = 0;

    // Now() in milliseconds, low 32 bits, on the same scale as GetTimeMs for the
    // process clock.
    uint32_t NowMs();

    // The process clock: std::chrono::steady_clock.
    static TimerClock& Steady();
};
