// AudioDCFilter: a slow second-order tracker of the DC level, subtracted from each sample.
#include "mods/audio/filter/audio_dc_filter.h"

#include <cstddef>

void AudioDCFilter::Reset()
{
    estimate_ = 0.0f;
    velocity_ = 0.0f;
}

void AudioDCFilter::Process(float* samples, int32_t frames, int32_t stride)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        float& x = samples[static_cast<size_t>(i) * stride];
        velocity_ = (x - estimate_) * 4.567e-6f + velocity_;
        estimate_ = estimate_ + velocity_;
        velocity_ = velocity_ * 0.96f;
        x = x - estimate_;
    }
}
