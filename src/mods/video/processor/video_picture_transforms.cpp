// Picture transforms on planes and channels of samples, with 16.16 fixed-point positions.
#include "mods/video/processor/video_picture_transforms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug/debug.h"
#include "mods/video/processor/video_color_format.h"

namespace
{

using F = VideoColorFormat;

// One channel of samples of a picture: samples of `unit` bytes, `stride` bytes apart, rows
// `pitch` bytes apart.
struct Channel
{
    size_t offset; // of the first sample from the picture's start
    int32_t width, height;
    int32_t unit, stride, pitch;
};

// The channels of a picture of a format; empty for codes outside 1..18.
std::vector<Channel> ChannelsOf(int32_t w, int32_t h, int32_t f)
{
    const size_t luma = static_cast<size_t>(w) * h;
    switch (f)
    {
    case F::Gray8:
    case F::Color8:
        return {{0, w, h, 1, 1, w}};
    case F::Bgr565:
    case F::Rgb565:
        return {{0, w, h, 2, 2, 2 * w}};
    case F::Bgr24:
    case F::Rgb24:
        return {{0, w, h, 3, 3, 3 * w}};
    case F::Bgrx32:
    case F::Xbgr32:
    case F::Rgbx32:
    case F::Xrgb32:
        return {{0, w, h, 4, 4, 4 * w}};
    case F::Yuv420p:
    case F::Yvu420p:
    {
        const size_t chroma = static_cast<size_t>(w / 2) * (h / 2);
        return {{0, w, h, 1, 1, w},
                {luma, w / 2, h / 2, 1, 1, w / 2},
                {luma + chroma, w / 2, h / 2, 1, 1, w / 2}};
    }
    case F::Yuv422p:
    case F::Yvu422p:
    {
        const size_t chroma = static_cast<size_t>(w / 2) * h;
        return {{0, w, h, 1, 1, w}, {luma, w / 2, h, 1, 1, w / 2}, {luma + chroma, w / 2, h, 1, 1, w / 2}};
    }
    case F::Yuyv:
    case F::Yvyu:
    case F::Uyvy:
    case F::Vyuy:
    {
        // The Y bytes (at 0 and 2 for YUYV/YVYU, 1 and 3 for UYVY/VYUY) as one channel of w
        // samples, each chroma byte as a channel of w/2 samples.
        const size_t y = (f == F::Yuyv || f == F::Yvyu) ? 0 : 1;
        const size_t c = 1 - y;
        const int32_t pitch = (w / 2) * 4;
        return {{y, (w / 2) * 2, h, 1, 2, pitch}, {c, w / 2, h, 1, 4, pitch}, {c + 2, w / 2, h, 1, 4, pitch}};
    }
    default:
        return {};
    }
}

bool Refuse(int32_t format)
{
    DEBUG_ERROR("no transform for colour format %d", static_cast<int>(format));
    Debug::CriticalError();
    return false;
}

uint8_t* Sample(uint8_t* base, const Channel& c, int32_t x, int32_t y)
{
    return base + c.offset + static_cast<size_t>(y) * c.pitch + static_cast<size_t>(x) * c.stride;
}
const uint8_t* Sample(const uint8_t* base, const Channel& c, int32_t x, int32_t y)
{
    return base + c.offset + static_cast<size_t>(y) * c.pitch + static_cast<size_t>(x) * c.stride;
}

void SwapUnits(uint8_t* a, uint8_t* b, int32_t unit)
{
    for (int32_t k = 0; k < unit; ++k)
    {
        std::swap(a[k], b[k]);
    }
}

// Mirror (reverseX), flip (reverseY) or both of one channel, in place when the buffers agree.
void ReverseChannel(uint8_t* dst, const uint8_t* src, const Channel& c, bool reverseX, bool reverseY)
{
    if (dst != src)
    {
        for (int32_t y = 0; y < c.height; ++y)
        {
            const int32_t sy = reverseY ? c.height - 1 - y : y;
            for (int32_t x = 0; x < c.width; ++x)
            {
                const int32_t sx = reverseX ? c.width - 1 - x : x;
                std::memcpy(Sample(dst, c, x, y), Sample(src, c, sx, sy), static_cast<size_t>(c.unit));
            }
        }
        return;
    }
    // In place: swap each sample with its partner once.
    const int64_t total = static_cast<int64_t>(c.width) * c.height;
    for (int64_t i = 0; i < total; ++i)
    {
        const int32_t x = static_cast<int32_t>(i % c.width), y = static_cast<int32_t>(i / c.width);
        const int32_t px = reverseX ? c.width - 1 - x : x, py = reverseY ? c.height - 1 - y : y;
        const int64_t partner = static_cast<int64_t>(py) * c.width + px;
        if (partner > i)
        {
            SwapUnits(Sample(dst, c, x, y), Sample(dst, c, px, py), c.unit);
        }
    }
}

bool ReversePicture(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t f, bool reverseX,
                    bool reverseY)
{
    const std::vector<Channel> channels = ChannelsOf(w, h, f);
    if (channels.empty())
    {
        return Refuse(f);
    }
    for (const Channel& c : channels)
    {
        ReverseChannel(dst, src, c, reverseX, reverseY);
    }
    // A COLOR8 picture's palette travels with it; the transforms do not touch it.
    if (f == F::Color8 && dst != src)
    {
        const size_t pixels = static_cast<size_t>(w) * h;
        std::memcpy(dst + pixels, src + pixels, F::kPaletteBytes);
    }
    return true;
}

// 16.16 positions of the destination samples along one axis.
struct Axis
{
    int64_t start, step;
    int32_t size; // source samples
};

Axis NearestAxis(int32_t sourceSize, int32_t destinationSize)
{
    const int32_t s = std::abs(sourceSize);
    const int64_t step = static_cast<int64_t>(s) * 65536 / destinationSize;
    if (sourceSize < 0)
    {
        return {static_cast<int64_t>(s) * 65536 - 1, -step, s};
    }
    return {0, step, s};
}

int32_t NearestSample(const Axis& a, int32_t i)
{
    const int64_t position = a.start + i * a.step;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(position >> 16, 0), a.size - 1));
}

