// VideoDisplay: a picture made ready for the screen: converted to RGB24, mirrored when asked,
// scaled into the panel keeping its aspect, rows aligned to 4 bytes; buffers are reused.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/video/video_layout.h"

class VideoFrame;
struct SwsContext;

class VideoDisplay
{
public:
    // Frames older than this are not shown: the display must not lag behind the talk.
    static constexpr uint32_t kMaxFrameAgeMs = 60;

    // The picture's size inside the panel, keeping the frame's aspect (1 x 1 without a frame).
    static VideoSize FitPicture(VideoSize frame, VideoSize panel);
    // Bytes of one display row: 3 bytes a pixel, filled up to a multiple of 4.
    static int AlignedRowBytes(int width) { return (width * 3 + 3) / 4 * 4; }
    // True when the frame made at createdMs (the millisecond clock, wrapping) is too old at nowMs.
    static bool IsStale(uint32_t nowMs, uint32_t createdMs) { return nowMs - createdMs > kMaxFrameAgeMs; }

    // A new panel size: the picture is fitted again at the next render.
    VideoDisplay() = default;
    ~VideoDisplay();
    VideoDisplay(const VideoDisplay&) = delete;
    VideoDisplay& operator=(const VideoDisplay&) = delete;

    void SetPanelSize(VideoSize size);
    VideoSize GetPanelSize() const { return panelSize_; }
    // Makes the frame's picture; false when there is nothing to draw (no room, unknown format).
    bool Render(const VideoFrame& frame, bool mirror, bool smoothing);
    // The picture Render made: RGB24 rows of Stride() bytes, DisplaySize() pixels.
    const uint8_t* Picture() const { return picture_; }
    int Stride() const { return stride_; }
    VideoSize DisplaySize() const { return displaySize_; }
    VideoSize FrameSize() const { return frameSize_; }
    // Where the picture stands in the panel (the rest is black bars).
    VideoPoint PictureOrigin() const
    {
        return VideoPoint{(panelSize_.width - displaySize_.width) / 2,
                          (panelSize_.height - displaySize_.height) / 2};
    }
    // The picture as tight RGB rows (width x 3 bytes each), as the toolkit's image holds them.
    void CopyTightRows(uint8_t* destination) const;

private:
    // I420 pictures (what the decoder and the capture give) are converted and scaled in one
    // pass by libswscale; the context is kept while the sizes and the smoothing stay.
    bool RenderI420(const VideoFrame& frame, bool mirror, bool smoothing);
    // Puts the RGB24 picture source (w x h) into the display size: as it is (mirrored when
    // asked), its rows aligned, or scaled; true.
    bool PlaceRgbPicture(const uint8_t* source, int w, int h, bool mirror, bool smoothing);

    VideoSize frameSize_;
    VideoSize panelSize_;
    VideoSize displaySize_{1, 1};
    std::vector<uint8_t> conversion_;
    std::vector<uint8_t> mirrorBuffer_;
    std::vector<uint8_t> display_;
    const uint8_t* picture_ = nullptr;
    int stride_ = 0;
    SwsContext* scaler_ = nullptr;
    VideoSize scalerIn_;
    VideoSize scalerOut_;
    bool scalerSmooth_ = false;
};
