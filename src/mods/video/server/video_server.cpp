// VideoServer: enumeration of both sources and the start of the asked device.
#include "mods/video/server/video_server.h"

#include "base/debug/debug.h"

// Lists the capture devices once, then runs at most one of them at a time. Run picks an entry of
// that list by index, finds the source behind it by its path, and remembers that source so that
// Stop and later property calls reach it. Picture properties are kept here between captures and
// replayed into each device that starts.
bool VideoServer::Init()
{
    if (initialised_)
    {
        DEBUG_ASSERT("Double initialization of VideoServer");
    }
    // Cleared first because enumeration appends; Run's index counts through the combined list.
    devices_.clear();
    cameras_.Enumerate(devices_);
    // Never offered to a user: only tests ask for it.
    if (VideoTestCamera::IsListed())
        testCamera_.Enumerate(devices_);
    initialised_ = true;
    return true;
}

int32_t VideoServer::Run(const VideoStreamParameters& parameters)
{
    if (!initialised_)
    {
        DEBUG_ASSERT("VideoServer not initialized");
    }
    if (running_)
    {
        DEBUG_ASSERT("Called Run() but already running");
        Stop();
    }
    parameters_ = parameters;
    if (parameters.deviceIndex < 0 || parameters.deviceIndex >= static_cast<int32_t>(devices_.size()))
    {
        return VideoCaptureCode::NoSuchDevice;
    }
    const VideoDeviceInfo& device = devices_[static_cast<size_t>(parameters.deviceIndex)];
    VideoCaptureBase* capture = device.devicePath == VideoTestCamera::kPath
                                    ? static_cast<VideoCaptureBase*>(&testCamera_)
                                    : &cameras_;
    const int32_t code = capture->Start(device, parameters_);
    running_ = code == VideoCaptureCode::Started;
    active_ = running_ ? capture : nullptr;
    if (running_)
    {
        for (int32_t p = 0; p < VideoDeviceInfo::kPropertyCount; ++p)
        {
            // Only what the device declares available is sent. A property set while stopped takes
            // effect here.
            if (device.availability[static_cast<size_t>(p)] != 0)
            {
                capture->SetProperty(p, properties_[static_cast<size_t>(p)],
                                     automatic_[static_cast<size_t>(p)]);
            }
        }
    }
    return code;
}

void VideoServer::Stop()
{
    if (active_ != nullptr)
    {
        active_->Stop();
    }
    // Forgetting the source makes a second Stop, such as the destructor's, do nothing.
    active_ = nullptr;
    running_ = false;
}

void VideoServer::SetProperty(int32_t property, double value, bool automatic)
{
    if (property < 0 || property >= VideoDeviceInfo::kPropertyCount)
    {
        return;
    }
    if (running_ && active_ != nullptr)
    {
        active_->SetProperty(property, value, automatic);
    }
    properties_[static_cast<size_t>(property)] = value;
    automatic_[static_cast<size_t>(property)] = automatic;
}