// Bilinear: the two neighbours and the 16-bit fraction of destination sample i.
struct Tap
{
    int32_t p0, p1;
    uint32_t fraction;
};

Tap BilinearTap(int32_t sourceSize, int32_t destinationSize, int32_t i)
{
    const int32_t s = std::abs(sourceSize);
    int64_t step = static_cast<int64_t>(s) * 65536 / destinationSize;
    int64_t start = 0;
    if (sourceSize < 0)
    {
        step = -step;
        start = static_cast<int64_t>(s - 1) * 65536;
    }
    const int64_t position = start + (2 * static_cast<int64_t>(i) + 1) * step / 2;
    const int64_t last = static_cast<int64_t>(s) * 65536 - 1;
    const int64_t limited = std::min<int64_t>(std::max<int64_t>(position, 0), last);
    const int64_t next = position < -65536 ? 0 : position + 65536;
    return {static_cast<int32_t>(limited >> 16), static_cast<int32_t>(std::min<int64_t>(next, last) >> 16),
            static_cast<uint32_t>(limited & 0xFFFF)};
}

void NearestChannel(uint8_t* dst, const Channel& dc, const uint8_t* src, const Channel& sc, int32_t sw,
                    int32_t sh)
{
    const Axis ax = NearestAxis(sw, dc.width), ay = NearestAxis(sh, dc.height);
    for (int32_t y = 0; y < dc.height; ++y)
    {
        const int32_t sy = NearestSample(ay, y);
        for (int32_t x = 0; x < dc.width; ++x)
        {
            std::memcpy(Sample(dst, dc, x, y), Sample(src, sc, NearestSample(ax, x), sy),
                        static_cast<size_t>(dc.unit));
        }
    }
}

