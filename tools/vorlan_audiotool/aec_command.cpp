// aec: the echo canceller and noise suppression on a near-end file with a far-end reference.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio_tool_commands.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "wav_io.h"

namespace
{
constexpr int32_t kBlockFrames = 128;
}

int RunEchoCancel(const std::string& farPath, const std::string& nearPath, const std::string& outPath)
{
    WavSamples far, near;
    std::string error;
    if (!ReadWav(farPath, &far, &error) || !ReadWav(nearPath, &near, &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }

    AudioEchoCanceller echoCanceller;
    echoCanceller.SetRates(near.sampleRate, far.sampleRate);
    std::vector<float> farBlock, nearBlock;
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(near.Frames()));
    const int64_t nearFrames = near.Frames();
    const int64_t farFrames = far.Frames();
    int64_t nearPosition = 0, farPosition = 0;
    // Playback and capture advance in step: each 128-frame playback block is followed by
    // the microphone samples of the same stretch of time.
    while (nearPosition < nearFrames)
    {
        const int32_t farCount =
            static_cast<int32_t>(std::clamp<int64_t>(farFrames - farPosition, 0, kBlockFrames));
        farBlock.assign(static_cast<size_t>(kBlockFrames) * far.channels, 0.0f);
        if (farCount > 0)
        {
            ConvertInt16ToFloat(farBlock.data(), far.samples.data() + farPosition * far.channels,
                                farCount * far.channels);
        }
        echoCanceller.AddOutputFrame(farBlock.data(), kBlockFrames, far.channels);
        farPosition += kBlockFrames;

        const int64_t nearEnd =
            std::min<int64_t>(nearFrames, std::llround(farPosition * near.sampleRate / far.sampleRate));
        const int32_t nearCount = static_cast<int32_t>(nearEnd - nearPosition);
        if (nearCount <= 0)
            continue;
        nearBlock.resize(static_cast<size_t>(nearCount) * near.channels);
        ConvertInt16ToFloat(nearBlock.data(), near.samples.data() + nearPosition * near.channels,
                            nearCount * near.channels);
        DownMix(nearBlock.data(), nearBlock.data(), nearCount, near.channels);
        echoCanceller.Apply(nearBlock.data(), nearCount);
        for (int32_t i = 0; i < nearCount; ++i)
            out.push_back(FloatToInt16(nearBlock[i]));
        nearPosition = nearEnd;
    }
    if (!WriteWav(outPath, out, static_cast<int32_t>(near.sampleRate), &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }
    std::printf("{\"command\":\"aec\",\"sampleRate\":%d,\"referenceRate\":%d,\"frames\":%zu}\n",
                static_cast<int>(near.sampleRate), static_cast<int>(far.sampleRate), out.size());
    return 0;
}
