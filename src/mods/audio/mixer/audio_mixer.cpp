// AudioMixer: gain, pan law and channel mapping of one stream into the mix.
#include "mods/audio/mixer/audio_mixer.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/processor/audio_stream.h"

// Sums streams into a caller's block: Begin clears the block and remembers it, then each AddStream
// pulls one stream's samples, converts them to float if needed and adds them with gain and pan.
// The block must stay valid until the last AddStream for it. Sums are not clipped here, so several
// loud streams can exceed full scale.
AudioMixer::AudioMixer() : conversion_(kConversionFloats, 0.0f) {}

void AudioMixer::Begin(float* block, int32_t frames, int32_t channels)
{
    target_ = block;
    frames_ = frames;
    channels_ = channels;
    std::fill(block, block + static_cast<size_t>(frames) * channels, 0.0f);
}

bool AudioMixer::AddStream(AudioStream* stream)
{
    int32_t count = frames_;
    // Pulled before the mute checks, so that a muted stream keeps its place in time. The count
    // goes in as the wanted frames and comes back as the delivered ones.
    const void* delivered = stream->GetFrame(&count);
    const int32_t streamChannels = stream->GetChannels();
    count = std::clamp(count, 0, frames_);
    if (!delivered || stream->IsMuted() || muted_ || !target_ || streamChannels < 1 || streamChannels > 2)
        return count >= frames_;

    const float* samples = nullptr;
    switch (stream->GetSampleType())
    {
    case AudioStream::kSampleFloat:
        samples = static_cast<const float*>(delivered);
        break;
    case AudioStream::kSampleInt16:
        // The limit itself is refused: 32768 stereo frames make 65536 values and are not mixed.
        if (static_cast<int64_t>(streamChannels) * count >= kConversionFloats)
        {
            DEBUG_ASSERT("sample count exceeds buffer size");
            return count >= frames_;
        }
        ConvertInt16ToFloat(conversion_.data(), static_cast<const int16_t*>(delivered),
                            streamChannels * count);
        samples = conversion_.data();
        break;
    default:
        DEBUG_ASSERT("unknown sample type in audio stream");
        return true;
    }

    const float gain = static_cast<float>(stream->GetVolume() * volume_);
    if (channels_ == 2)
    {
        // Linear pan whose two sides add up to the gain: gain 0.8 at pan 0 gives 0.4 each, at pan
        // 1 all of it goes right.
        const float right = static_cast<float>((stream->GetPan() + 1.0) * gain * 0.5);
        const float left = gain - right;
        for (int32_t i = 0; i < count; ++i)
        {
            const float l = samples[i * streamChannels];
            // For a mono stream this is the same sample as the left one; for stereo it is the
            // second of the pair.
            const float r = samples[i * streamChannels + streamChannels - 1];
            target_[2 * i] += left * l;
            target_[2 * i + 1] += right * r;
        }
    }
    else if (channels_ == 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Stereo is averaged rather than summed, which keeps two full-scale channels within
            // range; pan has no effect on a mono target.
            const float v = streamChannels == 2 ? 0.5f * (samples[2 * i] + samples[2 * i + 1]) : samples[i];
            target_[i] += gain * v;
        }
    }
    return count >= frames_;
}