// The vertical pass of a two-pass bilinear scaling to dh rows from sh source rows (negative:
// flipped): horizontal(row, values) fills the rowValues horizontally scaled values of a source
// row; each destination row blends the two source rows around it with 16-bit weights and hands
// each value to write(y, i, value). A source row scaled for the row before is not scaled again.
template <typename Horizontal, typename Write>
void BlendRows(int32_t sh, int32_t dh, size_t rowValues, Horizontal&& horizontal, Write&& write)
{
    std::vector<int32_t> upper(rowValues), lower(rowValues);
    int32_t upperRow = -1, lowerRow = -1;
    for (int32_t y = 0; y < dh; ++y)
    {
        const Tap t = BilinearTap(sh, dh, y);
        if (upperRow != t.p0)
        {
            if (lowerRow == t.p0)
            {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            }
            else
            {
                horizontal(t.p0, upper);
                upperRow = t.p0;
            }
        }
        if (lowerRow != t.p1)
        {
            horizontal(t.p1, lower);
            lowerRow = t.p1;
        }
        const int64_t g = t.fraction;
        for (size_t i = 0; i < rowValues; ++i)
        {
            const int64_t value = ((upper[i] * (65535 - g)) >> 16) + ((lower[i] * g) >> 16);
            write(y, i, static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(value, 0), 255)));
        }
    }
}

// An 8-bit channel, two passes: horizontal with 15-bit weights, then a vertical blend.
void BilinearChannel8(uint8_t* dst, const Channel& dc, const uint8_t* src, const Channel& sc, int32_t sw,
                      int32_t sh)
{
    std::vector<Tap> columns(static_cast<size_t>(dc.width));
    for (int32_t x = 0; x < dc.width; ++x)
    {
        columns[static_cast<size_t>(x)] = BilinearTap(sw, dc.width, x);
    }
    auto horizontal = [&](int32_t row, std::vector<int32_t>& out)
    {
        for (int32_t x = 0; x < dc.width; ++x)
        {
            const Tap& t = columns[static_cast<size_t>(x)];
            const int32_t half = static_cast<int32_t>(t.fraction >> 1);
            const int32_t value =
                (*Sample(src, sc, t.p0, row) * (32767 - half) + *Sample(src, sc, t.p1, row) * half) >> 15;
            out[static_cast<size_t>(x)] = std::min(std::max(value, 0), 255);
        }
    };
    BlendRows(sh, dc.height, static_cast<size_t>(dc.width), horizontal,
              [&](int32_t y, size_t x, uint8_t value)
              { *Sample(dst, dc, static_cast<int32_t>(x), y) = value; });
}

// 32-bit and 565 pictures: four taps with 8-bit weights.
void BilinearWeighted(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                      int32_t f)
{
    const bool is565 = f == F::Bgr565 || f == F::Rgb565;
    const int32_t unit = is565 ? 2 : 4;
    const int32_t first = (f == F::Xbgr32 || f == F::Xrgb32) ? 1 : 0; // the X byte is left alone
    const int32_t swAbs = std::abs(sw);
    for (int32_t y = 0; y < dh; ++y)
    {
        const Tap ty = BilinearTap(sh, dh, y);
        const uint32_t fy = (ty.fraction >> 8) & 0xFF;
        for (int32_t x = 0; x < dw; ++x)
        {
            const Tap tx = BilinearTap(sw, dw, x);
            const uint32_t fx = (tx.fraction >> 8) & 0xFF;
            const uint32_t c = fx * fy >> 8;
            const int32_t w00 = static_cast<int32_t>(256 - fx - fy + c), w01 = static_cast<int32_t>(fx - c),
                          w10 = static_cast<int32_t>(fy - c), w11 = static_cast<int32_t>(c);
            const uint8_t* p00 = src + (static_cast<size_t>(ty.p0) * swAbs + tx.p0) * unit;
            const uint8_t* p01 = src + (static_cast<size_t>(ty.p0) * swAbs + tx.p1) * unit;
            const uint8_t* p10 = src + (static_cast<size_t>(ty.p1) * swAbs + tx.p0) * unit;
            const uint8_t* p11 = src + (static_cast<size_t>(ty.p1) * swAbs + tx.p1) * unit;
            uint8_t* out = dst + (static_cast<size_t>(y) * dw + x) * unit;
            if (!is565)
            {
                for (int32_t k = first; k < first + 3; ++k)
                {
                    const int32_t sum = p00[k] * w00 + p01[k] * w01 + p10[k] * w10 + p11[k] * w11;
                    out[k] = static_cast<uint8_t>(std::min(std::max(sum >> 8, 0), 255));
                }
                continue;
            }
            auto word = [](const uint8_t* p) { return static_cast<int32_t>(p[0] | (p[1] << 8)); };
            const int32_t words[4] = {word(p00), word(p01), word(p10), word(p11)};
            const int32_t weights[4] = {w00, w01, w10, w11};
            int32_t low = 0, mid = 0, high = 0;
            for (int k = 0; k < 4; ++k)
            {
                low += ((words[k] & 0x1F) << 3) * weights[k];
                mid += (((words[k] >> 5) & 0x3F) << 2) * weights[k];
                high += (((words[k] >> 11) & 0x1F) << 3) * weights[k];
            }
            const int32_t result =
                std::min(low >> 11, 31) | (std::min(mid >> 10, 63) << 5) | (std::min(high >> 11, 31) << 11);
            out[0] = static_cast<uint8_t>(result);
            out[1] = static_cast<uint8_t>(result >> 8);
        }
    }
}

