// AudioSampleRateConverter: the streaming 4-point interpolator between two sample rates.
#pragma once

#include <cstdint>

// One instance per converted channel. It keeps its fractional read position and the last
// three input samples between calls, so converting block after block equals converting
// the whole stream at once. Each call produces as many outputs as fit into its input block.
class AudioSampleRateConverter
{
public:
    virtual ~AudioSampleRateConverter() = default;

    // step = source / destination input samples per output sample.
    void SetRate(double destinationRate, double sourceRate);
    // History and position to 0; the step stays.
    void Reset();
    // Converts count input values read at input[k x stride] into output[n x stride];
    // returns the number of outputs written.
    int32_t Resample(float* output, const float* input, int32_t count, int32_t stride);

    // The most outputs one call over count inputs can write from the current position.
    int32_t MaxOutputs(int32_t count) const;

    float Step() const { return step_; }
    float Position() const { return position_; }

private:
    float Sample(const float* input, int32_t stride, int32_t k) const;
    // The four taps s(i-3) .. s(i) of the interpolation at input index i.
    void Taps(const float* input, int32_t stride, int32_t i, float s[4]) const;
    // Keeps the last three samples of the block (fewer with a shorter block) as the history.
    void KeepHistory(const float* input, int32_t count, int32_t stride);

    float history_[3] = {0.0f, 0.0f, 0.0f}; // oldest first
    float position_ = 0.0f;
    float step_ = 0.0f;
};
