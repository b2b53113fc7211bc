// VideoCaptureV4l2: capture from V4L2 cameras (/dev/video*) with memory-mapped buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "mods/video/server/video_capture_base.h"

// One way a device can deliver pictures: a colour format at a size and a rate.
struct VideoCaptureMode
{
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0; // frames/s, 0 when unknown
};

// The choice among a device's modes for an asked size and rate: only modes of the asked size
// take part; a lower rate that still reaches the asked one is preferred, a higher one while
// the best is below it; at equal rates the better-ranked format. -1 when no mode has the size.
int ChooseCaptureMode(const std::vector<VideoCaptureMode>& modes, int32_t width, int32_t height,
                      int32_t askedRate);

// The rate a known camera model is set to at a size (by its USB vendor and product ids), 0 for
// others.
int32_t KnownCameraRate(uint16_t vendor, uint16_t product, int32_t width, int32_t height);

// The colour format of a V4L2 pixel format, Undefined for the ones the engine does not read.
int32_t FormatOfFourcc(uint32_t fourcc);
uint32_t FourccOfFormat(int32_t format);

// The V4L2 control of a property number (0 brightness .. 7 gain) and its automatic switch
// (0 when it has none).
uint32_t ControlOfProperty(int32_t property);
uint32_t AutomaticControlOfProperty(int32_t property);
// The control value for a setting of 0..1 within a control's range, on its step.
int32_t ScaleControlValue(int32_t minimum, int32_t maximum, int32_t step, double value);

class VideoCaptureV4l2 : public VideoCaptureBase
{
public:
    ~VideoCaptureV4l2() override { Stop(); }

    bool Enumerate(VideoDeviceList& devices) override;
    int32_t Start(const VideoDeviceInfo& device, VideoStreamParameters& parameters) override;
    void Stop() override;
    void SetProperty(int32_t property, double value, bool automatic) override;
    int32_t GetFrameRate() const override { return frameRate_; }

    // Reads the device's modes (format, size, rate); false when it is no streaming capture device.
    static bool ReadModes(int fd, std::vector<VideoCaptureMode>& modes);

private:
    struct Buffer
    {
        void* start = nullptr;
        size_t length = 0;
    };
    // Asks for the capture buffers, maps them and queues each; false on the first failure
    // (Release undoes what was done).
    bool MapBuffers();
    void Run(VideoStreamParameters parameters);
    void Release();

    int fd_ = -1;
    std::vector<Buffer> buffers_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    int32_t frameRate_ = 0;
};
