// Colour conversion: the direct converters between the eighteen formats and the conversion
// that routes every other pair through RGB24 or a temporary picture.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/debug/debug.h"
#include "mods/video/processor/video_color_format.h"

namespace
{

using F = VideoColorFormat;

// Converts pictures between packed and planar RGB, YUV, gray and palette layouts.
// ConvertColorFormat asks GetConversionKind about the pair: 2 can run within one buffer, 1 needs
// separate buffers and 0 takes the detour through RGB24. The work then goes to ConvertPicture,
// which runs the first matching row of kConverters. The converters keep no state between calls;
// they rely on the caller for buffer sizes and on the kinds for knowing when source and
// destination may be the same.
inline uint8_t Clamp(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

bool IsRgb(int32_t f) // the 24- and 32-bit RGB layouts
{
    // A range test, so the codes of the six layouts have to stay consecutive, with these two at
    // the ends.
    return f >= F::Bgr24 && f <= F::Xrgb32;
}
bool Is565(int32_t f)
{
    return f == F::Bgr565 || f == F::Rgb565;
}
bool IsPacked(int32_t f) // packed 4:2:2
{
    // This too relies on consecutive codes, with the four packed layouts between Yuyv and Vyuy.
    return f >= F::Yuyv && f <= F::Vyuy;
}
bool Is420(int32_t f)
{
    return f == F::Yuv420p || f == F::Yvu420p;
}
bool Is422(int32_t f)
{
    return f == F::Yuv422p || f == F::Yvu422p;
}

// Byte positions of R, G, B and X (-1: none) and the bytes per pixel of the RGB layouts.
struct RgbLayout
{
    int bytes, r, g, b, x;
};
// Any code not listed gets the XRGB32 layout, so callers check with IsRgb first; 565 formats go
// through AccessOf instead.
RgbLayout LayoutOf(int32_t f)
{
    switch (f)
    {
    case F::Bgr24:
        return {3, 2, 1, 0, -1};
    case F::Rgb24:
        return {3, 0, 1, 2, -1};
    case F::Bgrx32:
        return {4, 2, 1, 0, 3};
    case F::Xbgr32:
        return {4, 3, 2, 1, 0};
    case F::Rgbx32:
        return {4, 0, 1, 2, 3};
    default: // XRGB32
        return {4, 1, 2, 3, 0};
    }
}

// Positions of Y0, Cb, Y1, Cr inside a 4-byte group of the packed layouts.
struct PackedLayout
{
    int y0, u, y1, v;
};
// The numbers are positions, not an order of reading: for Yvyu, {0, 3, 2, 1} says that Cb is in
// byte 3 and Cr in byte 1. As in LayoutOf, the default takes whatever is not listed, so only
// packed codes may come here.
PackedLayout PackedOf(int32_t f)
{
    switch (f)
    {
    case F::Yuyv:
        return {0, 1, 2, 3};
    case F::Yvyu:
        return {0, 3, 2, 1};
    case F::Uyvy:
        return {1, 0, 3, 2};
    default: // VYUY
        return {1, 2, 3, 0};
    }
}

// The pixel reader and writer of the RGB-like layouts (24/32-bit and 565), chosen once per
// picture so that the loops carry no per-pixel dispatch.
struct RgbAccess
{
    int bytes;
    RgbLayout layout;
    int32_t format;

    void Read(const uint8_t* p, int32_t& r, int32_t& g, int32_t& b) const
    {
        if (bytes == 2)
        {
            // The word is put together low byte first, whatever the byte order of the machine.
            const uint32_t word = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
            // The missing low bits stay zero instead of being filled, so full 565 white reads as
            // 248, 252, 248.
            const int32_t low = static_cast<int32_t>(word & 0x1F) << 3;
            const int32_t high = static_cast<int32_t>((word >> 11) & 0x1F) << 3;
            g = static_cast<int32_t>((word >> 5) & 0x3F) << 2;
            // Bgr565 keeps red in the top five bits and blue in the lowest five; Rgb565 has them
            // the other way round.
            r = format == F::Bgr565 ? high : low;
            b = format == F::Bgr565 ? low : high;
            return;
        }
        r = p[layout.r];
        g = p[layout.g];
        b = p[layout.b];
    }

    // The components must already be within 0 to 255, as nothing is clamped here. For 565 the low
    // bits are cut off without rounding: 255 becomes 31 in five bits and 63 in six.
    void Write(uint8_t* p, int32_t r, int32_t g, int32_t b) const
    {
        if (bytes == 2)
        {
            const uint32_t red = static_cast<uint32_t>(r) >> 3, green = static_cast<uint32_t>(g) >> 2,
                           blue = static_cast<uint32_t>(b) >> 3;
            const uint32_t word = format == F::Bgr565 ? (blue | (green << 5) | (red << 11))
                                                      : (red | (green << 5) | (blue << 11));
            p[0] = static_cast<uint8_t>(word);
            p[1] = static_cast<uint8_t>(word >> 8);
            return;
        }
        p[layout.r] = static_cast<uint8_t>(r);
        p[layout.g] = static_cast<uint8_t>(g);
        p[layout.b] = static_cast<uint8_t>(b);
        if (layout.x >= 0)
        {
            // The spare byte gets the green value, the same filler ReorderRgb uses when its source
            // has no spare byte.
            p[layout.x] = static_cast<uint8_t>(g);
        }
    }
};

RgbAccess AccessOf(int32_t f)
{
    if (Is565(f))
    {
        // Read and Write branch on two bytes per pixel before they look at the layout, so its
        // positions are only placeholders here.
        return {2, {2, 0, 0, 0, -1}, f};
    }
    const RgbLayout layout = LayoutOf(f);
    return {layout.bytes, layout, f};
}

// RGB to YUV in 16.16 fixed point, in the video range (Y 16..235, chroma 16..240) that the
// receivers' conversion back expects, so that colours arrive as they were sent.
inline uint8_t LumaOf(int32_t r, int32_t g, int32_t b)
{
    // Adding 32768, half of 65536, rounds to nearest. White gives 56284 * 255 + 32768 = 14385188,
    // shifted down to 219, plus 16 = 235; black gives 16.
    return Clamp(((16829 * r + 33039 * g + 6416 * b + 32768) >> 16) + 16);
}
inline uint8_t CbOf(int32_t r, int32_t g, int32_t b)
{
    // The weights add up to -1, so a gray pixel comes out at 128 after rounding. Pure blue gives
    // 112 + 128 = 240, the top of the range.
    return Clamp(((28784 * b - 19071 * g - 9714 * r + 32768) >> 16) + 128);
}
inline uint8_t CrOf(int32_t r, int32_t g, int32_t b)
{
    // The three weights cancel out exactly, so any gray gives 128.
    return Clamp(((28784 * r - 24103 * g - 4681 * b + 32768) >> 16) + 128);
}

// YUV to RGB in 16.16 fixed point, video-range coefficients.
inline void RgbOf(int32_t y, int32_t cb, int32_t cr, int32_t& r, int32_t& g, int32_t& b)
{
    // The constants below fold in the offsets of 16 for luma and 128 for chroma, so the inputs are
    // used as stored. Black at 16, 128, 128 returns to 0, and white at 235, 128, 128 comes to 254,
    // since the shift rounds down. Clamp catches values outside the video range.
    const int32_t luma = 76284 * y;
    r = Clamp((luma + 104595 * cr - 14608761) >> 16);
    g = Clamp((luma - 53281 * cr - 25625 * cb + 8879342) >> 16);
    b = Clamp((luma + 132252 * cb - 18148753) >> 16);
}

// The three planes of a planar picture.
struct Planes
{
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
};
Planes PlanesOf(uint8_t* base, int32_t w, int32_t h, int32_t f)
{
    const size_t luma = static_cast<size_t>(w) * h;
    // A 4x2 picture has 8 luma bytes, then two chroma planes of 2 bytes each for 4:2:0 or 4 bytes
    // each for 4:2:2.
    const size_t chroma = Is420(f) ? static_cast<size_t>(w / 2) * (h / 2) : static_cast<size_t>(w / 2) * h;
    uint8_t* first = base + luma;
    uint8_t* second = first + chroma;
    // The pointers are exchanged here for the formats that store V first, so the converters can
    // write u and v without asking for the order.
    if (f == F::Yuv420p || f == F::Yuv422p)
    {
        return {base, first, second};
    }
    return {base, second, first};
}

// ---- family 1: byte reorder ---------------------------------------------------------------------

void ReorderRgb(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t df, int32_t sf)
{
    const RgbLayout d = LayoutOf(df), s = LayoutOf(sf);
    auto one = [&](size_t i)
    {
        const uint8_t* in = src + i * s.bytes;
        // The pixel is copied before anything is written, because in place the output may cover
        // the input. The fourth byte is read only from 4-byte layouts; with three bytes it would
        // lie beyond the last pixel.
        uint8_t pixel[4] = {in[0], in[1], in[2], s.bytes == 4 ? in[3] : in[2]};
        uint8_t* out = dst + i * d.bytes;
        out[d.r] = pixel[s.r];
        out[d.g] = pixel[s.g];
        out[d.b] = pixel[s.b];
        if (d.x >= 0)
        {
            // A spare byte is carried over if the source has one, otherwise it is filled with
            // green.
            out[d.x] = s.x >= 0 ? pixel[s.x] : pixel[s.g];
        }
    };
    // When pixels grow, an in-place run has to begin at the end. Going from 3 to 4 bytes, pixel 2
    // is written to bytes 8 to 11 while the unread pixels 0 and 1 lie in bytes 0 to 5. Running
    // forward would overwrite them.
    if (d.bytes > s.bytes)
    {
        for (size_t i = pixels; i-- > 0;)
        {
            one(i);
        }
    }
    else
    {
        for (size_t i = 0; i < pixels; ++i)
        {
            one(i);
        }
    }
}

void ReorderPacked(uint8_t* dst, const uint8_t* src, size_t groups, int32_t df, int32_t sf)
{
    const PackedLayout d = PackedOf(df), s = PackedOf(sf);
    for (size_t i = 0; i < groups; ++i)
    {
        const uint8_t* in = src + i * 4;
        // All four bytes are read before the first write, so a group can be rearranged in place.
        const uint8_t y0 = in[s.y0], u = in[s.u], y1 = in[s.y1], v = in[s.v];
        uint8_t* out = dst + i * 4;
        out[d.y0] = y0;
        out[d.u] = u;
        out[d.y1] = y1;
        out[d.v] = v;
    }
}

// ---- families 2 to 6: between the RGB-like layouts, GRAY8 and COLOR8 ----------------------------

// Between two RGB-like layouts (24/32-bit and 565): widening runs from the last pixel.
void RgbToRgb(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t df, int32_t sf)
{
    const RgbAccess d = AccessOf(df), s = AccessOf(sf);
    auto one = [&](size_t i)
    {
        int32_t r, g, b;
        s.Read(src + i * s.bytes, r, g, b);
        d.Write(dst + i * d.bytes, r, g, b);
    };
    // The same rule as in ReorderRgb. From 565 to 32-bit each pixel doubles in size, so a forward
    // run in one buffer would destroy pixels not yet read.
    if (d.bytes > s.bytes)
    {
        for (size_t i = pixels; i-- > 0;)
        {
            one(i);
        }
    }
    else
    {
        for (size_t i = 0; i < pixels; ++i)
        {
            one(i);
        }
    }
}

void Swap565(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint32_t word =
            static_cast<uint32_t>(src[2 * i]) | (static_cast<uint32_t>(src[2 * i + 1]) << 8);
        // Green stays in the middle six bits while the outer fields change places: 0x001F becomes
        // 0xF800. The operation is its own inverse, so one routine serves both directions.
        const uint32_t swapped = ((word & 0x1F) << 11) | (word & 0x07E0) | ((word >> 11) & 0x1F);
        dst[2 * i] = static_cast<uint8_t>(swapped);
        dst[2 * i + 1] = static_cast<uint8_t>(swapped >> 8);
    }
}

void RgbToGray(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t sf)
{
    const RgbAccess s = AccessOf(sf);
    for (size_t i = 0; i < pixels; ++i)
    {
        int32_t r, g, b;
        s.Read(src + i * s.bytes, r, g, b);
        // A plain average without weights, rounded down: pure red 255, 0, 0 gives 85. The output
        // is narrower than the input, so running forward is fine in one buffer.
        dst[i] = static_cast<uint8_t>((r + g + b) / 3);
    }
}

void GrayToRgb(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t df)
{
    const RgbLayout d = LayoutOf(df);
    // Backwards, because each gray byte grows to three or four. The inner loop fills every byte of
    // the pixel, the spare one too.
    for (size_t i = pixels; i-- > 0;)
    {
        const uint8_t gray = src[i];
        uint8_t* out = dst + i * d.bytes;
        for (int k = 0; k < d.bytes; ++k)
        {
            out[k] = gray;
        }
    }
}

void RgbToColor8(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t sf)
{
    const RgbAccess s = AccessOf(sf);
    for (size_t i = 0; i < pixels; ++i)
    {
        int32_t r, g, b;
        s.Read(src + i * s.bytes, r, g, b);
        // Red takes bits 0 to 2, green bits 3 to 5 and blue bits 6 and 7. For 255, 128, 64 that is
        // 7 + 32 + 64 = 103, and palette entry 103 built below holds 224, 128, 64.
        dst[i] = static_cast<uint8_t>((r >> 5) | ((g >> 5) << 3) | (b & 0xC0));
    }
    // The palette follows the indexes directly, so dst needs 768 bytes beyond the pixels. It is
    // written after the loop because in place that area can still hold source pixels.
    uint8_t* palette = dst + pixels;
    for (int i = 0; i < 256; ++i)
    {
        palette[3 * i] = static_cast<uint8_t>((i & 7) << 5);
        palette[3 * i + 1] = static_cast<uint8_t>(((i >> 3) & 7) << 5);
        palette[3 * i + 2] = static_cast<uint8_t>((i >> 6) << 6);
    }
}

void Color8ToRgb(uint8_t* dst, const uint8_t* src, size_t pixels, int32_t df)
{
    // The palette behind the indexes is read first: an in-place conversion overwrites it.
    uint8_t palette[F::kPaletteBytes];
    std::memcpy(palette, src + pixels, sizeof palette);
    const RgbAccess d = AccessOf(df);
    // Each index grows to a whole pixel, so this runs from the end to keep unread indexes intact
    // in one buffer.
    for (size_t i = pixels; i-- > 0;)
    {
        const uint8_t* entry = palette + 3 * src[i];
        d.Write(dst + i * d.bytes, entry[0], entry[1], entry[2]);
    }
}

// ---- family 7: RGB-like to YUV ---------------------------------------------------------------------

void RgbTo420(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    if (h < 2)
    {
        return;
    }
    const RgbAccess s = AccessOf(sf);
    const Planes planes = PlanesOf(dst, w, h, df);
    const size_t row = static_cast<size_t>(w) * s.bytes;
    // Only complete blocks of 2 by 2 are converted. With 5x3 pixels the last column and the last
    // row are left unwritten.
    for (int32_t y = 0; y + 1 < h; y += 2)
    {
        const uint8_t* top = src + static_cast<size_t>(y) * row;
        const uint8_t* bottom = top + row;
        uint8_t* yTop = planes.y + static_cast<size_t>(y) * w;
        uint8_t* yBottom = yTop + w;
        uint8_t* u = planes.u + static_cast<size_t>(y / 2) * (w / 2);
        uint8_t* v = planes.v + static_cast<size_t>(y / 2) * (w / 2);
        for (int32_t x = 0; x + 1 < w; x += 2)
        {
            int32_t r[4], g[4], b[4];
            s.Read(top + x * s.bytes, r[0], g[0], b[0]);
            s.Read(top + (x + 1) * s.bytes, r[1], g[1], b[1]);
            s.Read(bottom + x * s.bytes, r[2], g[2], b[2]);
            s.Read(bottom + (x + 1) * s.bytes, r[3], g[3], b[3]);
            yTop[x] = LumaOf(r[0], g[0], b[0]);
            yTop[x + 1] = LumaOf(r[1], g[1], b[1]);
            yBottom[x] = LumaOf(r[2], g[2], b[2]);
            yBottom[x + 1] = LumaOf(r[3], g[3], b[3]);
            // The colour is averaged over the block before the chroma is computed once. Adding 2
            // rounds to nearest: 10, 10, 11, 11 gives 44 >> 2 = 11.
            const int32_t ar = (r[0] + r[1] + r[2] + r[3] + 2) >> 2,
                          ag = (g[0] + g[1] + g[2] + g[3] + 2) >> 2,
                          ab = (b[0] + b[1] + b[2] + b[3] + 2) >> 2;
            u[x / 2] = CbOf(ar, ag, ab);
            v[x / 2] = CrOf(ar, ag, ab);
        }
    }
}

void RgbTo422(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const RgbAccess s = AccessOf(sf);
    const bool packed = IsPacked(df);
    const PackedLayout p = packed ? PackedOf(df) : PackedLayout{};
    // Only one of the two descriptions is filled in; for a packed target the plane pointers stay
    // null and the branch below never uses them.
    const Planes planes = packed ? Planes{} : PlanesOf(dst, w, h, df);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint8_t* in = src + static_cast<size_t>(y) * w * s.bytes;
        for (int32_t x = 0; x + 1 < w; x += 2)
        {
            int32_t r0, g0, b0, r1, g1, b1;
            s.Read(in + x * s.bytes, r0, g0, b0);
            s.Read(in + (x + 1) * s.bytes, r1, g1, b1);
            // 4:2:2 shares chroma between two neighbours in a row, so every row has its own
            // samples and an odd height needs no special case.
            const int32_t ar = (r0 + r1 + 1) >> 1, ag = (g0 + g1 + 1) >> 1, ab = (b0 + b1 + 1) >> 1;
            const uint8_t y0 = LumaOf(r0, g0, b0), y1 = LumaOf(r1, g1, b1), cb = CbOf(ar, ag, ab),
                          cr = CrOf(ar, ag, ab);
            if (packed)
            {
                // Each pair takes 4 bytes. At width 8, the pair starting at x = 6 in row 1 is
                // number 4 + 3 = 7 and begins at byte 28.
                uint8_t* out = dst + (static_cast<size_t>(y) * (w / 2) + x / 2) * 4;
                out[p.y0] = y0;
                out[p.u] = cb;
                out[p.y1] = y1;
                out[p.v] = cr;
            }
            else
            {
                const size_t at = static_cast<size_t>(y) * w + x;
                planes.y[at] = y0;
                planes.y[at + 1] = y1;
                planes.u[static_cast<size_t>(y) * (w / 2) + x / 2] = cb;
                planes.v[static_cast<size_t>(y) * (w / 2) + x / 2] = cr;
            }
        }
    }
}

