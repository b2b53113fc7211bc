// AudioStream: what the mixer sees of a speaker stream or a wave stream.
#pragma once

#include <cstdint>

class AudioStream
{
public:
    static constexpr int32_t kSampleFloat = 0;
    static constexpr int32_t kSampleInt16 = 1;

    explicit AudioStream(bool soundOutput = false) : soundOutput_(soundOutput) {}
    virtual ~AudioStream() = default;

    // The playback device's rate.
    virtual void SetSampleRate(double rate) = 0;
    // Interleaved channels of the frames delivered.
    virtual int32_t GetChannels() = 0;
    // kSampleFloat or kSampleInt16.
    virtual int32_t GetSampleType() = 0;
    // *count frames, or null (silent); the stream may lower *count when it has ended.
    virtual const void* GetFrame(int32_t* count) = 0;

    virtual double GetVolume() { return volume_; }
    virtual double GetPan() { return pan_; }
    virtual void SetVolume(double volume) { volume_ = volume; }
    virtual void SetPan(double pan) { pan_ = pan; }
    virtual bool IsMuted() { return muted_; }
    virtual void SetMuted(bool muted) { muted_ = muted; }

    // The stream belongs to the sound mix rather than the voice mix.
    bool IsSoundOutput() const { return soundOutput_; }

private:
    double volume_ = 1.0;
    double pan_ = 0.0; // -1 left, +1 right
    bool muted_ = false;
    bool soundOutput_;
};
