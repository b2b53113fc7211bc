// AudioDCFilter: removes the DC offset of the microphone signal.
#pragma once

#include <cstdint>

class AudioDCFilter
{
public:
    virtual ~AudioDCFilter() = default;

    void Reset();
    // Filters samples[0], samples[stride], ... in place.
    void Process(float* samples, int32_t frames, int32_t stride);

private:
    float estimate_ = 0.0f;
    float velocity_ = 0.0f;
};
