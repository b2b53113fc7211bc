// VideoTestCamera: the built-in synthetic camera, listed for tests only.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "mods/video/server/video_capture_base.h"

// Draws moving colour bars in YUV420P and, in the top-left corner, its 32-bit frame counter as
// a row of 32 blocks of 8x8 pixels, most significant bit first: white (Y 235) for 1, black
// (Y 16) for 0. It delivers at the asked rate (15 frames/s when none is asked). It offers
// brightness and contrast (manual, default 0.5, which leaves the bars as drawn): brightness
// moves the bars' luminance up or down by up to 100 levels, contrast scales it around the middle;
// the counter stays as it is. It is for tests: the device list holds it only while IsListed.
class VideoTestCamera : public VideoCaptureBase
{
public:
    static constexpr const char* kName = "Test camera";
    static constexpr const char* kPath = "test";
    static constexpr int kBlock = 8;

    ~VideoTestCamera() override { Stop(); }

    // Whether the device list holds the test camera: while the environment holds
    // VORLAN_TEST_CAMERA=1 (the test kits set it), or once a program asked for it by name.
    static bool IsListed();
    // Asks for the test camera by name (vorlan-node's "--video-in test"): listed from the next
    // enumeration on; false takes the request back.
    static void SetRequested(bool requested);

    bool Enumerate(VideoDeviceList& devices) override;
    int32_t Start(const VideoDeviceInfo& device, VideoStreamParameters& parameters) override;
    void Stop() override;
    void SetProperty(int32_t property, double value, bool automatic) override;
    int32_t GetFrameRate() const override { return running_ ? frameRate_ : 0; }

    // Draws picture n of the pattern into a YUV420P buffer of w x h, with the bars' luminance
    // adjusted by brightness and contrast (0..1, 0.5 leaves it).
    static void Draw(uint8_t* picture, int32_t w, int32_t h, uint32_t n, double brightness = 0.5,
                     double contrast = 0.5);
    // The frame counter a picture carries (read back from its blocks), or -1 when unreadable.
    static int64_t ReadCounter(const uint8_t* luma, int32_t w, int32_t h);

private:
    void Run(VideoStreamParameters parameters);

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<double> brightness_{0.5};
    std::atomic<double> contrast_{0.5};
    int32_t frameRate_ = 0;
};
