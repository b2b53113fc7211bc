// AudioSpeexWBEncoder: the wide-band bit-rate map.
#include "mods/audio/codec/speex/audio_speex_wb_encoder.h"

#include "mods/audio/codec/speex/audio_speex_quality.h"

// Maps a bit rate to a VBR quality for Speex: 20000 bit/s gives ln(3.3958) x 5.8824 - 1, about
// 6.2.
float AudioSpeexWBEncoder::QualityForBitRate(int32_t bitRate)
{
    return SpeexQualityForBitRate(bitRate, 0.00016979, 5.8824);
}

bool AudioSpeexWBEncoder::SetBitRate(int32_t bitRate)
{
    return SetQuality(QualityForBitRate(bitRate));
}
