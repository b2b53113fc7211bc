// AudioWaveStream: plays one RIFF WAVE image (built in or read from a file) at the device's rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mods/audio/converter/audio_sample_rate_converter.h"
#include "mods/audio/processor/audio_stream.h"
#include "mods/audio/processor/audio_wave_header.h"

class AudioWaveStream : public AudioStream
{
public:
    static constexpr int32_t kScratchFloats = 512;
    static constexpr int32_t kOutputFloats = 16384;
    static constexpr int32_t kMaxRequestFrames = 4096;
    // Sound files are short; a larger file is refused rather than read into memory.
    static constexpr int64_t kMaxFileBytes = 64ll * 1024 * 1024;

    explicit AudioWaveStream(bool soundOutput);
    ~AudioWaveStream() override = default;

    // Checks and parses an image; the stream keeps a copy only when owned (a file it read).
    // A built-in image (not owned) must outlive the stream. False with a log line when the
    // image is not a playable PCM WAVE image.
    bool Parse(const uint8_t* image, int64_t length, bool owned);
    // Reads a whole file and parses it; false (with a log line) when it cannot be read.
    bool SetSource(const std::string& fileName);

    void SetSampleRate(double rate) override;
    int32_t GetChannels() override { return format_.channels > 0 ? format_.channels : 1; }
    int32_t GetSampleType() override { return kSampleFloat; }
    const void* GetFrame(int32_t* count) override;

    // Converts the next chunk of input; false once the data is used up.
    bool ProcessFrame();
    int64_t FramesLeft() const { return framesLeft_; }

private:
    std::vector<uint8_t> ownedImage_;
    AudioWaveFormat format_;
    bool parsed_ = false;
    double deviceRate_ = 1.0;
    AudioSampleRateConverter converters_[2];
    const uint8_t* cursor_ = nullptr;
    int64_t framesLeft_ = 0;
    std::vector<float> scratch_;
    std::vector<float> output_;
    int32_t writeFrame_ = 0;
    int32_t readFrame_ = 0;
};
