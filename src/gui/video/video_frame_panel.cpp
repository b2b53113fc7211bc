// VideoFramePanel: pictures and still images painted with black bars.
#include "gui/video/video_frame_panel.h"

#include <wx/dcbuffer.h>

#include <cstring>

#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/controls/resources.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/video_events.h"

VideoFramePanel::VideoFramePanel(wxWindow* parent, wxWindowID id, VideoFrameController* controller)
    : Panel(parent, id, "Video", 0), controller(controller)
{
    SetName("Video");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VideoFramePanel::OnPaint, this);
    Bind(wxEVT_SIZE, &VideoFramePanel::OnSize, this);
    display.SetPanelSize(VideoSize{GetClientSize().GetWidth(), GetClientSize().GetHeight()});
    ShowImage(GetResourceBitmap("standby_init"));
}

VideoFramePanel::~VideoFramePanel()
{
    if (controller && registered)
        controller->RemoveView(this);
}

void VideoFramePanel::SetUser(uint32_t id)
{
    userId = id;
    if (!controller)
        return;
    controller->SetView(this, id);
    registered = true;
}

void VideoFramePanel::ShowImage(const wxBitmap& source)
{
    if (source.IsOk())
    {
        const wxImage picture = source.ConvertToImage();
        still =
            std::make_unique<VideoFrame>(picture.GetWidth(), picture.GetHeight(), VideoColorFormat::Rgb24);
        std::memcpy(still->GetBuffer(), picture.GetData(),
                    static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetHeight()) * 3);
    }
    else
    {
        still.reset();
    }
    current.Release();
    RenderCurrent();
    Refresh(false);
    if (controller && registered)
        controller->RemoveView(this);
    registered = false;
}

VideoSize VideoFramePanel::GetOriginalSize() const
{
    const VideoFrame* frame =
        current ? static_cast<const VideoFrameEvent*>(current.Get())->frame.get() : nullptr;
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
    if (VideoDisplay::IsStale(GetTimeMs(), frame.createdMs))
        return;
    current = handle;
    still.reset();
    RenderCurrent();
    Refresh(false);
}

const VideoFrame* VideoFramePanel::CurrentFrame() const
{
    if (current)
        return static_cast<const VideoFrameEvent*>(current.Get())->frame.get();
    return still.get();
}

void VideoFramePanel::RenderCurrent()
{
    bitmapValid = false;
    const VideoFrame* frame = CurrentFrame();
    if (!frame)
        return;
    Config* config = Config::GetInstance();
    const bool mirror = current && userId == 0 && config->GetVideoMirrorPreview();
    if (!display.Render(*frame, mirror, config->GetVideoSmoothingEnabled()))
        return;
    const VideoSize size = display.DisplaySize();
    if (!image.IsOk() || image.GetWidth() != size.width || image.GetHeight() != size.height)
        image.Create(size.width, size.height, false);
    display.CopyTightRows(image.GetData());
    bitmap = wxBitmap(image);
    bitmapValid = bitmap.IsOk();
}

void VideoFramePanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!bitmapValid)
        return;
    const VideoPoint origin = display.PictureOrigin();
    dc.DrawBitmap(bitmap, origin.x, origin.y, false);
}

void VideoFramePanel::OnSize(wxSizeEvent& event)
{
    display.SetPanelSize(VideoSize{GetClientSize().GetWidth(), GetClientSize().GetHeight()});
    RenderCurrent();
    Refresh(false);
    event.Skip();
}
