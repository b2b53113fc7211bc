// Sound for tests and benchmarks that feed and record sound devices: raw mono 16-bit files,
// their loudness over time, a click train and the lag at which a recording matches what was fed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/file_io.h"

// The samples of a raw mono 16-bit file (as PulseSoundDevices records them); empty when the
// file cannot be read. An odd last byte is left out.
inline std::vector<int16_t> ReadRawSamples(const std::string& path)
{
    const std::string bytes = ReadTextFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The bytes of a raw mono 16-bit file holding samples (the form ReadRawSamples reads).
inline std::string RawSampleBytes(const std::vector<int16_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// The RMS of each whole window of `window` samples (a trailing part window is left out).
inline std::vector<double> RmsEnvelope(const std::vector<int16_t>& samples, int window)
{
    std::vector<double> envelope;
    const size_t size = static_cast<size_t>(window);
    for (size_t at = 0; size > 0 && at + size <= samples.size(); at += size)
    {
        double sum = 0;
        for (size_t i = at; i < at + size; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        envelope.push_back(std::sqrt(sum / window));
    }
    return envelope;
}

// lengthMs of sound at rate: clicks of 20 ms of 1 kHz from 100 ms on, with uneven gaps (200 ms
// and more), so that the delay between a recording of it and the train has only one answer.
// clickCount, when given, receives the number of clicks.
inline std::vector<int16_t> ClickTrain(int rate, int lengthMs, int* clickCount = nullptr)
{
    std::vector<int16_t> clicks(static_cast<size_t>(rate) * lengthMs / 1000);
    int count = 0;
    for (int startMs = 100, i = 0; startMs + 20 < lengthMs; startMs += 200 + (i * 73) % 170, ++i)
    {
        const size_t first = static_cast<size_t>(startMs) * rate / 1000;
        for (size_t j = first; j < first + static_cast<size_t>(rate) / 50; ++j)
            clicks[j] = static_cast<int16_t>(16000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * j / rate));
        ++count;
    }
    if (clickCount != nullptr)
        *clickCount = count;
    return clicks;
}

// The lag (in envelope windows, below maxLag, leaving more than minRest windows of heard after
// it) where the heard envelope matches the fed one best, and the normalised correlation there
// (0 and -1 when none matches). The fed energy counts whole, so a lag where only a few clicks
// overlap the recording's end cannot match better than the lag of the whole train.
inline int BestLag(const std::vector<double>& fed, const std::vector<double>& heard, int maxLag, int minRest,
                   double* correlation)
{
    int best = -1;
    *correlation = 0.0;
    for (int shift = 0; shift < maxLag && shift + minRest < static_cast<int>(heard.size()); ++shift)
    {
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < fed.size(); ++i)
        {
            a += fed[i] * fed[i];
            if (i + shift >= heard.size())
                continue;
            dot += fed[i] * heard[i + shift];
            b += heard[i + shift] * heard[i + shift];
        }
        const double c = a > 0 && b > 0 ? dot / std::sqrt(a * b) : 0.0;
        if (c > *correlation)
        {
            *correlation = c;
            best = shift;
        }
    }
    return best;
}
