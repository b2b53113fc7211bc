// VideoColorFormat: the eighteen pixel layouts of the video engine and their conversion.
#pragma once

#include <cstddef>
#include <cstdint>

// A picture is a tightly packed buffer of width x height pixels in one of these layouts (rows
// top to bottom, no padding):
//   code name      bpp  layout
//   1    GRAY8     8    one luminance byte per pixel
//   2    COLOR8    8    one 3-3-2 palette index per pixel, then a 768-byte palette (R, G, B)
//   3    BGR565    16   little-endian word: bits 0-4 blue, 5-10 green, 11-15 red
//   4    RGB565    16   bits 0-4 red, 5-10 green, 11-15 blue
//   5    BGR24     24   B, G, R            6  RGB24   24  R, G, B
//   7    BGRX32    32   B, G, R, X         8  XBGR32  32  X, B, G, R
//   9    RGBX32    32   R, G, B, X         10 XRGB32  32  X, R, G, B
//   11   YUV420P   12   Y plane, Cb plane, Cr plane, chroma (w/2) x (h/2)
//   12   YVU420P   12   Y, Cr, Cb
//   13   YUYV      16   per pixel pair Y0, Cb, Y1, Cr    14 YVYU  Y0, Cr, Y1, Cb
//   15   UYVY      16   Cb, Y0, Cr, Y1                   16 VYUY  Cr, Y0, Cb, Y1
//   17   YUV422P   16   Y plane, Cb plane, Cr plane, chroma (w/2) x h
//   18   YVU422P   16   Y, Cr, Cb
// X bytes carry no meaning; converters fill them with a copy of a colour byte.
class VideoColorFormat
{
public:
    enum Code : int32_t
    {
        Undefined = 0,
        Gray8 = 1,
        Color8 = 2,
        Bgr565 = 3,
        Rgb565 = 4,
        Bgr24 = 5,
        Rgb24 = 6,
        Bgrx32 = 7,
        Xbgr32 = 8,
        Rgbx32 = 9,
        Xrgb32 = 10,
        Yuv420p = 11,
        Yvu420p = 12,
        Yuyv = 13,
        Yvyu = 14,
        Uyvy = 15,
        Vyuy = 16,
        Yuv422p = 17,
        Yvu422p = 18
    };
    static constexpr int32_t kFormatCount = 18;
    static constexpr size_t kPaletteBytes = 768;

    VideoColorFormat() = default;
    VideoColorFormat(int32_t code) : code_(code) {} // NOLINT: a format is its code
    virtual ~VideoColorFormat() = default;

    int32_t GetCode() const { return code_; }
    operator int32_t() const { return code_; } // NOLINT

    static int32_t GetBitsPerPixel(int32_t code);
    // width x height x bits per pixel / 8 (the COLOR8 palette not included).
    static size_t GetPictureSize(int32_t width, int32_t height, int32_t code);

private:
    int32_t code_ = Undefined;
};

// The name of a format code ("YUV420P"), "UNKNOWN" outside 1..18 (0 is "UNDEFINED").
const char* GetColorFormatName(int32_t code);

// Whether a direct converter exists from source to destination: 0 none (through RGB24), 1
// direct, 2 direct and correct in place.
int GetConversionKind(int32_t destination, int32_t source);

// The direct converter of a pair; any other pair converts nothing and raises the critical-error
// notice. Returns whether it converted.
bool ConvertPicture(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                    int32_t destinationFormat, int32_t sourceFormat);

// Any conversion between codes 1..18, directly, through RGB24 or through a temporary picture;
// destination and source may be the same buffer (which must then hold the larger picture).
bool ConvertColorFormat(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                        int32_t destinationFormat, int32_t sourceFormat);
