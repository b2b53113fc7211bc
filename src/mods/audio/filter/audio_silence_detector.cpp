// AudioSilenceDetector: frame features, calibration statistics and the three-way decision.
#include "mods/audio/filter/audio_silence_detector.h"

#include <algorithm>
#include <cmath>

// Reduces each frame to three averages and either collects them as calibration statistics or
// compares them with the thresholds. StartCalibration clears the statistics, Analyse then feeds
// them, and FinishCalibration turns them into thresholds that take effect once the caller passes
// them to SetThresholds.
void AudioSilenceDetector::SetTolerances(double energy, double change, double zeroCrossing)
{
    energyTolerance_ = energy;
    changeTolerance_ = change;
    zeroCrossingTolerance_ = zeroCrossing;
}

void AudioSilenceDetector::SetThresholds(double energy, double change, double zeroCrossing)
{
    thresholds_.energy = energy;
    thresholds_.change = change;
    thresholds_.zeroCrossing = zeroCrossing;
}

void AudioSilenceDetector::StartCalibration()
{
    calibrating_ = true;
    largestEnergy_ = 0.0;
    largestChange_ = 0.0;
    // Starts far above real rates so that the first frame replaces it.
    smallestZcr_ = 1e20;
    energySum_ = changeSum_ = zcrSum_ = 0.0;
    count_ = 0;
}

AudioSilenceThresholds AudioSilenceDetector::FinishCalibration()
{
    calibrating_ = false;
    // No frame: no statistics to divide by; the previous thresholds stay valid.
    if (count_ == 0)
        return thresholds_;
    const double meanEnergy = energySum_ / count_;
    const double meanChange = changeSum_ / count_;
    const double meanZcr = zcrSum_ / count_;
    AudioSilenceThresholds result;
    // The tolerance stretches the distance from mean to extreme: mean 0.01, largest 0.02 and
    // tolerance 1.7 give 0.027. A tolerance above 1 thus leaves room beyond the loudest
    // calibration frame.
    result.energy = meanEnergy + (largestEnergy_ - meanEnergy) * energyTolerance_;
    result.change = meanChange + (largestChange_ - meanChange) * changeTolerance_;
    result.zeroCrossing = meanZcr - (meanZcr - smallestZcr_) * zeroCrossingTolerance_;
    return result;
}

bool AudioSilenceDetector::Analyse(const float* samples, int32_t count, double sampleRate, int32_t stride)
{
    if (count <= 0)
        return calibrating_;
    double energy = 0.0;
    double change = 0.0;
    int32_t crossings = 0;
    // Starting from zero, the first sample adds its own magnitude to the change and cannot count
    // as a crossing.
    float previous = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float v = samples[static_cast<size_t>(i) * stride];
        energy += std::fabs(v);
        change += std::fabs(v - previous);
        // A sample of exactly zero makes the product zero, so 0.1, 0, -0.1 counts no crossing.
        if (previous * v < 0.0f)
            ++crossings;
        previous = v;
    }
    energy /= count;
    change /= count;
    // Crossings per second: 8 in 160 samples at 8000 Hz give 400.
    const double zcr = sampleRate * crossings / count;

    if (calibrating_)
    {
        largestEnergy_ = std::max(largestEnergy_, energy);
        largestChange_ = std::max(largestChange_, change);
        smallestZcr_ = std::min(smallestZcr_, zcr);
        energySum_ += energy;
        changeSum_ += change;
        zcrSum_ += zcr;
        ++count_;
        return true;
    }
    // Silence must be quiet, change little and cross zero often enough; a value equal to its
    // threshold fails.
    return energy < thresholds_.energy && change < thresholds_.change && zcr > thresholds_.zeroCrossing;
}
