// AudioSpeexEncoder: the Speex encoder shared by the narrow- and wide-band modes.
#pragma once

#include <speex/speex.h>

#include <vector>

#include "mods/audio/codec/audio_encoder.h"

class AudioSpeexEncoder : public AudioEncoder
{
public:
    AudioSpeexEncoder();
    ~AudioSpeexEncoder() override;

    AudioSpeexEncoder(const AudioSpeexEncoder&) = delete;
    AudioSpeexEncoder& operator=(const AudioSpeexEncoder&) = delete;

    bool Init() override;
    double GetSampleRate() override;
    int32_t GetFrameSize() override;
    void Reset() override;
    int32_t EncodeFrames(uint8_t* output, const float* input, int32_t capacity, int32_t frameCount) override;
    void ReleaseState() override;
    void InitControls() override;

protected:
    // The Speex mode the subclass codes in.
    virtual const SpeexMode* Mode() const = 0;
    // Hands a VBR quality to Speex; true when it accepted it.
    bool SetQuality(float quality);

    SpeexBits bits_;
    void* state_ = nullptr;

private:
    std::vector<float> work_;
};
