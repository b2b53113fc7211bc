// VideoTheoraDecoder: Theora packets to pictures in 4:2:0, with header packets made locally.
#pragma once

#include <theora/theora.h>

#include "mods/video/codec/video_encoder.h"

// Packets never carry the Theora headers: SetFormat makes them with a throw-away encoder of
// the same picture size, so that any two decoders set to one size decode alike.
class VideoTheoraDecoder : public VideoDecoder
{
public:
    // Picture sizes a decoder accepts: multiples of 16 (the encoder's blocks) within these bounds.
    static constexpr int32_t kMaxWidth = 1600;
    static constexpr int32_t kMaxHeight = 1200;

    VideoTheoraDecoder() = default;
    ~VideoTheoraDecoder() override { Close(); }
    VideoTheoraDecoder(const VideoTheoraDecoder&) = delete;
    VideoTheoraDecoder& operator=(const VideoTheoraDecoder&) = delete;

    bool Init() override { return true; }
    bool SetFormat(int32_t width, int32_t height, VideoColorFormat format) override;
    bool Decode(uint8_t* destination, const uint8_t* data, int32_t length) override;
    VideoColorFormat GetDefaultColorFormat() const override { return VideoColorFormat::Yuv420p; }
    bool IsColorFormatSupported(VideoColorFormat format) const override;
    void Close() override;

private:
    theora_state state_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    VideoColorFormat format_;
    bool initialised_ = false;
};
