// AudioSpeexDecoder and its narrow- and wide-band forms: Speex decoding with concealment.
#pragma once

#include <speex/speex.h>

#include "mods/audio/codec/audio_decoder.h"

// Implements the decoder interface once for both Speex bands; the subclasses differ only in the
// mode with which Init creates the state.
class AudioSpeexDecoder : public AudioDecoder
{
public:
    AudioSpeexDecoder();
    ~AudioSpeexDecoder() override;

    // The destructor frees both the state and the bit buffer, so a copied object would free them
    // twice.
    AudioSpeexDecoder(const AudioSpeexDecoder&) = delete;
    AudioSpeexDecoder& operator=(const AudioSpeexDecoder&) = delete;

    bool Init() override;
    double GetSampleRate() override;
    int32_t GetFrameSize() override;
    void Reset() override;
    bool DecodeFrames(float* output, const uint8_t* packet, int32_t length, int32_t frameCount) override;
    void ReleaseState() override;
    void InitControls() override;

protected:
    // Called from Init and not from the constructor, where the subclass override could not be
    // reached yet.
    virtual const SpeexMode* Mode() const = 0;

private:
    SpeexBits bits_;
    void* state_ = nullptr;
};

class AudioSpeexNBDecoder : public AudioSpeexDecoder
{
protected:
    const SpeexMode* Mode() const override { return speex_lib_get_mode(SPEEX_MODEID_NB); }
};

class AudioSpeexWBDecoder : public AudioSpeexDecoder
{
protected:
    const SpeexMode* Mode() const override { return speex_lib_get_mode(SPEEX_MODEID_WB); }
};
