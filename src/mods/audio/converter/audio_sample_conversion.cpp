// Sample-format helpers of the audio chain.
#include "mods/audio/converter/audio_sample_conversion.h"

#include <cmath>

// Converts integer samples to floats and back and mixes channels to mono, with no state kept
// between calls. The two 16-bit directions use different factors, 1/32768 and 32767, so 16384
// becomes 0.5 and returns as 16383.
void ConvertInt16ToFloat(float* output, const int16_t* input, int32_t count)
{
    constexpr float scale = 1.0f / 32768.0f;
    for (int32_t i = 0; i < count; ++i)
        output[i] = input[i] * scale;
}

// Silence is 128 in this unsigned format: 0 gives -1, 128 gives 0 and 255 about 0.992.
void ConvertUInt8ToFloat(float* output, const uint8_t* input, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        output[i] = input[i] / 128.0f - 1.0f;
}

int16_t FloatToInt16(float value)
{
    // What the final cast cannot represent is sorted out first. The comparison is negated so that
    // NaN, which compares false, enters the branch too.
    const float scaled = value * 32767.0f;
    // NaN and everything outside the 16-bit range saturate.
    if (!(scaled > -32768.0f))
        return std::isnan(scaled) ? 0 : -32768;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled); // truncation toward zero
}

void ConvertFloatToInt16(int16_t* output, const float* input, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        output[i] = FloatToInt16(input[i]);
}

void DownMix(float* output, const float* input, int32_t frames, int32_t channels)
{
    if (channels <= 1)
    {
        if (output != input)
        {
            for (int32_t i = 0; i < frames; ++i)
                output[i] = input[i];
        }
        return;
    }
    const float weight = 1.0f / static_cast<float>(channels);
    // Works in place because a frame is summed before its mean is written, and output[frame] never
    // lies beyond that frame.
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        const float* values = input + static_cast<size_t>(frame) * channels;
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; ++c)
            sum += values[c];
        output[frame] = sum * weight;
    }
}
