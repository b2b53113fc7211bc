// VideoTestCamera: the built-in synthetic camera every machine has.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "mods/video/server/video_capture_base.h"

// Draws moving colour bars in YUV420P and, in the top-left corner, its 32-bit frame counter as
// a row of 32 blocks of 8x8 pixels, most significant bit first: white (Y 235) for 1, black
// (Y 16) for 0. It delivers at the asked rate (15 frames/s when none is asked).
class VideoTestCamera : public VideoCaptureBase
{
public:
    static constexpr const char* kName = "Test camera";
    static constexpr const char* kPath = "test";
    static constexpr int kBlock = 8;

    ~VideoTestCamera() override { Stop(); }

    bool Enumerate(VideoDeviceList& devices) override;
    int32_t Start(const VideoDeviceInfo& device, VideoStreamParameters& parameters) override;
    void Stop() override;
    void SetProperty(int32_t, double, bool) override {}
    int32_t GetFrameRate() const override { return running_ ? frameRate_ : 0; }

    // Draws picture n of the pattern into a YUV420P buffer of w x h.
    static void Draw(uint8_t* picture, int32_t w, int32_t h, uint32_t n);
    // The frame counter a picture carries (read back from its blocks), or -1 when unreadable.
    static int64_t ReadCounter(const uint8_t* luma, int32_t w, int32_t h);

private:
    void Run(VideoStreamParameters parameters);

    std::thread thread_;
    std::atomic<bool> running_{false};
    int32_t frameRate_ = 0;
};
