// The overdue rule of a source's fragment request: smoothed round trip, its deviation and the back-off.
#include "mods/ftm/ftm_request_timer.h"

#include <cmath>

#include "base/timer/timer_clock.h"

// The wait restarts with every request, but only a repeated one lengthens it. A fresh request
// keeps the count of unanswered asks, which only a fragment clears.
void FtmRequestTimer::OnRequestSent(uint32_t nowMs, bool reask)
{
    sentMs_ = nowMs;
    progressMs_ = nowMs;
    awaitingSample_ = !reask;
    if (reask)
        ++unansweredAsks_;
}

void FtmRequestTimer::OnFragment(uint32_t nowMs, bool inRequest)
{
    progressMs_ = nowMs;
    unansweredAsks_ = 0;
    if (!inRequest || !awaitingSample_)
        return;
    awaitingSample_ = false;
    const int32_t elapsedMs = TimeDiffMs(nowMs, sentMs_);
    const double sampleMs = elapsedMs < 0 ? 0.0 : static_cast<double>(elapsedMs);
    if (!hasSample_)
    {
        smoothedMs_ = sampleMs;
        deviationMs_ = sampleMs / 2;
        hasSample_ = true;
        return;
    }
    // The deviation is updated first because it needs the old mean. Samples of 100 and then 140 ms
    // move it from 50 to 47.5 and the mean from 100 to 105, for a timeout of 295 ms.
    deviationMs_ += (std::fabs(smoothedMs_ - sampleMs) - deviationMs_) / 4;
    smoothedMs_ += (sampleMs - smoothedMs_) / 8;
}

int32_t FtmRequestTimer::GetTimeoutMs() const
{
    int32_t timeoutMs = kInitialTimeoutMs;
    if (hasSample_)
    {
        const double spreadMs = 4 * deviationMs_;
        timeoutMs =
            static_cast<int32_t>(std::ceil(smoothedMs_ + (spreadMs > kMarginMs ? spreadMs : kMarginMs)));
    }
    // Before any sample the waits run 250, 500, 1000; stopping at the limit also keeps the
    // doubling from overflowing.
    for (int i = 0; i < unansweredAsks_ && timeoutMs < kMaxTimeoutMs; ++i)
        timeoutMs *= 2;
    return timeoutMs < kMaxTimeoutMs ? timeoutMs : kMaxTimeoutMs;
}

int32_t FtmRequestTimer::GetMsUntilDue(uint32_t nowMs) const
{
    const int32_t leftMs = GetTimeoutMs() - TimeDiffMs(nowMs, progressMs_);
    return leftMs > 0 ? leftMs : 0;
}
