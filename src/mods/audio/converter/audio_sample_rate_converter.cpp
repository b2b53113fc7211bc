// AudioSampleRateConverter: the interpolation kernel and the block-wise history.
#include "mods/audio/converter/audio_sample_rate_converter.h"

#include <cmath>

#include "base/debug/debug.h"

void AudioSampleRateConverter::SetRate(double destinationRate, double sourceRate)
{
    if (!(destinationRate > 0.0))
        DEBUG_ASSERT("invalid destination sample rate");
    step_ = static_cast<float>(sourceRate / destinationRate);
}

void AudioSampleRateConverter::Reset()
{
    history_[0] = history_[1] = history_[2] = 0.0f;
    position_ = 0.0f;
}

// s(k): input[k x stride] for k >= 0; k = -1, -2, -3 are the newest, middle and oldest
// sample of the history.
float AudioSampleRateConverter::Sample(const float* input, int32_t stride, int32_t k) const
{
    if (k >= 0)
        return input[static_cast<size_t>(k) * stride];
    return history_[3 + k];
}

int32_t AudioSampleRateConverter::MaxOutputs(int32_t count) const
{
    if (!(step_ > 0.0f) || count <= 0)
        return 0;
    const double span = static_cast<double>(count) - std::floor(position_);
    if (span <= 0.0)
        return 0;
    return static_cast<int32_t>(std::ceil(span / step_)) + 1;
}

int32_t AudioSampleRateConverter::Resample(float* output, const float* input, int32_t count, int32_t stride)
{
    int32_t n = 0;
    // A step that is not positive never advances: no output rather than an endless loop.
    if (step_ > 0.0f && std::isfinite(step_))
    {
        for (;;)
        {
            // floor(position) without a library call: the position stays far inside int32.
            int32_t i = static_cast<int32_t>(position_);
            if (static_cast<float>(i) > position_)
                --i;
            if (i >= count)
                break;
            const float t = position_ - static_cast<float>(i);
            const float b = t * (t - 1.0f);
            const float c = 3.0f * (t - 1.0f) * (t - 2.0f);
            float s[4];
            Taps(input, stride, i, s);
            const float value = -b * s[0] + c * s[1] + (6.0f - c) * s[2] + b * s[3];
            output[static_cast<size_t>(n) * stride] = value * 0.16666667f;
            ++n;
            position_ += step_;
        }
    }
    position_ -= static_cast<float>(count);
    KeepHistory(input, count, stride);
    return n;
}

void AudioSampleRateConverter::Taps(const float* input, int32_t stride, int32_t i, float s[4]) const
{
    if (i >= 3)
    {
        // The four taps lie inside this block: read them straight from it.
        const float* taps = input + static_cast<size_t>(i - 3) * stride;
        for (int32_t k = 0; k < 4; ++k)
            s[k] = taps[static_cast<size_t>(k) * stride];
        return;
    }
    for (int32_t k = 0; k < 4; ++k)
        s[k] = Sample(input, stride, i - 3 + k);
}

void AudioSampleRateConverter::KeepHistory(const float* input, int32_t count, int32_t stride)
{
    if (count >= 3)
    {
        for (int32_t k = 0; k < 3; ++k)
            history_[k] = input[static_cast<size_t>(count - 3 + k) * stride];
        return;
    }
    if (count <= 0)
        return;
    for (int32_t k = 0; k < 3 - count; ++k)
        history_[k] = history_[k + count];
    for (int32_t k = 0; k < count; ++k)
        history_[3 - count + k] = input[static_cast<size_t>(k) * stride];
}
