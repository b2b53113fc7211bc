// VideoCaptureBase: a source of captured pictures (a camera or the built-in test camera).
#pragma once

#include <cstdint>

#include "mods/video/server/video_device_list.h"
#include "mods/video/server/video_stream_parameters.h"

// Start codes: 0 started; -1 the device could not be set up or run; -5 the device offers no
// format of the asked size; -6 the device of the asked index is not there.
namespace VideoCaptureCode
{
constexpr int32_t Started = 0;
constexpr int32_t Failed = -1;
constexpr int32_t NoSuchSize = -5;
constexpr int32_t NoSuchDevice = -6;
} // namespace VideoCaptureCode

// A started capture sends every picture its rate limiter lets through as a VideoCaptureEvent
// from a thread of its own; it never calls into the video processor.
class VideoCaptureBase
{
public:
    virtual ~VideoCaptureBase() = default;
    // Appends the devices this source offers.
    virtual bool Enumerate(VideoDeviceList& devices) = 0;
    // parameters: the asked size and rate; the source writes the colour format it chose into it.
    virtual int32_t Start(const VideoDeviceInfo& device, VideoStreamParameters& parameters) = 0;
    virtual void Stop() = 0;
    virtual void SetProperty(int32_t property, double value, bool automatic) = 0;
    // The rate the source delivers at, 0 when stopped or unknown.
    virtual int32_t GetFrameRate() const { return 0; }
};

// Colour-format ranks of a capture format choice (lower is preferred).
int32_t VideoFormatRank(int32_t format);