// ---- family 8: YUV to RGB-like ---------------------------------------------------------------------

void PlanarToRgb(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const bool is420 = Is420(sf);
    if (is420 && h < 2)
    {
        return;
    }
    const RgbAccess d = AccessOf(df);
    // The cast only serves the signature of PlanesOf; the planes are read and not written here.
    const Planes planes = PlanesOf(const_cast<uint8_t*>(src), w, h, sf);
    // In 4:2:0 an odd last row has no chroma row of its own and is skipped: height 5 converts 4
    // rows. 4:2:2 converts all of them.
    const int32_t rows = is420 ? h / 2 * 2 : h;
    for (int32_t y = 0; y < rows; ++y)
    {
        const size_t chromaRow = static_cast<size_t>(is420 ? y / 2 : y) * (w / 2);
        const uint8_t* luma = planes.y + static_cast<size_t>(y) * w;
        uint8_t* out = dst + static_cast<size_t>(y) * w * d.bytes;
        for (int32_t x = 0; x + 1 < w; x += 2)
        {
            // Both pixels of a pair use the same chroma sample, without blending in the
            // neighbours.
            const int32_t cb = planes.u[chromaRow + x / 2], cr = planes.v[chromaRow + x / 2];
            int32_t r, g, b;
            RgbOf(luma[x], cb, cr, r, g, b);
            d.Write(out + x * d.bytes, r, g, b);
            RgbOf(luma[x + 1], cb, cr, r, g, b);
            d.Write(out + (x + 1) * d.bytes, r, g, b);
        }
    }
}

