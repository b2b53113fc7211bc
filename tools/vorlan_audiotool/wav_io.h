// Reading WAV files into 16-bit frames and writing mono 16-bit WAV files, for the audio tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavSamples
{
    int32_t channels = 0;
    double sampleRate = 0.0;
    std::vector<int16_t> samples; // interleaved
    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Reads a PCM WAV file through the wave parser of the audio engine; false with a message.
bool ReadWav(const std::string& path, WavSamples* out, std::string* error);
// Writes mono 16-bit PCM; false with a message.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate,
              std::string* error);
