// AudioSpeexNBEncoder: the narrow-band bit-rate map.
#include "mods/audio/codec/speex/audio_speex_nb_encoder.h"

#include "mods/audio/codec/speex/audio_speex_quality.h"

// Maps a bit rate to a VBR quality for Speex: 10000 bit/s gives ln(2.6412) x 5.7537 - 1, about
// 4.6.
float AudioSpeexNBEncoder::QualityForBitRate(int32_t bitRate)
{
    return SpeexQualityForBitRate(bitRate, 0.00026412, 5.7537);
}

bool AudioSpeexNBEncoder::SetBitRate(int32_t bitRate)
{
    return SetQuality(QualityForBitRate(bitRate));
}