void PackedToRgb(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const RgbAccess d = AccessOf(df);
    const PackedLayout p = PackedOf(sf);
    const size_t groups = static_cast<size_t>(w / 2) * h;
    // From the last pair to the first: the destination is at least as wide.
    for (size_t i = groups; i-- > 0;)
    {
        const uint8_t* in = src + i * 4;
        const int32_t y0 = in[p.y0], cb = in[p.u], y1 = in[p.y1], cr = in[p.v];
        // Row and pair are worked out from the index because a destination row is w pixels long
        // even if w is odd. At width 8, group 6 is row 1, pair 2, so it starts at pixel 12. For
        // width 1 there are no groups, so the division by zero is never reached.
        const size_t row = i / (w / 2), pair = i % (w / 2);
        uint8_t* out = dst + (row * w + pair * 2) * d.bytes;
        int32_t r, g, b;
        RgbOf(y1, cb, cr, r, g, b);
        d.Write(out + d.bytes, r, g, b);
        RgbOf(y0, cb, cr, r, g, b);
        d.Write(out, r, g, b);
    }
}

// ---- family 9: the chroma planes exchanged -----------------------------------------------------------

void SwapChroma(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t f)
{
    const size_t luma = static_cast<size_t>(w) * h;
    const size_t chroma = Is420(f) ? static_cast<size_t>(w / 2) * (h / 2) : static_cast<size_t>(w / 2) * h;
    if (dst == src)
    {
        // In one buffer the planes have to be exchanged element by element, since copying one over
        // the other would lose it.
        std::swap_ranges(dst + luma, dst + luma + chroma, dst + luma + chroma);
        return;
    }
    std::memcpy(dst, src, luma);
    std::memcpy(dst + luma, src + luma + chroma, chroma);
    std::memcpy(dst + luma + chroma, src + luma, chroma);
}

