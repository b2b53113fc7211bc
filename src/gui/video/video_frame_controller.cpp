// VideoFrameController: the registrations of the video panels and the routing of pictures.
#include "gui/video/video_frame_controller.h"

#include <algorithm>

#include "base/debug/context_member.h"
#include "mods/video/video_events.h"

namespace
{
}

// Keeps a list of views, each with the member it shows, and passes each video frame event to the
// matching views. The list holds plain pointers and owns nothing, so a view must be removed before
// it is destroyed. Views are told when they are let go, after the list has changed.
VideoFrameController* VideoFrameController::GetInstance()
{
    return ContextMember<VideoFrameController>::Require();
}

VideoFrameController::~VideoFrameController()
{
    std::vector<Registration> gone;
    // Emptied before the views are told, so a view that calls back finds itself unregistered
    // already.
    gone.swap(registrations_);
    for (const auto& r : gone)
        r.view->OnUnregistered();
}

void VideoFrameController::DispatchVideoFrame(const RefPtr<Event>& handle)
{
    if (hiddenToTray_ || !handle || handle->GetTypeId() != EventId::VideoFrame)
        return;
    const auto* frame = static_cast<const VideoFrameEvent*>(handle.Get());
    if (!frame->frame)
        return;
    // A view may register or remove views while it takes the frame: walk a copy.
    const std::vector<Registration> now = registrations_;
    for (const auto& r : now)
    {
        // The copy may name a view that was removed during this walk, so registration is checked
        // before the pointer is used. Views added meanwhile wait for the next frame.
        if (r.userId != frame->memberId || !IsRegistered(r.view) || !r.view->IsShownForFrames())
            continue;
        r.view->OnVideoFrame(handle, *frame);
    }
}

void VideoFrameController::SetView(VideoFrameView* view, uint32_t userId)
{
    if (!view)
        return;
    // A view has one entry at most; a new member keeps its place in the order.
    for (auto& r : registrations_)
    {
        if (r.view == view)
        {
            r.userId = userId;
            return;
        }
    }
    registrations_.push_back(Registration{view, userId});
}

void VideoFrameController::RemoveView(VideoFrameView* view)
{
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [view](const auto& r) { return r.view == view; });
    if (it == registrations_.end())
        return;
    registrations_.erase(it);
    view->OnUnregistered();
}

bool VideoFrameController::IsRegistered(const VideoFrameView* view) const
{
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [view](const auto& r) { return r.view == view; });
}
