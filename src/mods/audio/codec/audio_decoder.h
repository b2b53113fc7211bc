// AudioDecoder: the interface of a voice decoder that turns one packet back into float frames.
#pragma once

#include <cstdint>

class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;

    virtual bool Init() = 0;
    virtual double GetSampleRate() = 0;
    virtual int32_t GetFrameSize() = 0;
    virtual void Reset() = 0;
    // Decodes frameCount frames into output (frameCount x frame size floats). A null
    // packet asks for concealment frames. True when every frame decoded.
    virtual bool DecodeFrames(float* output, const uint8_t* packet, int32_t length, int32_t frameCount) = 0;
    virtual void ReleaseState() = 0;
    virtual void InitControls() = 0;
};
