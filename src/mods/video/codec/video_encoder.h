// VideoEncoder and VideoDecoder: the interfaces of the video codecs, and their factories.
#pragma once

#include <cstdint>
#include <memory>

#include "mods/network/network.h"
#include "mods/video/processor/video_color_format.h"

// The bytes of a video message in front of its payload: type 4, sender 4, time code 2,
// sequence 2, codec 2, width 2, height 2, payload length 2, flags 1.
constexpr int32_t kVideoMessageHeaderBytes = 21;
// The largest coded picture one video message carries: the payload length is a 16-bit field,
// and the whole message must stay within what a receiver reassembles.
constexpr int32_t kVideoPayloadCapacity =
    static_cast<int32_t>(Datagram::kLargestMessageBytes) - kVideoMessageHeaderBytes < 0xFFFF
        ? static_cast<int32_t>(Datagram::kLargestMessageBytes) - kVideoMessageHeaderBytes
        : 0xFFFF;
// The codec id of Theora, the one entry of the codec table.
constexpr int32_t kVideoCodecTheora = 1;

class VideoEncoder
{
public:
    virtual ~VideoEncoder() = default;
    virtual bool Init() = 0;
    virtual bool SetFormat(int32_t width, int32_t height, VideoColorFormat format, int32_t bitRate,
                           int32_t frameRate) = 0;
    virtual bool SetBitRate(int32_t bitRate, int32_t frameRate) = 0;
    virtual void Start() = 0;
    // Bytes written to destination, or a negative code (-1 not initialised, -2 picture refused,
    // -3 no packet, -4 packet larger than capacity).
    virtual int32_t Encode(uint8_t* destination, const uint8_t* source, int32_t capacity,
                           bool& notKeyFrame) = 0;
    virtual VideoColorFormat GetDefaultColorFormat() const = 0;
    virtual bool IsColorFormatSupported(VideoColorFormat format) const = 0;
    virtual void Close() = 0;
    // The bit rate the running coder was set up with (0: not set up).
    virtual int32_t GetBitRate() const = 0;
};

class VideoDecoder
{
public:
    virtual ~VideoDecoder() = default;
    virtual bool Init() = 0;
    virtual bool SetFormat(int32_t width, int32_t height, VideoColorFormat format) = 0;
    virtual bool Decode(uint8_t* destination, const uint8_t* data, int32_t length) = 0;
    virtual VideoColorFormat GetDefaultColorFormat() const = 0;
    virtual bool IsColorFormatSupported(VideoColorFormat format) const = 0;
    virtual void Close() = 0;
};

// A new coder for a codec id; null for an id the codec table does not hold.
std::unique_ptr<VideoEncoder> CreateVideoEncoder(int32_t codec);
std::unique_ptr<VideoDecoder> CreateVideoDecoder(int32_t codec);
