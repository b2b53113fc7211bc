// VideoFramePanel: pictures and still images painted with black bars.
#include "gui/video/video_frame_panel.h"

#include <wx/dcbuffer.h>

#include <cstring>

#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/controls/resources.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/video_events.h"

// Shows either a live picture or a still image, and draws only when the window paints. New
// pictures, stills and sizes just set renderPending_ and ask for a repaint; OnPaint then renders
// the latest one once into a bitmap, which later paints reuse. current_ and still_ exclude each
// other: setting one clears the other. The panel starts with a still and takes pictures only after
// SetUser.
VideoFramePanel::VideoFramePanel(wxWindow* parent, wxWindowID id, VideoFrameController* controller)
    : Panel(parent, id, "Video", 0), controller_(controller)
{
    SetName("Video");
    // wxAutoBufferedPaintDC requires this style; the whole area is then painted in OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VideoFramePanel::OnPaint, this);
    Bind(wxEVT_SIZE, &VideoFramePanel::OnSize, this);
    display_.SetPanelSize(VideoSize{GetClientSize().GetWidth(), GetClientSize().GetHeight()});
    ShowImage(GetResourceBitmap("standby_init"), "standby_init");
}

VideoFramePanel::~VideoFramePanel()
{
    // When the controller goes first, OnUnregistered has cleared registered_, so its dangling
    // pointer is not used here.
    if (controller_ && registered_)
        controller_->RemoveView(this);
}

// What is on display stays until the member's first fresh picture arrives.
void VideoFramePanel::SetUser(uint32_t id)
{
    userId_ = id;
    if (!controller_)
        return;
    controller_->SetView(this, id);
    registered_ = true;
}

void VideoFramePanel::ShowImage(const wxBitmap& source, const std::string& name)
{
    stillName_ = name;
    if (source.IsOk())
    {
        const wxImage picture = source.ConvertToImage();
        still_ =
            std::make_unique<VideoFrame>(picture.GetWidth(), picture.GetHeight(), VideoColorFormat::Rgb24);
        // wxImage holds tight rows of 3 bytes a pixel, so the whole picture is copied in one
        // piece.
        std::memcpy(still_->GetBuffer(), picture.GetData(),
                    static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetHeight()) * 3);
    }
    else
    {
        // Without a valid bitmap nothing is left to draw and the panel turns black.
        still_.reset();
    }
    current_.Release();
    renderPending_ = true;
    Refresh(false);
    if (controller_ && registered_)
        controller_->RemoveView(this);
    // RemoveView already clears this through OnUnregistered when the view was registered; the line
    // makes it hold in every case.
    registered_ = false;
}

// Only live pictures count: a still image also gives 320 x 240.
VideoSize VideoFramePanel::GetOriginalSize() const
{
    const VideoFrame* frame =
        current_ ? static_cast<const VideoFrameEvent*>(current_.Get())->frame.get() : nullptr;
    if (!frame)
        return VideoSize{320, 240};
    return VideoSize{frame->GetWidth(), frame->GetHeight()};
}

bool VideoFramePanel::IsShownForFrames() const
{
    return IsShownOnScreen();
}

void VideoFramePanel::OnVideoFrame(const RefPtr<Event>& handle, const VideoFrameEvent& frame)
{
    // A late picture is counted and dropped; what was shown before stays.
    if (VideoDisplay::IsStale(GetTimeMs(), frame.createdMs))
    {
        ++stale_;
        return;
    }
    // Holding the handle keeps the frame's memory alive for later renders, for example after a
    // resize.
    current_ = handle;
    still_.reset();
    stillName_.clear();
    ++pictures_;
    // Made ready for the screen when it is painted: pictures that come faster than the
    // window paints cost nothing.
    renderPending_ = true;
    Refresh(false);
}

const VideoFrame* VideoFramePanel::CurrentFrame() const
{
    if (current_)
        return static_cast<const VideoFrameEvent*>(current_.Get())->frame.get();
    return still_.get();
}

void VideoFramePanel::RenderCurrent()
{
    // Invalid until the end is reached, so a missing frame or a failed render leaves a black panel
    // instead of an outdated picture.
    bitmapValid_ = false;
    const VideoFrame* frame = CurrentFrame();
    if (!frame)
        return;
    Config* config = Config::GetInstance();
    // Only the live own preview is mirrored; stills and other members' pictures are not.
    const bool mirror = current_ && userId_ == 0 && config->GetVideoMirrorPreview();
    mirrored_ = mirror;
    if (!display_.Render(*frame, mirror, config->GetVideoSmoothingEnabled()))
        return;
    const VideoSize size = display_.DisplaySize();
    // The new image is not cleared, since CopyTightRows overwrites every byte of it.
    if (!image_.IsOk() || image_.GetWidth() != size.width || image_.GetHeight() != size.height)
        image_.Create(size.width, size.height, false);
    display_.CopyTightRows(image_.GetData());
    bitmap_ = wxBitmap(image_);
    bitmapValid_ = bitmap_.IsOk();
}

void VideoFramePanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    // Paints the whole panel black; the part that the picture does not cover forms the bars.
    dc.Clear();
    if (renderPending_)
    {
        // Reset before rendering, so a failed render is not repeated until a new picture, still or
        // size comes.
        renderPending_ = false;
        RenderCurrent();
    }
    if (!bitmapValid_)
        return;
    const VideoPoint origin = display_.PictureOrigin();
    dc.DrawBitmap(bitmap_, origin.x, origin.y, false);
}

void VideoFramePanel::OnSize(wxSizeEvent& event)
{
    // The render on the next paint depends on this size, so it is set before the repaint is
    // requested.
    display_.SetPanelSize(VideoSize{GetClientSize().GetWidth(), GetClientSize().GetHeight()});
    renderPending_ = true;
    Refresh(false);
    // Lets other size handlers, such as the toolkit's own layout, run too.
    event.Skip();
}

std::string VideoFramePanel::DumpFields() const
{
    const VideoSize size = display_.DisplaySize();
    const VideoPoint origin = display_.PictureOrigin();
    const wxRect screen = GetScreenRect();
    // Begins with a comma because it is a fragment to follow other JSON fields. The "picture"
    // array is the origin in the panel, then width and height.
    return ",\"user\":" + std::to_string(userId_) + ",\"registered\":" + (registered_ ? "true" : "false") +
           ",\"still\":\"" + stillName_ + "\",\"pictures\":" + std::to_string(pictures_) +
           ",\"stale\":" + std::to_string(stale_) + ",\"picture\":[" + std::to_string(origin.x) + "," +
           std::to_string(origin.y) + "," + std::to_string(size.width) + "," + std::to_string(size.height) +
           "],\"mirrored\":" + (mirrored_ ? "true" : "false") + ",\"screen\":[" + std::to_string(screen.x) +
           "," + std::to_string(screen.y) + "," + std::to_string(screen.width) + "," +
           std::to_string(screen.height) + "]";
}
