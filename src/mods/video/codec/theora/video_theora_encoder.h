// VideoTheoraEncoder: pictures in 4:2:0 to Theora packets, through libtheora's legacy interface.
#pragma once

#include <theora/theora.h>

#include "mods/video/codec/video_encoder.h"

// Every bit-rate change restarts the encoder, so the next picture is a key frame. Key frames
// come at least every 30 pictures, automatic ones at most every 8. The header packets are
// made and dropped: the decoder makes its own from the picture size.
class VideoTheoraEncoder : public VideoEncoder
{
public:
    VideoTheoraEncoder() = default;
    ~VideoTheoraEncoder() override { Close(); }
    VideoTheoraEncoder(const VideoTheoraEncoder&) = delete;
    VideoTheoraEncoder& operator=(const VideoTheoraEncoder&) = delete;

    bool Init() override { return true; }
    bool SetFormat(int32_t width, int32_t height, VideoColorFormat format, int32_t bitRate,
                   int32_t frameRate) override;
    bool SetBitRate(int32_t bitRate, int32_t frameRate) override;
    void Start() override {}
    int32_t Encode(uint8_t* destination, const uint8_t* source, int32_t capacity, bool& notKeyFrame) override;
    VideoColorFormat GetDefaultColorFormat() const override { return VideoColorFormat::Yuv420p; }
    bool IsColorFormatSupported(VideoColorFormat format) const override;
    void Close() override;
    int32_t GetBitRate() const override { return initialised_ ? bitRate_ : 0; }

    // The settings the encoder runs with (also used for the decoder's own header packets).
    static void FillInfo(theora_info& info, int32_t width, int32_t height, int32_t bitRate,
                         int32_t frameRate);

private:
    bool InitInternal(int32_t width, int32_t height, VideoColorFormat format, int32_t bitRate,
                      int32_t frameRate);

    theora_state state_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    VideoColorFormat format_;
    bool initialised_ = false;
    int32_t bitRate_ = 0;
    int32_t frameRate_ = 0;
};
