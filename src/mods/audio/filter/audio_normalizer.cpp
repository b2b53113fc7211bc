// AudioNormalizer: the limiter's envelope, gain law and clipping.
#include "mods/audio/filter/audio_normalizer.h"

#include <algorithm>
#include <cmath>

// Scales a block and tracks a smoothed peak envelope, from which one gain shared by all channels
// is lowered or raised before the result is clipped to full scale. Gain and envelope carry over
// between Process calls until Reset, and both setters that feed the step sizes go through
// Recompute.
void AudioNormalizer::Configure(double attackTimeS, double releaseTimeS, double target)
{
    attackTimeS_ = attackTimeS;
    releaseTimeS_ = releaseTimeS;
    target_ = target;
    Recompute();
}

void AudioNormalizer::SetSampleRate(double rate)
{
    if (rate == sampleRate_)
        return;
    sampleRate_ = rate;
    Recompute();
}

void AudioNormalizer::Recompute()
{
    attackStep_ = 1.0 / (attackTimeS_ * sampleRate_);
    releaseStep_ = 1.0 / (releaseTimeS_ * sampleRate_);
    // A higher rate gets a smaller coefficient: 0.05 at 44100 Hz, about 0.224 at 22050 Hz.
    smoothing_ = std::pow(0.05, sampleRate_ / 44100.0);
}

void AudioNormalizer::Reset()
{
    gain_ = 1.0;
    envelope_ = 0.0;
}

void AudioNormalizer::Process(float* samples, int32_t frames, int32_t channels)
{
    const float scale = static_cast<float>(scale_);
    // The peak is the largest value seen so far in this call.
    float peak = 0.0f;
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        float* values = samples + static_cast<size_t>(frame) * channels;
        for (int32_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(scale * values[c]));

        envelope_ = (1.0 - smoothing_) * envelope_ + smoothing_ * peak;
        const double level = static_cast<float>(envelope_ * 2.0);
        if (level > target_)
        {
            // The gain falls in proportion to the excess but stops at this limit: an envelope of
            // 0.5 gives level 1.0, so target 0.8 stops it at 0.8.
            const double limit = target_ / level;
            if (gain_ > limit)
                gain_ = std::max(gain_ - (level - target_) * attackStep_, limit);
        }
        else if (gain_ < 1.0)
        {
            // The difference is zero or negative here, so subtracting it raises the gain, fastest
            // in silence.
            gain_ = std::min(gain_ - (level - target_) * releaseStep_, 1.0);
        }

        const float gain = static_cast<float>(gain_);
        for (int32_t c = 0; c < channels; ++c)
            values[c] = std::clamp(scale * values[c] * gain, -1.0f, 1.0f);
    }
}
