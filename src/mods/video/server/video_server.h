// VideoServer: the capture devices (V4L2 cameras, the test camera for tests) and one running capture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "mods/video/server/video_capture_v4l2.h"
#include "mods/video/server/video_test_camera.h"

class VideoServer
{
public:
    VideoServer() { properties_.fill(0.5); }
    ~VideoServer() { Stop(); }

    // Lists the devices: the V4L2 capture devices, then the test camera where it is listed
    // (VideoTestCamera::IsListed).
    bool Init();
    // Starts the device of parameters.deviceIndex; the chosen colour format and size are
    // written into the server's copy. 0 started, else a VideoCaptureCode.
    int32_t Run(const VideoStreamParameters& parameters);
    void Stop();
    // Stored for every start; applied at once while running.
    void SetProperty(int32_t property, double value, bool automatic);

    const VideoDeviceList& GetDevices() const { return devices_; }
    // The first camera; -1 without one (the test camera is listed but is never the default, so
    // that a machine without a camera announces no video).
    int32_t GetDefaultDeviceIndex() const
    {
        for (size_t i = 0; i < devices_.size(); ++i)
        {
            if (devices_[i].devicePath != VideoTestCamera::kPath)
            {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    const VideoStreamParameters& GetParameters() const { return parameters_; }
    int32_t GetFrameRate() const { return active_ != nullptr ? active_->GetFrameRate() : 0; }
    bool IsRunning() const { return running_; }

private:
    bool initialised_ = false;
    bool running_ = false;
    VideoStreamParameters parameters_;
    VideoDeviceList devices_;
    VideoCaptureV4l2 cameras_;
    VideoTestCamera testCamera_;
    VideoCaptureBase* active_ = nullptr;
    std::array<double, VideoDeviceInfo::kPropertyCount> properties_{};
    std::array<bool, VideoDeviceInfo::kPropertyCount> automatic_{};
};
