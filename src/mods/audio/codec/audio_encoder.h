// AudioEncoder: the interface of a voice encoder that turns float frames into one packet.
#pragma once

#include <cstdint>

// Samples on this interface are floats in -1..+1, already at the encoder's rate. The
// creator owns an encoder and deletes it through the virtual destructor.
class AudioEncoder
{
public:
    virtual ~AudioEncoder() = default;

    // Creates the codec state; false when that fails.
    virtual bool Init() = 0;
    virtual double GetSampleRate() = 0;
    virtual int32_t GetFrameSize() = 0;
    // Algorithmic delay of the coder in seconds.
    virtual double GetDelay() = 0;
    virtual void Reset() = 0;
    // Sets the target rate in bit/s; true when the codec accepted it.
    virtual bool SetBitRate(int32_t bitRate) = 0;
    // Encodes frameCount frames into one packet; the number of bytes written, or -1 when
    // they do not fit below capacity.
    virtual int32_t EncodeFrames(uint8_t* output, const float* input, int32_t capacity,
                                 int32_t frameCount) = 0;
    virtual void ReleaseState() = 0;
    // Sets the codec's fixed options after the state was created.
    virtual void InitControls() = 0;
};