bool InRange(int32_t f)
{
    return f >= 1 && f <= F::kFormatCount;
}

} // namespace

int32_t VideoColorFormat::GetBitsPerPixel(int32_t code)
{
    // COLOR8 counts its index bytes only, and StoredPictureSize adds the palette. An unknown code
    // gives 0, which makes GetPictureSize return 0 as well.
    switch (code)
    {
    case Gray8:
    case Color8:
        return 8;
    case Bgr565:
    case Rgb565:
    case Yuyv:
    case Yvyu:
    case Uyvy:
    case Vyuy:
    case Yuv422p:
    case Yvu422p:
        return 16;
    case Bgr24:
    case Rgb24:
        return 24;
    case Bgrx32:
    case Xbgr32:
    case Rgbx32:
    case Xrgb32:
        return 32;
    case Yuv420p:
    case Yvu420p:
        return 12;
    default:
        return 0;
    }
}

size_t VideoColorFormat::GetPictureSize(int32_t width, int32_t height, int32_t code)
{
    if (width <= 0 || height <= 0)
    {
        return 0;
    }
    // Multiplying before dividing keeps the 12-bit formats exact: 6x2 pixels give 144 bits, or 18
    // bytes, which is 12 luma and 3 for each chroma plane.
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(GetBitsPerPixel(code)) / 8;
}

