// AudioSpeexNBEncoder: the Speex narrow-band (8 kHz) encoder with its bit-rate map.
#pragma once

#include "mods/audio/codec/speex/audio_speex_encoder.h"

class AudioSpeexNBEncoder : public AudioSpeexEncoder
{
public:
    double GetDelay() override { return 0.03; }
    bool SetBitRate(int32_t bitRate) override;

    // The VBR quality a bit rate maps to, 0..10.
    static float QualityForBitRate(int32_t bitRate);

protected:
    const SpeexMode* Mode() const override { return speex_lib_get_mode(SPEEX_MODEID_NB); }
};
