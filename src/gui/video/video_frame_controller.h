// VideoFrameController: hands each decoded or captured picture to the panels that show that
// member (0: the own preview).
#pragma once

#include <cstdint>
#include <vector>

#include "base/event/ref_ptr.h"

class Event;
class VideoFrameEvent;

// A place that shows a member's pictures (the toolkit's video panel; tests their own).
class VideoFrameView
{
public:
    virtual ~VideoFrameView() = default;
    // Only views on the screen get pictures.
    virtual bool IsShownForFrames() const = 0;
    // The handle keeps the picture alive as long as the view holds it.
    virtual void OnVideoFrame(const RefPtr<Event>& handle, const VideoFrameEvent& frame) = 0;
    // The controller let go of the view (removed, or the controller goes).
    virtual void OnUnregistered() {}
};

// Lives on the GUI thread.
class VideoFrameController
{
public:
    // The client's controller, a member of its context (the event bridge hands it the
    // pictures); a fault when none exists. Other controllers may be made for tests.
    static VideoFrameController* GetInstance();

    VideoFrameController() = default;
    ~VideoFrameController();
    VideoFrameController(const VideoFrameController&) = delete;
    VideoFrameController& operator=(const VideoFrameController&) = delete;

    // The frame goes to every shown view registered for its member, in registration order;
    // none while the program is hidden to the tray.
    // Events of another type are ignored.
    void DispatchVideoFrame(const RefPtr<Event>& frame);
    // Registers the view for a member, or gives a registered view another member.
    void SetView(VideoFrameView* view, uint32_t userId);
    void RemoveView(VideoFrameView* view);
    bool IsRegistered(const VideoFrameView* view) const;
    void SetHiddenToTray(bool hidden) { hiddenToTray_ = hidden; }
    bool IsHiddenToTray() const { return hiddenToTray_; }

private:
    struct Registration
    {
        VideoFrameView* view;
        uint32_t userId;
    };
    std::vector<Registration> registrations_;
    bool hiddenToTray_ = false;
};
