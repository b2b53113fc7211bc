// The monotonic millisecond clock and the steady TimerClock.
#include "base/timer/timer_clock.h"

namespace
{

uint32_t LowMilliseconds(TimerClock::TimePoint t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

class SteadyTimerClock final : public TimerClock
{
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   const std::function<bool()>& stopRequested) override
    {
        wake.wait_until(lock, deadline, stopRequested);
    }
};

} // namespace

uint32_t GetTimeMs()
{
    return LowMilliseconds(std::chrono::steady_clock::now());
}

uint32_t TimerClock::NowMs()
{
    return LowMilliseconds(Now());
}

TimerClock& TimerClock::Steady()
{
    // Never destroyed: a timer thread may still read the clock during process exit.
    static SteadyTimerClock* clock = new SteadyTimerClock;
    return *clock;
}
