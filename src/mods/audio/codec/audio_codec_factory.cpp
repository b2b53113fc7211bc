// The coder factories.
#include "mods/audio/codec/audio_codec_factory.h"

#include "mods/audio/codec/speex/audio_speex_decoder.h"
#include "mods/audio/codec/speex/audio_speex_nb_encoder.h"
#include "mods/audio/codec/speex/audio_speex_wb_encoder.h"

// Turns a codec type into a heap-allocated Speex coder through two parallel switches, one for each
// direction. Both have to know the same types, or a stream could be encoded that the other side
// has no decoder for.
AudioEncoder* CreateAudioEncoder(int32_t codecType)
{
    switch (codecType)
    {
    case AudioCodecType::SpeexNarrowBand:
        return new AudioSpeexNBEncoder();
    case AudioCodecType::SpeexWideBand:
        return new AudioSpeexWBEncoder();
    default:
        return nullptr;
    }
}

AudioDecoder* CreateAudioDecoder(int32_t codecType)
{
    switch (codecType)
    {
    case AudioCodecType::SpeexNarrowBand:
        return new AudioSpeexNBDecoder();
    case AudioCodecType::SpeexWideBand:
        return new AudioSpeexWBDecoder();
    default:
        return nullptr;
    }
}
