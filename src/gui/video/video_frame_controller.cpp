// VideoFrameController: the registrations of the video panels and the routing of pictures.
#include "gui/video/video_frame_controller.h"

#include <algorithm>

#include "mods/video/video_events.h"

VideoFrameController::~VideoFrameController()
{
    std::vector<Registration> gone;
    gone.swap(registrations);
    for (const auto& r : gone)
        r.view->OnUnregistered();
}

void VideoFrameController::DispatchVideoFrame(const RefPtr<VideoFrameEvent>& frame)
{
    if (hiddenToTray || !frame || !frame->frame)
        return;
    // A view may register or remove views while it takes the frame: walk a copy.
    const std::vector<Registration> now = registrations;
    for (const auto& r : now)
    {
        if (r.userId != frame->memberId || !IsRegistered(r.view) || !r.view->IsShownForFrames())
            continue;
        r.view->OnVideoFrame(frame);
    }
}

void VideoFrameController::SetView(VideoFrameView* view, uint32_t userId)
{
    if (!view)
        return;
    for (auto& r : registrations)
    {
        if (r.view == view)
        {
            r.userId = userId;
            return;
        }
    }
    registrations.push_back(Registration{view, userId});
}

void VideoFrameController::RemoveView(VideoFrameView* view)
{
    auto it = std::find_if(registrations.begin(), registrations.end(),
                           [view](const auto& r) { return r.view == view; });
    if (it == registrations.end())
        return;
    registrations.erase(it);
    view->OnUnregistered();
}

bool VideoFrameController::IsRegistered(const VideoFrameView* view) const
{
    return std::any_of(registrations.begin(), registrations.end(),
                       [view](const auto& r) { return r.view == view; });
}