// RGB24 rows into a destination with row padding.
void BilinearRgb24(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                   int32_t padding)
{
    const int32_t swAbs = std::abs(sw);
    std::vector<Tap> columns(static_cast<size_t>(dw));
    for (int32_t x = 0; x < dw; ++x)
    {
        columns[static_cast<size_t>(x)] = BilinearTap(sw, dw, x);
    }
    const size_t rowValues = static_cast<size_t>(dw) * 3;
    auto horizontal = [&](int32_t row, std::vector<int32_t>& out)
    {
        const uint8_t* line = src + static_cast<size_t>(row) * swAbs * 3;
        for (int32_t x = 0; x < dw; ++x)
        {
            const Tap& t = columns[static_cast<size_t>(x)];
            const int64_t f = t.fraction;
            for (int k = 0; k < 3; ++k)
            {
                const int64_t left = line[t.p0 * 3 + k], right = line[t.p1 * 3 + k];
                out[static_cast<size_t>(x) * 3 + k] =
                    static_cast<int32_t>(((left * (65535 - f)) >> 16) + ((right * f) >> 16));
            }
        }
    };
    const size_t rowBytes = rowValues + static_cast<size_t>(padding);
    BlendRows(sh, dh, rowValues, horizontal,
              [&](int32_t y, size_t i, uint8_t value)
              { dst[static_cast<size_t>(y) * rowBytes + i] = value; });
}

// The channels of the source and of the destination of a scaling, in matching order.
bool ScaleChannels(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                   int32_t f, bool bilinear)
{
    const std::vector<Channel> d = ChannelsOf(dw, dh, f);
    const std::vector<Channel> s = ChannelsOf(std::abs(sw), std::abs(sh), f);
    if (d.empty())
    {
        return Refuse(f);
    }
    for (size_t i = 0; i < d.size(); ++i)
    {
        // A chroma channel scales with its own (halved) source size, keeping the direction.
        const int32_t cw = sw < 0 ? -s[i].width : s[i].width, ch = sh < 0 ? -s[i].height : s[i].height;
        if (d[i].width <= 0 || d[i].height <= 0 || s[i].width <= 0 || s[i].height <= 0)
        {
            continue;
        }
        if (bilinear && d[i].unit == 1)
        {
            BilinearChannel8(dst, d[i], src, s[i], cw, ch);
        }
        else
        {
            NearestChannel(dst, d[i], src, s[i], cw, ch);
        }
    }
    if (f == F::Color8)
    {
        std::memcpy(dst + static_cast<size_t>(dw) * dh,
                    src + static_cast<size_t>(std::abs(sw)) * std::abs(sh), F::kPaletteBytes);
    }
    return true;
}

} // namespace

bool MirrorFrame(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t f)
{
    return ReversePicture(dst, src, w, h, f, true, false);
}

bool FlipPicture(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t f)
{
    return ReversePicture(dst, src, w, h, f, false, true);
}

