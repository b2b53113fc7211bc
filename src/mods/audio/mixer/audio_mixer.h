// AudioMixer: mixes streams into one block with volume and panning.
#pragma once

#include <cstdint>
#include <vector>

class AudioStream;

class AudioMixer
{
public:
    static constexpr int32_t kConversionFloats = 65536;

    AudioMixer();
    virtual ~AudioMixer() = default;

    virtual bool IsMuted() { return muted_; }
    virtual void SetMuted(bool muted) { muted_ = muted; }

    // Sets the target block (frames x channels floats) to zero and mixes into it from now on.
    void Begin(float* block, int32_t frames, int32_t channels);
    void SetVolume(double volume) { volume_ = volume; }
    double GetVolume() const { return volume_; }
    // Mixes one stream into the target; true when the stream delivered the full frame
    // count. A silent or muted stream still advances.
    bool AddStream(AudioStream* stream);

private:
    float* target_ = nullptr;
    int32_t frames_ = 0;
    int32_t channels_ = 0;
    double volume_ = 1.0;
    bool muted_ = false;
    std::vector<float> conversion_;
};
