// AudioInfo: the audio engine's tuning values, their command-line options and the codec list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The codecs the user can choose, by index.
class AudioCodecList
{
public:
    static constexpr int32_t kCount = 2;

    // Codec type of an index (Speex narrow band 1, wide band 2), 0 outside the list.
    static int32_t GetCodecType(int32_t index);
    // "Speex Narrow Band mode" / "Speex Wide Band mode", empty outside the list.
    static const char* GetName(int32_t index);
};

// The process-wide record of the audio tuning values. Written only before the modules
// run (defaults, then ParseCommandLine); read afterwards from several threads.
class AudioInfo
{
public:
    static AudioInfo* GetInstance();

    // Whether the command line holds the option name; for an option with a value (value not
    // null) it also gives the value. The application reads the command line.
    using OptionLookup = std::function<bool(const char* name, std::string* value)>;

    // Reads the audio options in their fixed order; false at the first bad value (its
    // error is logged; options read before it keep their new values).
    bool ParseCommandLine(const OptionLookup& found);

    // Back to the built-in defaults (tests and tools that run several set-ups).
    void SetDefaults();

    int32_t encoder = 1; // codec index: 0 narrow band, 1 wide band
    double maxJitterLatencyMs = 1000.0;
    double jitterPreBufferMs = 20.0;
    double minSilenceLengthMs = 500.0;
    double calibrationTimeMs = 500.0;
    double inputProcessorFactor = 0.8;
    double outputProcessorFactor = 1.0;
    bool silenceDetection = true;
    double energyTolerance = 1.7;
    double energyChangeTolerance = 5.5;
    double zeroCrossingRateTolerance = 10.0;
    double inputNormalizerScale = 3.0;
    double inputNormalizerReleaseS = 3.0;
    int32_t levelReportIntervalMs = 50;
    int32_t timeCodeReportIntervalMs = 100;
    int32_t bandwidthReportIntervalMs = 1000;
    int32_t audioMinimumBps = 10000;
    int32_t audioMaximumBps = 20000;
    int32_t audioMinimumMainSpeakerBps = 10000;
    int32_t audioMaximumMainSpeakerBps = 40000;

private:
    AudioInfo() = default;
};

// True when text is entirely a decimal number (optional sign, digits, optional fraction);
// the value goes to *value.
bool ParseDecimalNumber(const std::string& text, double* value);
