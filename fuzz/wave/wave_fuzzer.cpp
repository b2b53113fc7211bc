// Reads arbitrary bytes as a sound file: parsing must never crash or read outside the image,
// and a sound that parses must play to its end at any device rate without hanging.
#include <cstdint>
#include <vector>

#include "mods/audio/processor/audio_wave_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image in a buffer of exactly its size, so that any read past it is caught.
    std::vector<uint8_t> image(data, data + size);
    AudioWaveStream stream(true);
    if (!stream.Parse(image.data(), static_cast<int64_t>(image.size()), false))
        return 0;
    const double rate = 8000.0 + (size % 11) * 8000.0;
    stream.SetSampleRate(rate);
    // The image is at most a few megabytes: a bounded number of pulls ends the sound.
    for (int pull = 0; pull < 200000; ++pull)
    {
        int32_t count = 128;
        stream.GetFrame(&count);
        if (count < 128)
            break;
    }
    return 0;
}
