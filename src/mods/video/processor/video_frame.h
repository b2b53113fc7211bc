// VideoFrame: one picture with its size and colour format, owning or borrowing its pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "mods/video/processor/video_color_format.h"

class VideoFrame
{
public:
    // Spare bytes behind every owned picture, for converters and scalers that write a few
    // bytes past a row's end.
    static constexpr size_t kSpareBytes = 64;

    // With a buffer the frame borrows it; with null it owns a new one of the picture's size plus
    // the spare bytes (and the palette for COLOR8).
    VideoFrame(int32_t width, int32_t height, VideoColorFormat format, uint8_t* buffer = nullptr)
        : width_(width), height_(height), format_(format), buffer_(buffer)
    {
        if (buffer_ == nullptr)
        {
            owned_.assign(VideoColorFormat::GetPictureSize(width, height, format) +
                              (format == VideoColorFormat::Color8 ? VideoColorFormat::kPaletteBytes : 0) +
                              kSpareBytes,
                          0);
            buffer_ = owned_.data();
        }
    }
    virtual ~VideoFrame() = default;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    VideoColorFormat GetColorFormat() const { return format_; }
    uint8_t* GetBuffer() { return buffer_; }
    const uint8_t* GetBuffer() const { return buffer_; }
    size_t GetPictureSize() const { return VideoColorFormat::GetPictureSize(width_, height_, format_); }

private:
    int32_t width_;
    int32_t height_;
    VideoColorFormat format_;
    uint8_t* buffer_;
    std::vector<uint8_t> owned_;
};
