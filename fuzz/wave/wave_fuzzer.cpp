// Reads arbitrary bytes as a sound file: parsing must never crash or read outside the image,
// and a sound that parses must play to its end at any device rate without hanging. The same
// bytes are also read as a recording (more channels, more rates, the extensible tag), whose
// every sample must lie inside the image.
#include <cstdint>
#include <string>
#include <vector>

#include "mods/audio/processor/audio_wave_header.h"
#include "mods/audio/processor/audio_wave_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image in a buffer of exactly its size, so that any read past it is caught.
    std::vector<uint8_t> image(data, data + size);

    const AudioWaveLimits recording = AudioWaveLimits::Recording();
    AudioWaveFormat format;
    std::string reason;
    if (ParseWaveImage(image.data(), static_cast<int64_t>(image.size()), &format, &reason, recording))
    {
        const int64_t bytes = format.frames * format.blockAlign;
        volatile uint8_t sum = 0;
        for (int64_t i = 0; i < bytes; ++i)
            sum = sum + format.data[i];
    }

    AudioWaveStream stream(true);
    if (!stream.Parse(image.data(), static_cast<int64_t>(image.size()), false))
        return 0;
    static const double kDeviceRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
    stream.SetSampleRate(kDeviceRates[size % (sizeof kDeviceRates / sizeof kDeviceRates[0])]);
    // At most one frame per image byte, played at most 32 times faster than its rate: a
    // sound that has not ended after size + 100 pulls of 128 frames plays on without end.
    for (size_t pull = 0; pull < size + 100; ++pull)
    {
        int32_t count = 128;
        stream.GetFrame(&count);
        if (count < 128)
            return 0;
    }
    __builtin_trap();
}
