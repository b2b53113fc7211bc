// VideoFramePanel: the panel that shows a member's pictures (or a still image) scaled into it
// with black bars, drawn from a reused image.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/event/ref_ptr.h"
#include "gui/controls/panels.h"
#include "gui/controls/widget_dump_fields.h"
#include "gui/video/video_display.h"
#include "gui/video/video_frame_controller.h"

class VideoFrame;

class VideoFramePanel : public Panel, public VideoFrameView, public WidgetDumpFields
{
public:
    // Shows the "standby_init" picture until SetUser lets pictures in.
    VideoFramePanel(wxWindow* parent, wxWindowID id, VideoFrameController* controller);
    ~VideoFramePanel() override;

    // Takes the member's pictures from now on (0: the own capture).
    void SetUser(uint32_t userId);
    // A still image (named for the widget dump); pictures no longer reach the panel.
    void ShowImage(const wxBitmap& bitmap, const std::string& name = std::string());
    // The size of the picture shown last; 320 x 240 when there is none.
    VideoSize GetOriginalSize() const;
    bool IsRegistered() const { return registered_; }

    // VideoFrameView
    bool IsShownForFrames() const override;
    void OnVideoFrame(const RefPtr<Event>& handle, const VideoFrameEvent& frame) override;
    void OnUnregistered() override { registered_ = false; }

    // The member, the still image's name (empty while pictures show), the pictures drawn and those dropped as
    // too old, the picture's size and place in the panel, whether the last one was mirrored, and the panel's
    // place and size on the screen.
    std::string DumpFields() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void RenderCurrent();
    const VideoFrame* CurrentFrame() const;

    VideoFrameController* controller_;
    VideoDisplay display_;
    RefPtr<Event> current_;
    std::unique_ptr<VideoFrame> still_;
    uint32_t userId_ = 0;
    bool registered_ = false;
    // Reused while the picture's size stays.
    wxImage image_;
    wxBitmap bitmap_;
    bool bitmapValid_ = false;
    bool renderPending_ = false; // a new picture or size waits for the next paint
    std::string stillName_;
    uint64_t pictures_ = 0;
    uint64_t stale_ = 0; // pictures too old to show
    bool mirrored_ = false;
};
