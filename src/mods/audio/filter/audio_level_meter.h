// AudioLevelMeter: a peak level that halves every 100 ms of audio, for the level displays.
#pragma once

#include <cstdint>

class AudioLevelMeter
{
public:
    virtual ~AudioLevelMeter() = default;

    // samples may be null (silence).
    void Process(const float* samples, int32_t frames, int32_t channels);

    double sampleRate = 1.0;
    double level = 0.0;

private:
    int32_t decayFrames_ = -1;
    double decayRate_ = 0.0;
    double decay_ = 1.0;
};
