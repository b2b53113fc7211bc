// AudioSpeexDecoder: state, perceptual enhancement and frame decoding with concealment.
#include "mods/audio/codec/speex/audio_speex_decoder.h"

#include "base/debug/debug.h"

namespace
{
// Speex writes floats in the 16-bit integer scale, so a decoded 16384 becomes 0.5 on this
// interface.
constexpr float kFromSpeexScale = 1.0f / 32768.0f;

// A number the decoder reports (0 without a state).
spx_int32_t Read(void* state, int request)
{
    if (!state)
    {
        DEBUG_ASSERT("decoder not initialized");
        return 0;
    }
    spx_int32_t value = 0;
    speex_decoder_ctl(state, request, &value);
    return value;
}
} // namespace

AudioSpeexDecoder::AudioSpeexDecoder()
{
    speex_bits_init(&bits_);
}

// The bit buffer belongs to the object rather than to the codec state: it survives repeated Init
// calls and is freed only here.
AudioSpeexDecoder::~AudioSpeexDecoder()
{
    ReleaseState();
    speex_bits_destroy(&bits_);
}

// Can be called again, because the old state is destroyed before the new one is made. On failure
// state_ stays null, and the calls that need a state assert.
bool AudioSpeexDecoder::Init()
{
    ReleaseState();
    state_ = speex_decoder_init(Mode());
    if (!state_)
        return false;
    InitControls();
    return true;
}

void AudioSpeexDecoder::InitControls()
{
    if (!state_)
    {
        DEBUG_ASSERT("decoder not initialized");
        return;
    }
    // Perceptual enhancement is a setting of the codec state, so it has to be switched on again
    // for each new state.
    spx_int32_t on = 1;
    speex_decoder_ctl(state_, SPEEX_SET_ENH, &on);
}

double AudioSpeexDecoder::GetSampleRate()
{
    return Read(state_, SPEEX_GET_SAMPLING_RATE);
}

int32_t AudioSpeexDecoder::GetFrameSize()
{
    return Read(state_, SPEEX_GET_FRAME_SIZE);
}

void AudioSpeexDecoder::Reset()
{
    if (!state_)
    {
        DEBUG_ASSERT("decoder not initialized");
        return;
    }
    speex_decoder_ctl(state_, SPEEX_RESET_STATE, nullptr);
}

bool AudioSpeexDecoder::DecodeFrames(float* output, const uint8_t* packet, int32_t length, int32_t frameCount)
{
    if (!state_)
    {
        DEBUG_ASSERT("decoder not initialized");
        return false;
    }
    // Loads the whole packet once; each speex_decode below continues in bits_ where the frame
    // before it stopped.
    if (packet)
        speex_bits_read_from(&bits_, reinterpret_cast<const char*>(packet), length);
    const int32_t frameSize = GetFrameSize();
    bool ok = true;
    for (int32_t frame = 0; frame < frameCount; ++frame)
    {
        float* samples = output + static_cast<size_t>(frame) * frameSize;
        // Without bits Speex synthesises a concealment frame.
        if (speex_decode(state_, packet ? &bits_ : nullptr, samples) != 0)
        {
            ok = false;
            break;
        }
    }
    // Two narrow-band frames, for example, are 2 x 160 = 320 floats to scale.
    const size_t total = static_cast<size_t>(frameCount) * frameSize;
    for (size_t i = 0; i < total; ++i)
        output[i] *= kFromSpeexScale;
    return ok;
}

void AudioSpeexDecoder::ReleaseState()
{
    // Clearing the pointer lets the destructor run after an explicit release without destroying
    // the state twice.
    if (state_)
        speex_decoder_destroy(state_);
    state_ = nullptr;
}
