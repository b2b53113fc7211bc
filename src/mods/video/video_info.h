// VideoInfo: the video engine's fixed limits, timing constants, command-line choices and devices.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "mods/video/server/video_device_list.h"

struct VideoCodecEntry
{
    const char* name;
    int32_t codecId;
};
constexpr int kVideoCodecCount = 1;
extern const VideoCodecEntry kVideoCodecs[kVideoCodecCount]; // "Theora", id 1

struct VideoHostApiEntry
{
    const char* name;
    int32_t id;
};
constexpr int kVideoHostApiCount = 4;
extern const VideoHostApiEntry kVideoHostApis[kVideoHostApiCount]; // JPEG 1, V4L2 2, V4L 3, DirectShow 4
// Index of the host-API table entry of an id, -1 when none.
int FindHostApiIndex(int32_t id);

class VideoInfo
{
public:
    static VideoInfo* GetInstance();

    // The values of the options v_encoder and v_video_device when given (null: not given);
    // false, with a log line, for a value that is not valid. The device must name a V4L2
    // capture device: a character device below /dev/ (its resolved path is stored).
    bool ParseOptions(const std::string* encoder, const std::string* device);

    // The devices the capture server found (set by the video module before it reports its start).
    void SetDevices(const VideoDeviceList& devices, int32_t defaultIndex);
    VideoDeviceList GetDevices() const;
    int32_t GetDefaultDeviceIndex() const;

    std::string deviceText;
    int32_t encoderIndex = 0;
    static constexpr int32_t minBitRate = 5000, maxBitRate = 2500000;
    static constexpr int32_t minSendBitRate = 5000, maxSendBitRate = 2500000;
    static constexpr int32_t minWidth = 64, minHeight = 48, maxWidth = 1600, maxHeight = 1200;
    static constexpr int32_t minFrameRate = 1, maxFrameRate = 30;
    static constexpr double playoutDelay = 50.0, syncInterval = 5000.0, maxLateness = 200.0;
    static constexpr int32_t maxFrameBytes = 10000;
    static constexpr int32_t bandWidthEventIntervalMs = 1000;

private:
    VideoInfo() = default;
    mutable std::mutex lock_;
    VideoDeviceList devices_;
    int32_t defaultDeviceIndex_ = -1;
};
