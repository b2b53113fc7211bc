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
    VideoSize GetPanelSize() const { return panelSize; }
    // Makes the frame's picture; false when there is nothing to draw (no room, unknown format).
    bool Render(const VideoFrame& frame, bool mirror, bool smoothing);
    // The picture Render made: RGB24 rows of Stride() bytes, DisplaySize() pixels.
    const uint8_t* Picture() const { return picture; }
    int Stride() const { return stride; }
    VideoSize DisplaySize() const { return displaySize; }
    VideoSize FrameSize() const { return frameSize; }
    // Where the picture stands in the panel (the rest is black bars).
    VideoPoint PictureOrigin() const
    {
        return VideoPoint{(panelSize.width - displaySize.width) / 2,
                          (panelSize.height - displaySize.height) / 2};
    }
    // The picture as tight RGB rows (width x 3 bytes each), as the toolkit's image holds them.
    void CopyTightRows(uint8_t* destination) const;

private:
    // I420 pictures (what the decoder and the capture give) are converted and scaled in one
    // pass by libswscale; the context is kept while the sizes and the smoothing stay.
    bool RenderI420(const VideoFrame& frame, bool mirror, bool smoothing);

    VideoSize frameSize;
    VideoSize panelSize;
    VideoSize displaySize{1, 1};
    std::vector<uint8_t> conversion;
    std::vector<uint8_t> mirrorBuffer;
    std::vector<uint8_t> display;
    const uint8_t* picture = nullptr;
    int stride = 0;
    SwsContext* scaler = nullptr;
    VideoSize scalerIn;
    VideoSize scalerOut;
    bool scalerSmooth = false;
};
