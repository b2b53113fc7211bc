// VideoInputProcessor: the send chain from a captured picture to one coded picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mods/video/codec/video_encoder.h"
#include "mods/video/processor/video_frame_rate_limiter.h"
#include "mods/video/server/video_stream_parameters.h"

// The scale of a bit rate: floor(sqrt(rate x 0.8 / (64 x 48))), 1..25; scale s stands for the
// picture size 64 s x 48 s.
int32_t GetScaleForBitRate(int32_t bitRate);

class VideoInputProcessor
{
public:
    using Clock = VideoFrameRateLimiter::Clock;

    explicit VideoInputProcessor(Clock clock = nullptr) : limiter_(0.05, 0, clock), clock_(clock)
    {
        UpdateRates();
    }
    virtual ~VideoInputProcessor() = default;

    // An entry of the codec table; false when it has no encoder.
    bool SetEncoder(int32_t index);
    bool SetBitRate(int32_t bitRate);
    void SetMaxFrameRate(double rate);
    void SetBox(int32_t width, int32_t height)
    {
        boxWidth_ = width;
        boxHeight_ = height;
    }
    void SetMirror(bool on) { mirror_ = on; }
    void SetFlip(bool on) { flip_ = on; }
    bool GetMirror() const { return mirror_; }
    bool GetFlip() const { return flip_; }
    void SetTimeCodeOffset(uint16_t offset) { timeCodeOffset_ = offset; }

    // The largest size inside the box with the source's aspect ratio, in multiples of 16.
    void FitSize(int32_t sourceWidth, int32_t sourceHeight);
    // Whether the frame is due and ready to be coded: converted and scaled into the picture.
    bool Process(const uint8_t* source, int32_t width, int32_t height, VideoColorFormat format);
    // Codes the prepared picture: the coder's result (bytes or a negative code), 0 without a
    // picture; the time code, size and key-frame flag of the picture.
    int32_t Encode(uint8_t* destination, int32_t capacity, uint16_t& timeCode, int32_t& width,
                   int32_t& height, bool& notKeyFrame);

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetFrameRate() const { return frameRate_; }
    int32_t GetEncoderBitRate() const { return encoderBitRate_; }
    // The rate the encoder runs with now (0: no encoder set up yet).
    int32_t GetRunningBitRate() const { return encoder_ ? encoder_->GetBitRate() : 0; }
    bool HasEncoder() const { return encoder_ != nullptr; }

private:
    void SetSize(int32_t width, int32_t height);
    void UpdateRates();
    uint32_t Now() const;

    std::unique_ptr<VideoEncoder> encoder_;
    VideoColorFormat encoderFormat_ = VideoColorFormat::Yuv420p;
    bool havePicture_ = false;
    std::vector<uint8_t> tempBuffer_;
    std::vector<uint8_t> pictureBuffer_;
    uint16_t timeCodeOffset_ = 0;
    uint16_t pictureTimeCode_ = 0;
    int32_t bitRate_ = 5000;
    int32_t encoderBitRate_ = 0;
    int32_t frameRate_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t boxWidth_ = 64;
    int32_t boxHeight_ = 48;
    bool mirror_ = false;
    bool flip_ = false;
    double captureFrameRate_ = 1;
    VideoFrameRateLimiter limiter_;
    Clock clock_;
};