const char* GetColorFormatName(int32_t code)
{
    // Indexed by the format code, so the order has to match the codes, with entry 0 for the
    // undefined format.
    static const char* const kNames[] = {"UNDEFINED", "GRAY8",   "COLOR8",  "BGR565", "RGB565",
                                         "BGR24",     "RGB24",   "BGRX32",  "XBGR32", "RGBX32",
                                         "XRGB32",    "YUV420P", "YVU420P", "YUYV",   "YVYU",
                                         "UYVY",      "VYUY",    "YUV422P", "YVU422P"};
    if (code < 0 || code > F::kFormatCount)
    {
        return "UNKNOWN";
    }
    return kNames[code];
}

namespace
{

// A planar source's kind: in place to the same sampling, through a copy to RGB, else via RGB24.
int PlanarSourceKind(bool sameSampling, int32_t d)
{
    // Equal formats were sorted out before, so the same sampling here means that only the chroma
    // planes change places.
    if (sameSampling)
    {
        return 2;
    }
    return (Is565(d) || IsRgb(d)) ? 1 : 0;
}

} // namespace

int GetConversionKind(int32_t d, int32_t s)
{
    if (!InRange(d) || !InRange(s) || d == s)
    {
        return 0;
    }
    const bool planarTarget = Is420(d) || Is422(d);
    switch (s)
    {
    case F::Gray8:
        // GRAY8 does have direct converters to the RGB layouts, yet it is reported as 0;
        // ConvertThroughRgb24 names it separately to use them in place.
        return 0;
    case F::Color8:
        return IsRgb(d) ? 2 : 0;
    case F::Bgr565:
    case F::Rgb565:
        if (d == F::Gray8 || Is565(d) || IsRgb(d) || IsPacked(d))
        {
            return 2;
        }
        // Planar output spreads over three areas of the buffer and would overwrite source pixels
        // still to be read, hence 1 and not 2. COLOR8 has no direct row for a 565 source and gets
        // 0.
        return planarTarget ? 1 : 0;
    case F::Yuv420p:
    case F::Yvu420p:
        return PlanarSourceKind(Is420(d), d);
    case F::Yuv422p:
    case F::Yvu422p:
        return PlanarSourceKind(Is422(d), d);
    case F::Yuyv:
    case F::Yvyu:
    case F::Uyvy:
    case F::Vyuy:
        return (Is565(d) || IsRgb(d) || IsPacked(d)) ? 2 : 0;
    default: // the 24- and 32-bit RGB layouts
        return planarTarget ? 1 : 2;
    }
}

