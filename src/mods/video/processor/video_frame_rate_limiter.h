// VideoFrameRateLimiter: lets frames through so that their average interval stays at the target.
#pragma once

#include <cstdint>

class VideoFrameRateLimiter
{
public:
    using Clock = uint32_t (*)();

    explicit VideoFrameRateLimiter(double alpha = 0.05, double targetRate = 0, Clock clock = nullptr);

    void SetFrameRate(double framesPerSecond) { targetRate_ = framesPerSecond; }
    double GetFrameRate() const { return targetRate_; }
    // Whether the frame arriving now goes through. A smoothed interval of accepted frames
    // must reach the target interval; a gap over a second always passes; rate 0 refuses all.
    bool Allow();

private:
    uint32_t Now() const;

    double alpha_;
    double targetRate_;
    // As if a picture had been taken a second before: the first one always passes.
    double averageInterval_ = 1000;
    uint32_t lastAccepted_;
    Clock clock_;
};
