// AudioNormalizer: input gain, a peak limiter with attack and release, and clipping to full scale.
#pragma once

#include <cstdint>

class AudioNormalizer
{
public:
    virtual ~AudioNormalizer() = default;

    void Configure(double attackTimeS, double releaseTimeS, double target);
    void SetSampleRate(double rate);
    void SetScale(double gain) { scale_ = gain; }
    void Reset();
    // In place over frames x channels interleaved values.
    void Process(float* samples, int32_t frames, int32_t channels);

    double Gain() const { return gain_; }
    double Envelope() const { return envelope_; }
    double AttackStep() const { return attackStep_; }
    double ReleaseStep() const { return releaseStep_; }
    double Smoothing() const { return smoothing_; }

private:
    void Recompute();

    double scale_ = 1.0;
    double sampleRate_ = 44100.0;
    double attackTimeS_ = 0.05;
    double releaseTimeS_ = 0.4;
    double target_ = 0.8;
    double gain_ = 1.0;
    double envelope_ = 0.0;
    double attackStep_ = 1.0 / (0.05 * 44100.0);
    double releaseStep_ = 1.0 / (0.4 * 44100.0);
    double smoothing_ = 0.05;
};
