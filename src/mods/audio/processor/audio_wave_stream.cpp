// AudioWaveStream: RIFF parsing, sample conversion and rate conversion of a sound.
#include "mods/audio/processor/audio_wave_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "base/debug/debug.h"
#include "mods/audio/converter/audio_sample_conversion.h"

// Plays a wave image on demand: GetFrame calls ProcessFrame until enough converted frames wait in
// output_ between readFrame_ and writeFrame_. ProcessFrame turns a small chunk at cursor_ into
// floats in scratch_ and resamples it with one converter per channel. Parse must succeed before
// SetSampleRate, which is where the converters get their rates, and both come before the first
// GetFrame.
AudioWaveStream::AudioWaveStream(bool soundOutput)
    : AudioStream(soundOutput), scratch_(kScratchFloats, 0.0f), output_(kOutputFloats, 0.0f)
{
}

bool AudioWaveStream::Parse(const uint8_t* image, int64_t length, bool owned)
{
    // Cleared first, so that after a refused image ProcessFrame converts nothing.
    parsed_ = false;
    if (owned)
    {
        // The format and cursor_ will point into the image, hence the switch to the copy before
        // parsing.
        ownedImage_.assign(image, image + length);
        image = ownedImage_.data();
    }
    std::string reason;
    if (!ParseWaveImage(image, length, &format_, &reason))
    {
        DEBUG_ERROR("wave image refused: %s", reason.c_str());
        return false;
    }
    cursor_ = format_.data;
    framesLeft_ = format_.frames;
    writeFrame_ = readFrame_ = 0;
    // Resets the known rate so that the next SetSampleRate with a real device rate does not return
    // early and sets the converters for this image's rate.
    deviceRate_ = 1.0;
    parsed_ = true;
    return true;
}

bool AudioWaveStream::SetSource(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file)
    {
        DEBUG_ERROR("cannot open wave file %s: %s", LogSafeText(fileName).c_str(), std::strerror(errno));
        return false;
    }
    // The file was opened at its end, so the position is its size; a failed query gives -1 and is
    // refused below.
    const int64_t size = file.tellg();
    if (size < 0 || size > kMaxFileBytes)
    {
        DEBUG_ERROR("wave file %s refused: %lld bytes", LogSafeText(fileName).c_str(),
                    static_cast<long long>(size));
        return false;
    }
    std::vector<uint8_t> image;
    try
    {
        image.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        DEBUG_ERROR("no memory to load wave file");
        return false;
    }
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(image.data()), size))
    {
        DEBUG_ERROR("short read of wave file %s", LogSafeText(fileName).c_str());
        return false;
    }
    // Replaces the old image only after a complete read; a failure before this line leaves the
    // earlier sound playable.
    ownedImage_ = std::move(image);
    // Passes owned as false because the bytes already sit in ownedImage_, and a vector must not be
    // assigned from its own range.
    return Parse(ownedImage_.data(), static_cast<int64_t>(ownedImage_.size()), false);
}

void AudioWaveStream::SetSampleRate(double rate)
{
    if (!parsed_)
    {
        DEBUG_ASSERT("tried to set sample rate on uninitialized wave stream");
        return;
    }
    if (rate == deviceRate_)
        return;
    deviceRate_ = rate;
    for (int32_t c = 0; c < format_.channels; ++c)
    {
        converters_[c].SetRate(deviceRate_, format_.sampleRate);
        converters_[c].Reset();
    }
    // Discards converted frames not yet delivered, as they have the old rate. Their input is not
    // converted again, since cursor_ has moved past it.
    writeFrame_ = readFrame_;
}

bool AudioWaveStream::ProcessFrame()
{
    if (!parsed_ || framesLeft_ <= 0)
        return false;
    const int32_t channels = format_.channels;
    // Takes at most 256 samples per call: 256 mono frames or 128 stereo frames, which fit into
    // scratch_.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(framesLeft_, 256 / channels));
    switch (format_.sampleType)
    {
    case AudioWaveFormat::kSigned16:
        for (int32_t i = 0; i < n * channels; ++i)
        {
            // Joins the low and high byte without an aligned 16-bit read. Bytes 0x00 0x80 give
            // -32768 and thus -1.0; 0xFF 0x7F give 32767, just below 1.0.
            const uint8_t* p = cursor_ + 2 * i;
            scratch_[i] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)) / 32768.0f;
        }
        break;
    case AudioWaveFormat::kUnsigned8:
        ConvertUInt8ToFloat(scratch_.data(), cursor_, n * channels);
        break;
    default:
        DEBUG_ASSERT("unknown sample type in wave stream");
        framesLeft_ = 0;
        return false;
    }
    // The converted frames must fit behind the write position.
    const int32_t room = kOutputFloats / channels - writeFrame_;
    // Asking one converter is enough, as SetSampleRate gives both the same rates and both get n
    // frames.
    if (converters_[0].MaxOutputs(n) > room)
    {
        DEBUG_ASSERT("buffer limit exceeded.");
        framesLeft_ = 0;
        return false;
    }
    float* target = output_.data() + static_cast<size_t>(writeFrame_) * channels;
    const int32_t produced = converters_[0].Resample(target, scratch_.data(), n, channels);
    // The right channel uses the odd positions of the same interleaved buffers. Both converters
    // must advance in step, because writeFrame_ grows by the left one's count.
    if (channels == 2)
        converters_[1].Resample(target + 1, scratch_.data() + 1, n, channels);
    writeFrame_ += produced;
    framesLeft_ -= n;
    cursor_ += static_cast<size_t>(n) * format_.blockAlign;
    return framesLeft_ > 0;
}

const void* AudioWaveStream::GetFrame(int32_t* count)
{
    if (*count > kMaxRequestFrames || *count < 0)
    {
        DEBUG_ASSERT("sample count exceeds buffer size");
        *count = 0;
        return output_.data();
    }
    const int32_t channels = GetChannels();
    // Room for the next chunks: the unread rest moves to the start (the block handed out
    // by the previous call is no longer in use).
    if (writeFrame_ >= kMaxRequestFrames)
    {
        // With readFrame_ 3000 and writeFrame_ 4200, the 1200 unread frames move to the start. The
        // ranges may overlap, hence memmove.
        const int32_t rest = writeFrame_ - readFrame_;
        std::memmove(output_.data(), output_.data() + static_cast<size_t>(readFrame_) * channels,
                     static_cast<size_t>(rest) * channels * sizeof(float));
        readFrame_ = 0;
        writeFrame_ = rest;
    }
    while (writeFrame_ - readFrame_ < *count)
    {
        // The last chunk is converted by the call that reports the end.
        if (!ProcessFrame() && writeFrame_ - readFrame_ < *count)
        {
            *count = writeFrame_ - readFrame_;
            // A lowered count tells the caller that the sound has ended: a request for 1000 frames
            // with 300 left returns 300, the next one 0.
            break;
        }
    }
    const float* block = output_.data() + static_cast<size_t>(readFrame_) * channels;
    readFrame_ += *count;
    return block;
}
