// AudioWaveHeader and the RIFF WAVE image parser: format chunk, chunk search, PCM data.
#pragma once

#include <cstdint>
#include <string>

#include "base/net_message/serializable.h"

// The first 16 bytes of the "fmt " chunk:
//   offset  size  field
//   0       2     format tag (1 = PCM)
//   2       2     channels
//   4       4     sample rate (Hz)
//   8       4     byte rate
//   12      2     block align (bytes per frame)
//   14      2     bits per sample
class AudioWaveHeader : public Serializable
{
public:
    static constexpr int32_t kSize = 16;

    void Serialize() override;

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// What a parsed image holds: interleaved PCM frames inside the image.
struct AudioWaveFormat
{
    static constexpr int32_t kSigned16 = 1;
    static constexpr int32_t kUnsigned8 = 2;

    int32_t sampleType = 0;
    int32_t channels = 0;
    double sampleRate = 1.0;
    int32_t blockAlign = 0;
    const uint8_t* data = nullptr; // first byte of the "data" chunk
    int64_t frames = 0;
};

// What a reader accepts beyond PCM of 8 or 16 bits: sounds are played with 1 or 2
// channels at 6000..96000 Hz; recordings (the audio tool's input, as a capture device
// would deliver it) may have more channels and higher rates.
struct AudioWaveLimits
{
    int32_t maxChannels = 2;
    uint32_t minRate = 6000;
    uint32_t maxRate = 96000;
    // The extensible format tag (0xFFFE) with a PCM sub-format, as multi-channel
    // recordings carry it.
    bool extensible = false;

    // A recording as a capture device delivers it: up to 8 channels, 1000..192000 Hz,
    // extensible format allowed.
    static AudioWaveLimits Recording()
    {
        AudioWaveLimits limits;
        limits.maxChannels = 8;
        limits.minRate = 1000;
        limits.maxRate = 192000;
        limits.extensible = true;
        return limits;
    }
};

// Checks a RIFF WAVE image: "RIFF" at 0, "WAVE" at 8, chunks from offset 12, each an id,
// a u32 size, its data and a pad byte after an odd size. Accepts PCM of 8 or 16 bits
// within the limits, with consistent block align and byte rate, and a "fmt " and a "data"
// chunk that lie wholly inside the image. False with the reason in *error.
bool ParseWaveImage(const uint8_t* image, int64_t length, AudioWaveFormat* format, std::string* error,
                    const AudioWaveLimits& limits = AudioWaveLimits());
