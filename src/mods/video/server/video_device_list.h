// VideoDeviceList: the capture devices found, with their properties, ports and picture sizes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mods/video/processor/video_color_format.h"

struct VideoPortInfo
{
    std::string name;
    std::vector<VideoColorFormat> formats;
    std::vector<std::pair<int32_t, int32_t>> sizes; // (width, height), first-seen order
};

struct VideoDeviceInfo
{
    static constexpr int kPropertyCount = 8; // brightness, contrast, hue, saturation, sharpness,
                                             // gamma, white balance, gain
    std::string name;
    std::string devicePath; // the key by which a start finds the device again
    int32_t hostApiIndex = 0;
    std::array<int32_t, kPropertyCount> availability{}; // 0 none, 1 manual, 2 manual and automatic
    std::array<double, kPropertyCount> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<VideoPortInfo> ports;
    int32_t defaultPort = -1;
};

using VideoDeviceList = std::vector<VideoDeviceInfo>;
