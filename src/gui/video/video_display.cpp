// VideoDisplay: conversion, mirroring, scaling and row alignment of a picture for the screen.
#include "gui/video/video_display.h"

#include <algorithm>
#include <cstring>

#include "base/debug/debug.h"
#include "mods/video/processor/video_color_format.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/processor/video_picture_transforms.h"

// Turns a video frame into RGB24 rows that fit the panel. Render checks the frame, sizes the
// buffers and picks a path: even-sized I420 is converted and scaled in one pass by libswscale,
// while other formats become RGB24 first and are then placed or scaled. Both paths leave their
// result in picture_ and stride_, which CopyTightRows reads. picture_ only borrows memory, in one
// case the frame's own buffer, so it must be used while that frame lives and before the next
// Render or SetPanelSize.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{
constexpr size_t kSpare = 64;
}

// Compares the two aspects by cross-multiplying, in 64 bits so that large sizes cannot overflow. A
// 640 x 480 frame in a 400 x 200 panel gives 128000 < 192000, so the height fills the panel and
// the width becomes 128000 / 480 = 266. In a 320 x 300 panel the width fills it and the height
// becomes 240.
VideoSize VideoDisplay::FitPicture(VideoSize frame, VideoSize panel)
{
    if (frame.width <= 0 || frame.height <= 0)
        return VideoSize{1, 1};
    const int64_t w = frame.width;
    const int64_t h = frame.height;
    const int64_t pw = panel.width;
    const int64_t ph = panel.height;
    VideoSize fit;
    if (w * ph < h * pw)
    {
        fit.height = panel.height;
        int64_t width = std::min(w * ph / h, pw);
        // A gap of one pixel is closed rather than left as a thin bar: a 639 x 480 frame in a 640
        // x 480 panel is shown 640 wide.
        if (width == pw - 1)
            width = pw;
        fit.width = static_cast<int>(width);
    }
    else
    {
        fit.width = panel.width;
        int64_t height = std::min(h * pw / w, ph);
        if (height == ph - 1)
            height = ph;
        fit.height = static_cast<int>(height);
    }
    return fit;
}

VideoDisplay::~VideoDisplay()
{
    // libswscale accepts null here, as when no I420 frame was ever drawn.
    sws_freeContext(scaler_);
}

// Each row of a plane reversed into the destination (byte samples, vectorised by the compiler).
static void MirrorPlane(uint8_t* destination, const uint8_t* source, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = source + static_cast<size_t>(y) * width;
        // The two planes must not overlap; reverse_copy cannot work in place.
        std::reverse_copy(row, row + width, destination + static_cast<size_t>(y) * width);
    }
}

// Relies on Render having checked that both sizes are even, set frameSize_ to the frame's size and
// made display_ large enough.
bool VideoDisplay::RenderI420(const VideoFrame& frame, bool mirror, bool smoothing)
{
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    // A scaler context is bound to its sizes and filter, so a change in one of them needs a new
    // context. After a failed creation scaler_ is null and the next frame tries again.
    if (!scaler_ || !(scalerIn_ == frameSize_) || !(scalerOut_ == displaySize_) || scalerSmooth_ != smoothing)
    {
        sws_freeContext(scaler_);
        scaler_ =
            sws_getContext(w, h, AV_PIX_FMT_YUV420P, displaySize_.width, displaySize_.height,
                           AV_PIX_FMT_RGB24, smoothing ? SWS_BILINEAR : SWS_POINT, nullptr, nullptr, nullptr);
        scalerIn_ = frameSize_;
        scalerOut_ = displaySize_;
        scalerSmooth_ = smoothing;
        if (!scaler_)
            return false;
    }
    const uint8_t* in = frame.GetBuffer();
    // The planes lie one after the other: w * h bytes of luma, then two chroma planes of a quarter
    // of that each. At 320 x 240 they start at 0, 76800 and 96000.
    const size_t lumaBytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (mirror)
    {
        // The small source is mirrored, plane by plane, before it is scaled up.
        MirrorPlane(conversion_.data(), in, w, h);
        MirrorPlane(conversion_.data() + lumaBytes, in + lumaBytes, w / 2, h / 2);
        MirrorPlane(conversion_.data() + lumaBytes + lumaBytes / 4, in + lumaBytes + lumaBytes / 4, w / 2,
                    h / 2);
        in = conversion_.data();
    }
    const uint8_t* planes[3] = {in, in + lumaBytes, in + lumaBytes + lumaBytes / 4};
    const int strides[3] = {w, w / 2, w / 2};
    stride_ = AlignedRowBytes(displaySize_.width);
    uint8_t* out[1] = {display_.data()};
    const int outStride[1] = {stride_};
    sws_scale(scaler_, planes, strides, 0, h, out, outStride);
    picture_ = display_.data();
    return true;
}

