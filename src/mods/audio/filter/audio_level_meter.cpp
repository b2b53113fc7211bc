// AudioLevelMeter: peak hold with exponential decay.
#include "mods/audio/filter/audio_level_meter.h"

#include <cmath>

void AudioLevelMeter::Process(const float* samples, int32_t frames, int32_t channels)
{
    double peak = 0.0;
    if (samples)
    {
        const size_t count = static_cast<size_t>(frames) * channels;
        for (size_t i = 0; i < count; ++i)
            peak = std::fmax(peak, std::fabs(samples[i]));
    }
    level = level * std::pow(0.5, frames * 1000.0 / sampleRate * 0.01);
    if (level < 0.0 || std::isnan(level))
        level = 0.0;
    if (peak > level)
        level = peak;
}
