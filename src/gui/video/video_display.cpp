// VideoDisplay: conversion, mirroring, scaling and row alignment of a picture for the screen.
#include "gui/video/video_display.h"

#include <algorithm>
#include <cstring>

#include "base/debug/debug.h"
#include "mods/video/processor/video_color_format.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/processor/video_picture_transforms.h"

extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{
constexpr size_t kSpare = 64;
}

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
    sws_freeContext(scaler);
}

// Each row of a plane reversed into the destination (byte samples, vectorised by the compiler).
static void MirrorPlane(uint8_t* destination, const uint8_t* source, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = source + static_cast<size_t>(y) * width;
        std::reverse_copy(row, row + width, destination + static_cast<size_t>(y) * width);
    }
}

bool VideoDisplay::RenderI420(const VideoFrame& frame, bool mirror, bool smoothing)
{
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    if (!scaler || !(scalerIn == frameSize) || !(scalerOut == displaySize) || scalerSmooth != smoothing)
    {
        sws_freeContext(scaler);
        scaler =
            sws_getContext(w, h, AV_PIX_FMT_YUV420P, displaySize.width, displaySize.height, AV_PIX_FMT_RGB24,
                           smoothing ? SWS_BILINEAR : SWS_POINT, nullptr, nullptr, nullptr);
        scalerIn = frameSize;
        scalerOut = displaySize;
        scalerSmooth = smoothing;
        if (!scaler)
            return false;
    }
    const uint8_t* in = frame.GetBuffer();
    const size_t lumaBytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (mirror)
    {
        // The small source is mirrored, plane by plane, before it is scaled up.
        MirrorPlane(conversion.data(), in, w, h);
        MirrorPlane(conversion.data() + lumaBytes, in + lumaBytes, w / 2, h / 2);
        MirrorPlane(conversion.data() + lumaBytes + lumaBytes / 4, in + lumaBytes + lumaBytes / 4, w / 2,
                    h / 2);
        in = conversion.data();
    }
    const uint8_t* planes[3] = {in, in + lumaBytes, in + lumaBytes + lumaBytes / 4};
    const int strides[3] = {w, w / 2, w / 2};
    stride = AlignedRowBytes(displaySize.width);
    uint8_t* out[1] = {display.data()};
    const int outStride[1] = {stride};
    sws_scale(scaler, planes, strides, 0, h, out, outStride);
    picture = display.data();
    return true;
}

void VideoDisplay::SetPanelSize(VideoSize size)
{
    panelSize = VideoSize{std::max(size.width, 0), std::max(size.height, 0)};
    mirrorBuffer.assign(
        static_cast<size_t>(panelSize.width) * static_cast<size_t>(panelSize.height) * 3 + kSpare, 0);
    displaySize = FitPicture(frameSize, panelSize);
}

bool VideoDisplay::Render(const VideoFrame& frame, bool mirror, bool smoothing)
{
    picture = nullptr;
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    if (w != frameSize.width || h != frameSize.height)
    {
        conversion.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + kSpare, 0);
        frameSize = VideoSize{w, h};
        displaySize = FitPicture(frameSize, panelSize);
    }
    if (displaySize.width <= 0 || displaySize.height <= 0)
        return false;
    const size_t displayBytes =
        static_cast<size_t>(displaySize.width + 4) * static_cast<size_t>(displaySize.height) * 3 + kSpare;
    if (display.size() != displayBytes)
        display.assign(displayBytes, 0);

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
    if (format != VideoColorFormat::Rgb24)
    {
        if (!ConvertColorFormat(conversion.data(), frame.GetBuffer(), w, h, VideoColorFormat::Rgb24,
                                frame.GetColorFormat()))
        {
            DEBUG_ERROR("video frame of format %d cannot be shown", static_cast<int>(frame.GetColorFormat()));
            return false;
        }
        source = conversion.data();
    }

    const int rowBytes = displaySize.width * 3;
    const int aligned = AlignedRowBytes(displaySize.width);
    if (displaySize == frameSize)
    {
        const uint8_t* unscaled = source;
        if (mirror)
        {
            MirrorFrame(mirrorBuffer.data(), source, w, h, VideoColorFormat::Rgb24);
            unscaled = mirrorBuffer.data();
        }
        if (rowBytes == aligned)
        {
            picture = unscaled;
            stride = rowBytes;
            return true;
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(display.data() + static_cast<size_t>(y) * aligned,
                        unscaled + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
    }
    else
    {
        const int sourceWidth = mirror ? -w : w;
        if (smoothing)
            ScaleRGB24Bilinear(display.data(), source, displaySize.width, displaySize.height, sourceWidth, h,
                               aligned - rowBytes);
        else
            ScaleRGB24Nearest(display.data(), source, displaySize.width, displaySize.height, sourceWidth, h,
                              aligned - rowBytes);
    }
    picture = display.data();
    stride = aligned;
    return true;
}

void VideoDisplay::CopyTightRows(uint8_t* destination) const
{
    if (!picture)
        return;
    const size_t rowBytes = static_cast<size_t>(displaySize.width) * 3;
    for (int y = 0; y < displaySize.height; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * rowBytes,
                    picture + static_cast<size_t>(y) * stride, rowBytes);
}
