// Sample-format helpers of the audio chain: 16-bit and 8-bit to float, float to 16-bit, down-mix.
#pragma once

#include <cstdint>

// Each helper converts count values (frames x channels).
// value / 32768.
void ConvertInt16ToFloat(float* output, const int16_t* input, int32_t count);
// value / 128 - 1.
void ConvertUInt8ToFloat(float* output, const uint8_t* input, int32_t count);
// value x 32767 truncated toward zero, saturated to -32768..32767 so that an overdriven
// sample clips instead of wrapping to the opposite sign.
void ConvertFloatToInt16(int16_t* output, const float* input, int32_t count);
int16_t FloatToInt16(float value);
// The mean of each frame's channels into output[frame]; one channel is copied. output
// may be input (in place).
void DownMix(float* output, const float* input, int32_t frames, int32_t channels);