// Negative sizes count as 0. A Render must follow before CopyTightRows is used again, because
// picture_ and stride_ still describe the former size.
void VideoDisplay::SetPanelSize(VideoSize size)
{
    panelSize_ = VideoSize{std::max(size.width, 0), std::max(size.height, 0)};
    // Panel size is enough: this buffer is used only when the picture is shown unscaled, and then
    // the frame fits inside the panel.
    mirrorBuffer_.assign(
        static_cast<size_t>(panelSize_.width) * static_cast<size_t>(panelSize_.height) * 3 + kSpare, 0);
    displaySize_ = FitPicture(frameSize_, panelSize_);
}

bool VideoDisplay::PlaceRgbPicture(const uint8_t* source, int w, int h, bool mirror, bool smoothing)
{
    const int rowBytes = displaySize_.width * 3;
    const int aligned = AlignedRowBytes(displaySize_.width);
    if (displaySize_ == frameSize_)
    {
        const uint8_t* unscaled = source;
        if (mirror)
        {
            MirrorFrame(mirrorBuffer_.data(), source, w, h, VideoColorFormat::Rgb24);
            unscaled = mirrorBuffer_.data();
        }
        // With a width divisible by 4 the tight rows are already aligned (320 pixels: 960 bytes),
        // so the source is shown without a copy. At 322 pixels, 966 bytes must grow to 968, and
        // each row is copied to its aligned place.
        if (rowBytes == aligned)
        {
            picture_ = unscaled;
            stride_ = rowBytes;
            return true;
        }
        for (int y = 0; y < h; ++y)
        {
            std::memcpy(display_.data() + static_cast<size_t>(y) * aligned,
                        unscaled + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
        }
    }
    else
    {
        // The scalers take a negative source width as the request to mirror, which saves a
        // separate pass. Their last argument is the padding after each row, 2 bytes at 322 pixels.
        const int sourceWidth = mirror ? -w : w;
        if (smoothing)
        {
            ScaleRGB24Bilinear(display_.data(), source, displaySize_.width, displaySize_.height, sourceWidth,
                               h, aligned - rowBytes);
        }
        else
        {
            ScaleRGB24Nearest(display_.data(), source, displaySize_.width, displaySize_.height, sourceWidth,
                              h, aligned - rowBytes);
        }
    }
    picture_ = display_.data();
    stride_ = aligned;
    return true;
}

bool VideoDisplay::Render(const VideoFrame& frame, bool mirror, bool smoothing)
{
    // Cleared first, so that after a failed render CopyTightRows copies nothing instead of reading
    // an old or resized buffer.
    picture_ = nullptr;
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    if (w != frameSize_.width || h != frameSize_.height)
    {
        // Three bytes a pixel hold the RGB24 conversion and also the mirrored I420 planes, which
        // need only one and a half.
        conversion_.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + kSpare, 0);
        frameSize_ = VideoSize{w, h};
        displaySize_ = FitPicture(frameSize_, panelSize_);
    }
    // A panel without width or height leads here; there is no room to draw.
    if (displaySize_.width <= 0 || displaySize_.height <= 0)
        return false;
    // The 4 extra pixels a row cover the alignment: at 322 pixels a row takes 968 bytes and 978
    // are reserved.
    const size_t displayBytes =
        static_cast<size_t>(displaySize_.width + 4) * static_cast<size_t>(displaySize_.height) * 3 + kSpare;
    if (display_.size() != displayBytes)
        display_.assign(displayBytes, 0);

    const int32_t format = frame.GetColorFormat();
    if (format < 1 || format > VideoColorFormat::kFormatCount)
    {
        DEBUG_ERROR("video frame of unknown format %d not shown", static_cast<int>(format));
        return false;
    }
    // Even sizes only: libswscale's chroma planes of an odd size are rounded up.
    if (format == VideoColorFormat::Yuv420p && w % 2 == 0 && h % 2 == 0)
        return RenderI420(frame, mirror, smoothing);
    const uint8_t* source = frame.GetBuffer();
    // I420 frames with an odd side also come this way.
    if (format != VideoColorFormat::Rgb24)
    {
        if (!ConvertColorFormat(conversion_.data(), frame.GetBuffer(), w, h, VideoColorFormat::Rgb24,
                                frame.GetColorFormat()))
        {
            DEBUG_ERROR("video frame of format %d cannot be shown", static_cast<int>(frame.GetColorFormat()));
            return false;
        }
        source = conversion_.data();
    }

    return PlaceRgbPicture(source, w, h, mirror, smoothing);
}

// The destination must hold width * 3 * height bytes of the display size. The padding at the end
// of each source row is dropped.
void VideoDisplay::CopyTightRows(uint8_t* destination) const
{
    if (!picture_)
        return;
    const size_t rowBytes = static_cast<size_t>(displaySize_.width) * 3;
    for (int y = 0; y < displaySize_.height; ++y)
    {
        std::memcpy(destination + static_cast<size_t>(y) * rowBytes,
                    picture_ + static_cast<size_t>(y) * stride_, rowBytes);
    }
}
