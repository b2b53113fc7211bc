// The video module's events: decoded and captured pictures, capture control and results, rates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/event/event.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/server/video_stream_parameters.h"

// A decoded picture of a member (0: the own preview), owned by the event.
class VideoFrameEvent : public Event
{
public:
    VideoFrameEvent(VideoFrame* frame, uint32_t memberId, uint32_t createdMs)
        : Event(EventId::VideoFrame), frame(frame), memberId(memberId), createdMs(createdMs)
    {
    }

    std::unique_ptr<VideoFrame> frame;
    uint32_t memberId;
    uint32_t createdMs;
};

// A captured picture, owned by the event, with the parameters the capture runs with.
class VideoCaptureEvent : public Event
{
public:
    VideoCaptureEvent(VideoFrame* frame, const VideoStreamParameters& parameters, uint32_t captureMs)
        : Event(EventId::VideoCapture), frame(frame), parameters(parameters), captureMs(captureMs)
    {
    }

    std::unique_ptr<VideoFrame> frame;
    VideoStreamParameters parameters;
    uint32_t captureMs;
};

// The result of a capture start: 0 started, else the capture's code; the device name on failure.
class VideoRunResultEvent : public Event
{
public:
    VideoRunResultEvent(int32_t code, int32_t reason, const std::string& deviceName)
        : Event(EventId::VideoRunResult), code(code), reason(reason), deviceName(deviceName)
    {
    }
    int32_t code;
    int32_t reason;
    std::string deviceName;
};

// Receive rates per member and the own send rate, once a second.
class VideoBandWidthUpdateEvent : public Event
{
public:
    static constexpr int kCapacity = 20;
    struct Entry
    {
        uint32_t memberId = 0;
        int32_t bitRate = 0;
        double packetRate = 0;
    };
    VideoBandWidthUpdateEvent() : Event(EventId::VideoBandWidthUpdate) {}
    std::array<Entry, kCapacity> entries{};
    int32_t count = 0;
    int32_t sendBitRate = -1;
    double sendPacketRate = -1;
    int32_t receiverCount = 0;
};

class SetVideoParamsEvent : public Event
{
public:
    explicit SetVideoParamsEvent(const VideoStreamParameters& parameters)
        : Event(EventId::SetVideoParams), parameters(parameters)
    {
    }
    VideoStreamParameters parameters;
};

class RunVideoEvent : public Event
{
public:
    explicit RunVideoEvent(int32_t reason = 0) : Event(EventId::RunVideo), reason(reason) {}
    int32_t reason;
};

class StopVideoEvent : public Event
{
public:
    StopVideoEvent() : Event(EventId::StopVideo) {}
};

// On/off switches of the captured picture: 63 mirror (left-right), 64 flip (top-bottom), and
// 66 transmit (off: captured pictures are neither previewed nor sent).
class VideoSwitchEvent : public Event
{
public:
    VideoSwitchEvent(int32_t typeId, bool on) : Event(typeId), on(on) {}
    bool on;
};

class SetVideoInputPropertyEvent : public Event
{
public:
    SetVideoInputPropertyEvent(int32_t property, double value, bool automatic)
        : Event(EventId::SetVideoInputProperty), property(property), value(value), automatic(automatic)
    {
    }
    int32_t property;
    double value;
    bool automatic;
};
