// AudioSpeexEncoder: state, fixed options and frame encoding shared by both Speex modes.
#include "mods/audio/codec/speex/audio_speex_encoder.h"

#include <algorithm>

#include "base/debug/debug.h"

namespace
{
// Speex works on floats in the 16-bit integer scale.
constexpr float kSpeexScale = 32768.0f;
// Speex trades processor time for quality on a scale of 1 to 10.
constexpr int kComplexity = 5;

// A number the encoder reports (0 without a state).
spx_int32_t Read(void* state, int request)
{
    if (!state)
    {
        DEBUG_ASSERT("encoder not initialized");
        return 0;
    }
    spx_int32_t value = 0;
    speex_encoder_ctl(state, request, &value);
    return value;
}
} // namespace

AudioSpeexEncoder::AudioSpeexEncoder()
{
    speex_bits_init(&bits_);
}

AudioSpeexEncoder::~AudioSpeexEncoder()
{
    ReleaseState();
    speex_bits_destroy(&bits_);
}

// An earlier state is released first, and a bit rate set on it is lost with it: SetBitRate belongs
// after Init.
bool AudioSpeexEncoder::Init()
{
    ReleaseState();
    state_ = speex_encoder_init(Mode());
    if (!state_)
        return false;
    InitControls();
    return true;
}

void AudioSpeexEncoder::InitControls()
{
    if (!state_)
    {
        DEBUG_ASSERT("encoder not initialized");
        return;
    }
    // Variable bit rate has to be on for the quality from SetQuality to take effect. Voice
    // activity detection and discontinuous transmission let silence cost few bits.
    spx_int32_t on = 1;
    spx_int32_t complexity = kComplexity;
    speex_encoder_ctl(state_, SPEEX_SET_VBR, &on);
    speex_encoder_ctl(state_, SPEEX_SET_COMPLEXITY, &complexity);
    speex_encoder_ctl(state_, SPEEX_SET_VAD, &on);
    speex_encoder_ctl(state_, SPEEX_SET_DTX, &on);
    // Scratch space for one frame. Its size is also the step EncodeFrames takes through the input,
    // so it is set here, where the state exists and can report 160 or 320.
    work_.assign(static_cast<size_t>(GetFrameSize()), 0.0f);
}

double AudioSpeexEncoder::GetSampleRate()
{
    return Read(state_, SPEEX_GET_SAMPLING_RATE);
}

int32_t AudioSpeexEncoder::GetFrameSize()
{
    return Read(state_, SPEEX_GET_FRAME_SIZE);
}

void AudioSpeexEncoder::Reset()
{
    if (!state_)
    {
        DEBUG_ASSERT("encoder not initialized");
        return;
    }
    speex_encoder_ctl(state_, SPEEX_RESET_STATE, nullptr);
}

// Speex reads this quality as a float through the pointer, and the control call returns 0 on
// success.
bool AudioSpeexEncoder::SetQuality(float quality)
{
    if (!state_)
    {
        DEBUG_ASSERT("encoder not initialized");
        return false;
    }
    return speex_encoder_ctl(state_, SPEEX_SET_VBR_QUALITY, &quality) == 0;
}

int32_t AudioSpeexEncoder::EncodeFrames(uint8_t* output, const float* input, int32_t capacity,
                                        int32_t frameCount)
{
    if (!state_)
    {
        DEBUG_ASSERT("encoder not initialized");
        return -1;
    }
    // Drops the bits of the previous packet; the frames of this call are then packed one after
    // another.
    speex_bits_reset(&bits_);
    const size_t frameSize = work_.size();
    for (int32_t frame = 0; frame < frameCount; ++frame)
    {
        const float* samples = input + static_cast<size_t>(frame) * frameSize;
        // Speex takes a non-const buffer, so the scaled samples go into work_ and the input stays
        // untouched. 0.5 becomes 16384, while 1.0 would be 32768 and is clipped to 32767.
        for (size_t i = 0; i < frameSize; ++i)
            work_[i] = std::clamp(samples[i] * kSpeexScale, -32768.0f, 32767.0f);
        // A result of 0 only means that discontinuous transmission found nothing worth sending.
        // The bits are written anyway, so the packet keeps its frameCount frames.
        speex_encode(state_, work_.data(), &bits_);
    }
    // With a capacity of 100, 99 bytes are written and 100 give -1.
    const int32_t bytes = speex_bits_nbytes(&bits_);
    // A packet that fills the whole capacity is refused too.
    if (bytes >= capacity)
        return -1;
    return speex_bits_write(&bits_, reinterpret_cast<char*>(output), capacity);
}

void AudioSpeexEncoder::ReleaseState()
{
    if (state_)
        speex_encoder_destroy(state_);
    state_ = nullptr;
    work_.clear();
}
