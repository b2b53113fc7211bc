// The video module's events for the GUI: decoded pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "base/event/event.h"
#include "mods/video/processor/video_frame.h"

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
