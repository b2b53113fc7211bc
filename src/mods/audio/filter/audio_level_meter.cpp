// AudioLevelMeter: peak hold with exponential decay.
#include "mods/audio/filter/audio_level_meter.h"

#include <cmath>

void AudioLevelMeter::Process(const float* samples, int32_t frames, int32_t channels)
{
    // A plain comparison skips NaN as fmax would, without a library call per sample.
    float peak = 0.0f;
    if (samples)
    {
        const size_t count = static_cast<size_t>(frames) * channels;
        for (size_t i = 0; i < count; ++i)
        {
            const float value = std::fabs(samples[i]);
            if (value > peak)
                peak = value;
        }
    }
    // The decay of a block depends only on its length and the rate: computed once for each.
    if (frames != decayFrames_ || sampleRate != decayRate_)
    {
        decayFrames_ = frames;
        decayRate_ = sampleRate;
        decay_ = std::pow(0.5, frames * 1000.0 / sampleRate * 0.01);
    }
    level = level * decay_;
    if (level < 0.0 || std::isnan(level))
        level = 0.0;
    if (peak > level)
        level = peak;
}
