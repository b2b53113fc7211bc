// VideoDisplay: conversion, mirroring, scaling and row alignment of a picture for the screen.
#include "gui/video/video_display.h"

#include <algorithm>
#include <cstring>

#include "base/debug/debug.h"
#include "mods/video/processor/video_color_format.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/processor/video_picture_transforms.h"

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

    const uint8_t* source = frame.GetBuffer();
    const int32_t format = frame.GetColorFormat();
    if (format < 1 || format > VideoColorFormat::kFormatCount)
    {
        DEBUG_ERROR("video frame of unknown format %d not shown", static_cast<int>(format));
        return false;
    }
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
