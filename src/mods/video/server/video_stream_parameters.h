// VideoStreamParameters: what a capture start asks for.
#pragma once

#include <cstdint>

#include "mods/video/processor/video_color_format.h"

struct VideoStreamParameters
{
    int32_t deviceIndex = -1;
    int32_t portIndex = 0;
    double frameRate = 0; // frames/s; 0: the performance level's rate
    int32_t width = 0;    // 0 and 0: choose a size
    int32_t height = 0;
    VideoColorFormat format;
    uint8_t flag = 0; // force the asked frame rate

    bool operator==(const VideoStreamParameters& other) const
    {
        return deviceIndex == other.deviceIndex && portIndex == other.portIndex &&
               frameRate == other.frameRate && width == other.width && height == other.height &&
               format.GetCode() == other.format.GetCode() && flag == other.flag;
    }
};
