// AudioSilenceDetector: classifies encoder frames as background noise from three features.
#pragma once

#include <cstdint>

struct AudioSilenceThresholds
{
    double energy = 0.0;
    double change = 0.0;
    double zeroCrossing = 0.0;
};

// The features of a frame are its mean absolute level (energy), its mean absolute change
// and its zero-crossing rate (crossings per second). A calibration over background noise
// derives the thresholds; with all thresholds 0 no frame is silent.
class AudioSilenceDetector
{
public:
    virtual ~AudioSilenceDetector() = default;

    void SetTolerances(double energy, double change, double zeroCrossing);
    void SetThresholds(double energy, double change, double zeroCrossing);
    void StartCalibration();
    // The thresholds from the frames analysed since StartCalibration; not stored here.
    // Without any frame the current thresholds are returned unchanged.
    AudioSilenceThresholds FinishCalibration();
    // True when the frame is silence; always true while calibrating.
    bool Analyse(const float* samples, int32_t count, double sampleRate, int32_t stride);

    bool IsCalibrating() const { return calibrating_; }
    const AudioSilenceThresholds& Thresholds() const { return thresholds_; }

private:
    double energyTolerance_ = 1.7;
    double changeTolerance_ = 5.5;
    double zeroCrossingTolerance_ = 10.0;

    double largestEnergy_ = 0.0;
    double largestChange_ = 0.0;
    double smallestZcr_ = 1e20;
    double energySum_ = 0.0;
    double changeSum_ = 0.0;
    double zcrSum_ = 0.0;
    int32_t count_ = 0;

    AudioSilenceThresholds thresholds_;
    bool calibrating_ = false;
};