bool RotatePicture(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t f)
{
    return ReversePicture(dst, src, w, h, f, true, true);
}

bool ScalePictureNearest(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                         int32_t f)
{
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0)
    {
        return f >= 1 && f <= F::kFormatCount ? true : Refuse(f);
    }
    if (f == F::Rgb24 || f == F::Bgr24)
    {
        ScaleRGB24Nearest(dst, src, dw, dh, sw, sh, 0);
        return true;
    }
    return ScaleChannels(dst, src, dw, dh, sw, sh, f, false);
}

bool ScalePictureBilinear(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                          int32_t f)
{
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0)
    {
        return f >= 1 && f <= F::kFormatCount ? true : Refuse(f);
    }
    switch (f)
    {
    case F::Rgb24:
    case F::Bgr24:
        ScaleRGB24Bilinear(dst, src, dw, dh, sw, sh, 0);
        return true;
    case F::Bgr565:
    case F::Rgb565:
    case F::Bgrx32:
    case F::Xbgr32:
    case F::Rgbx32:
    case F::Xrgb32:
        BilinearWeighted(dst, src, dw, dh, sw, sh, f);
        return true;
    case F::Color8:
        return ScaleChannels(dst, src, dw, dh, sw, sh, f, false);
    default:
        return ScaleChannels(dst, src, dw, dh, sw, sh, f, true);
    }
}

void ScaleRGB24Nearest(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                       int32_t padding)
{
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0)
    {
        return;
    }
    const int32_t swAbs = std::abs(sw);
    const Axis ax = NearestAxis(sw, dw), ay = NearestAxis(sh, dh);
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    for (int32_t x = 0; x < dw; ++x)
    {
        columns[static_cast<size_t>(x)] = NearestSample(ax, x) * 3;
    }
    const size_t rowBytes = static_cast<size_t>(dw) * 3, pitch = rowBytes + static_cast<size_t>(padding);
    int32_t previous = -1;
    for (int32_t y = 0; y < dh; ++y)
    {
        const int32_t sy = NearestSample(ay, y);
        uint8_t* out = dst + static_cast<size_t>(y) * pitch;
        if (sy == previous)
        {
            std::memcpy(out, out - pitch, rowBytes); // the same source row: copy the row made before
            continue;
        }
        const uint8_t* line = src + static_cast<size_t>(sy) * swAbs * 3;
        for (int32_t x = 0; x < dw; ++x)
        {
            std::memcpy(out + static_cast<size_t>(x) * 3, line + columns[static_cast<size_t>(x)], 3);
        }
        previous = sy;
    }
}

void ScaleRGB24Bilinear(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                        int32_t padding)
{
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0)
    {
        return;
    }
    BilinearRgb24(dst, src, dw, dh, sw, sh, padding);
}

bool TransformPicture(uint8_t* dst, const uint8_t* src, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                      int32_t f, int32_t mode)
{
    if (f < 1 || f > F::kFormatCount)
    {
        return Refuse(f);
    }
    if (dw < 0)
    {
        dw = -dw;
        sw = -sw;
    }
    if (dh < 0)
    {
        dh = -dh;
        sh = -sh;
    }
    if (sw == dw && sh == dh)
    {
        if (dst != src)
        {
            std::memcpy(dst, src, F::GetPictureSize(dw, dh, f) + (f == F::Color8 ? F::kPaletteBytes : 0));
        }
        return true;
    }
    if (sw == dw && sh == -dh)
    {
        return FlipPicture(dst, src, dw, dh, f);
    }
    if (sw == -dw && sh == dh)
    {
        return MirrorFrame(dst, src, dw, dh, f);
    }
    if (sw == -dw && sh == -dh)
    {
        return RotatePicture(dst, src, dw, dh, f);
    }
    if (mode == 1)
    {
        return ScalePictureNearest(dst, src, dw, dh, sw, sh, f);
    }
    if (mode == 2)
    {
        return ScalePictureBilinear(dst, src, dw, dh, sw, sh, f);
    }
    DEBUG_ERROR("no scaling mode %d", static_cast<int>(mode));
    Debug::CriticalError();
    return false;
}
