// VideoInfo: the codec and host-API tables, the video options and the device list.
#include "mods/video/video_info.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "base/debug/debug.h"
#include "member/qos_media_capabilities.h"

const VideoCodecEntry kVideoCodecs[kVideoCodecCount] = {{"Theora", 1}};
const VideoHostApiEntry kVideoHostApis[kVideoHostApiCount] = {
    {"JPEG", 1}, {"V4L2", 2}, {"V4L", 3}, {"DirectShow", 4}};

int FindHostApiIndex(int32_t id)
{
    for (int i = 0; i < kVideoHostApiCount; ++i)
    {
        if (kVideoHostApis[i].id == id)
        {
            return i;
        }
    }
    return -1;
}

namespace
{

// The video limits of the own media capabilities, in their record's order: the send range,
// then the range of the second pair.
void FillVideoBitRates(int32_t bitRates[4])
{
    bitRates[0] = VideoInfo::minSendBitRate;
    bitRates[1] = VideoInfo::maxSendBitRate;
    bitRates[2] = VideoInfo::minBitRate;
    bitRates[3] = VideoInfo::maxBitRate;
}

// Installed with the video engine, before any own record is made.
const bool kVideoRatesInstalled = []
{
    QosMediaCapabilities::SetVideoBitRateSource(&FillVideoBitRates);
    return true;
}();

} // namespace

VideoInfo* VideoInfo::GetInstance()
{
    static VideoInfo* info = new VideoInfo();
    return info;
}

bool VideoInfo::ParseOptions(const std::string* encoder, const std::string* device)
{
    if (encoder != nullptr)
    {
        if (*encoder != "theora")
        {
            DEBUG_ERROR("Invalid parameter %s for v_encoder", LogSafeText(*encoder).c_str());
            return false;
        }
        encoderIndex = 0;
    }
    if (device != nullptr)
    {
        if (device->compare(0, 5, "/dev/") != 0)
        {
            DEBUG_ERROR("Invalid parameter %s for v_video_device", LogSafeText(*device).c_str());
            return false;
        }
        // The name is resolved (links followed) and must stay a character device below /dev/.
        char resolved[PATH_MAX];
        struct stat info;
        if (realpath(device->c_str(), resolved) == nullptr ||
            std::string(resolved).compare(0, 5, "/dev/") != 0 || stat(resolved, &info) != 0 ||
            !S_ISCHR(info.st_mode))
        {
            DEBUG_ERROR("Invalid parameter %s for v_video_device: not a video capture device",
                        LogSafeText(*device).c_str());
            return false;
        }
        deviceText = resolved;
    }
    return true;
}

void VideoInfo::SetDevices(const VideoDeviceList& devices, int32_t defaultIndex)
{
    std::lock_guard<std::mutex> guard(lock_);
    devices_ = devices;
    defaultDeviceIndex_ = defaultIndex;
}

VideoDeviceList VideoInfo::GetDevices() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return devices_;
}

int32_t VideoInfo::GetDefaultDeviceIndex() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return defaultDeviceIndex_;
}
