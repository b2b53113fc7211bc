// The map from a requested bit rate to a Speex VBR quality, shared by both encoders.
#pragma once

#include <cmath>
#include <cstdint>

// q = ln(bitRate x rateFactor) x slope - 1, clamped to 0..10. A rate of 0 or less has no
// logarithm: it maps to the lowest quality instead of a value that is not a number.
inline float SpeexQualityForBitRate(int32_t bitRate, double rateFactor, double slope)
{
    if (bitRate <= 0)
        return 0.0f;
    float quality = static_cast<float>(std::log(bitRate * rateFactor) * slope - 1.0);
    if (quality < 0.0f)
        quality = 0.0f;
    if (quality > 10.0f)
        quality = 10.0f;
    return quality;
}
