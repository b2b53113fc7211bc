// VideoFrameRateLimiter: the smoothed interval of accepted frames against the target interval.
#include "mods/video/processor/video_frame_rate_limiter.h"

#include <algorithm>

#include "base/timer/timer_clock.h"

// Keeps a moving average of the gaps between accepted frames and passes a frame once that average
// reaches the target interval.
VideoFrameRateLimiter::VideoFrameRateLimiter(double alpha, double targetRate, Clock clock)
    : alpha_(alpha), targetRate_(targetRate), clock_(clock)
{
    lastAccepted_ = Now() - 1000;
}

uint32_t VideoFrameRateLimiter::Now() const
{
    return clock_ != nullptr ? clock_() : GetTimeMs();
}

bool VideoFrameRateLimiter::Allow()
{
    if (targetRate_ <= 0)
    {
        return false;
    }
    const double target = 1000.0 / targetRate_;
    const uint32_t now = Now();
    // Unsigned subtraction keeps the gap right when the millisecond counter wraps.
    const uint32_t gap = now - lastAccepted_;
    if (gap > 1000)
    {
        averageInterval_ = target;
        lastAccepted_ = now;
        return true;
    }
    // With alpha 0.05, target and average 100, a gap of 50 gives 97.5 and is refused; refusals
    // change no state, so the gap keeps growing.
    const double average = (1 - alpha_) * averageInterval_ + alpha_ * std::max<double>(gap, 1);
    if (average < target)
    {
        return false;
    }
    averageInterval_ = average;
    lastAccepted_ = now;
    return true;
}