namespace
{

bool IsRgbLike(int32_t f)
{
    return IsRgb(f) || Is565(f);
}

// One picture to convert: the buffers, the size and the (destination, source) formats.
struct Conversion
{
    uint8_t* dst;
    const uint8_t* src;
    int32_t w;
    int32_t h;
    int32_t df;
    int32_t sf;
    size_t pixels;
};

// The direct converters by (from, to): the first row whose formats match converts.
struct ConverterRow
{
    bool (*matches)(int32_t df, int32_t sf);
    void (*convert)(const Conversion& c);
};

// The order matters: the row for any two RGB-like layouts also matches pairs of 565 formats and
// pairs of 24/32-bit formats, so the rows for Swap565 and ReorderRgb have to stand before it.
const ConverterRow kConverters[] = {
    {[](int32_t df, int32_t sf) { return sf == F::Gray8 && IsRgb(df); },
     [](const Conversion& c) { GrayToRgb(c.dst, c.src, c.pixels, c.df); }},
    {[](int32_t df, int32_t sf) { return sf == F::Color8 && IsRgb(df); },
     [](const Conversion& c) { Color8ToRgb(c.dst, c.src, c.pixels, c.df); }},
    {[](int32_t df, int32_t sf) { return IsRgbLike(sf) && df == F::Gray8; },
     [](const Conversion& c) { RgbToGray(c.dst, c.src, c.pixels, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsRgb(sf) && df == F::Color8; },
     [](const Conversion& c) { RgbToColor8(c.dst, c.src, c.pixels, c.sf); }},
    {[](int32_t df, int32_t sf) { return Is565(sf) && Is565(df) && sf != df; },
     [](const Conversion& c) { Swap565(c.dst, c.src, c.pixels); }},
    {[](int32_t df, int32_t sf) { return IsRgb(sf) && IsRgb(df) && sf != df; },
     [](const Conversion& c) { ReorderRgb(c.dst, c.src, c.pixels, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsRgbLike(sf) && IsRgbLike(df) && sf != df; },
     [](const Conversion& c) { RgbToRgb(c.dst, c.src, c.pixels, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsRgbLike(sf) && Is420(df); },
     [](const Conversion& c) { RgbTo420(c.dst, c.src, c.w, c.h, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsRgbLike(sf) && (Is422(df) || IsPacked(df)); },
     [](const Conversion& c) { RgbTo422(c.dst, c.src, c.w, c.h, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return (Is420(sf) || Is422(sf)) && IsRgbLike(df); },
     [](const Conversion& c) { PlanarToRgb(c.dst, c.src, c.w, c.h, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsPacked(sf) && IsRgbLike(df); },
     [](const Conversion& c) { PackedToRgb(c.dst, c.src, c.w, c.h, c.df, c.sf); }},
    {[](int32_t df, int32_t sf) { return IsPacked(sf) && IsPacked(df) && sf != df; }, [](const Conversion& c)
     { ReorderPacked(c.dst, c.src, static_cast<size_t>(c.w / 2) * c.h, c.df, c.sf); }},
    {[](int32_t df, int32_t sf)
     { return (Is420(sf) && Is420(df) && sf != df) || (Is422(sf) && Is422(df) && sf != df); },
     [](const Conversion& c) { SwapChroma(c.dst, c.src, c.w, c.h, c.sf); }},
};

} // namespace

bool ConvertPicture(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const size_t pixels = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    // An empty picture between known formats succeeds without touching the buffers, even for a
    // pair that has no converter.
    if (pixels == 0 && InRange(df) && InRange(sf))
    {
        return true;
    }
    // No row accepts equal formats, so a caller has to deal with these first, as
    // ConvertColorFormat does. This function does not check whether the two buffers overlap
    // either.
    for (const ConverterRow& row : kConverters)
    {
        if (row.matches(df, sf))
        {
            row.convert(Conversion{dst, src, w, h, df, sf, pixels});
            return true;
        }
    }
    DEBUG_ERROR("no converter from %s to %s", GetColorFormatName(sf), GetColorFormatName(df));
    Debug::CriticalError();
    return false;
}

namespace
{

// The bytes a picture of format f takes, a COLOR8 picture's palette included.
size_t StoredPictureSize(int32_t w, int32_t h, int32_t f)
{
    return F::GetPictureSize(w, h, f) + (f == F::Color8 ? F::kPaletteBytes : 0);
}

// A conversion without a direct converter (kind 0): through an RGB24 picture, in dst itself
// when that is safe and large enough, else in a buffer of its own.
bool ConvertThroughRgb24(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const bool same = dst == src;
    const size_t rgbSize = F::GetPictureSize(w, h, F::Rgb24);
    if (df == F::Rgb24)
    {
        // Writing RGB24 over its own source works only for kind 2. For the rest the source is
        // copied first, with the palette if it has one.
        if (same && GetConversionKind(F::Rgb24, sf) != 2)
        {
            std::vector<uint8_t> copy(src, src + StoredPictureSize(w, h, sf));
            return ConvertPicture(dst, copy.data(), w, h, df, sf);
        }
        return ConvertPicture(dst, src, w, h, df, sf);
    }
    // Both steps must work in place, and the final picture must be at least as large as the RGB24
    // one, since dst holds that in between. COLOR8 at 16x16 takes 1024 bytes against 768 and
    // qualifies; at 64x64 it takes 4864 against 12288 and needs the separate buffer.
    if (same && (sf == F::Gray8 || GetConversionKind(F::Rgb24, sf) == 2) &&
        GetConversionKind(df, F::Rgb24) == 2 && StoredPictureSize(w, h, df) >= rgbSize)
    {
        return ConvertPicture(dst, src, w, h, F::Rgb24, sf) && ConvertPicture(dst, dst, w, h, df, F::Rgb24);
    }
    std::vector<uint8_t> rgb(rgbSize + 64);
    // This call goes no deeper: RGB24 has a direct converter to every other format, so the kind is
    // 1 or 2, and the buffers differ.
    return ConvertPicture(rgb.data(), src, w, h, F::Rgb24, sf) &&
           ConvertColorFormat(dst, rgb.data(), w, h, df, F::Rgb24);
}

// Kind 1 in one buffer: through a temporary picture.
bool ConvertInOneBuffer(uint8_t* picture, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    const size_t targetSize = StoredPictureSize(w, h, df);
    const size_t sourceSize = StoredPictureSize(w, h, sf);
    // The smaller of the two pictures goes into the temporary memory. For 1280x720 from RGB24 to
    // 4:2:0 that is the result with 1382400 bytes, not the source with 2764800.
    if (targetSize < sourceSize)
    {
        std::vector<uint8_t> temporary(targetSize);
        if (!ConvertPicture(temporary.data(), picture, w, h, df, sf))
        {
            return false;
        }
        std::memcpy(picture, temporary.data(), temporary.size());
        return true;
    }
    // The result is the larger picture or the same size, so the source is set aside and the buffer
    // itself receives the output. It has to be large enough for the target format.
    std::vector<uint8_t> copy(picture, picture + sourceSize);
    return ConvertPicture(picture, copy.data(), w, h, df, sf);
}

} // namespace

bool ConvertColorFormat(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t df, int32_t sf)
{
    if (!InRange(df) || !InRange(sf))
    {
        // ConvertPicture finds no row for an unknown format and reports the error, so it is
        // handled in one place.
        return ConvertPicture(dst, src, w, h, df, sf);
    }
    if (w <= 0 || h <= 0)
    {
        return true;
    }
    // Only the start addresses are compared. The buffers have to be either identical or fully
    // apart, as a partial overlap is not noticed.
    const bool same = dst == src;
    if (df == sf)
    {
        if (!same)
        {
            std::memcpy(dst, src, StoredPictureSize(w, h, sf)); // a COLOR8 picture keeps its palette
        }
        return true;
    }
    const int kind = GetConversionKind(df, sf);
    if (kind == 0)
    {
        return ConvertThroughRgb24(dst, src, w, h, df, sf);
    }
    // Kind 1 is a problem only within one buffer, so with two buffers it converts directly, just
    // like kind 2.
    if (kind == 2 || !same)
    {
        return ConvertPicture(dst, src, w, h, df, sf);
    }
    return ConvertInOneBuffer(dst, w, h, df, sf);
}
