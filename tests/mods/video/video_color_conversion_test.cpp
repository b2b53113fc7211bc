// Colour conversion: the pixel values the fixed-point rules give, every pair of the eighteen
// formats converted inside exactly sized pictures (no spare bytes, under AddressSanitizer),
// in place as well as between buffers, and RGB colours that survive the trip through YUV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mods/video/processor/video_color_format.h"

namespace
{

using F = VideoColorFormat;

// Bytes a buffer needs for one picture. GetPictureSize leaves out the palette, which follows the
// pixels in Color8: a 1x1 picture takes 1 + kPaletteBytes.
size_t FullSize(int32_t w, int32_t h, int32_t f)
{
    return F::GetPictureSize(w, h, f) + (f == F::Color8 ? F::kPaletteBytes : 0);
}

// One 2x2 RGB24 picture of one colour, converted to YUV420P: (Y, Cb, Cr).
std::vector<int> YuvOf(uint8_t r, uint8_t g, uint8_t b)
{
    // Four equal pixels, so the one chroma pair they share is exact however the converter samples
    // or averages it.
    std::vector<uint8_t> rgb = {r, g, b, r, g, b, r, g, b, r, g, b};
    std::vector<uint8_t> yuv(6);
    // Arguments run destination first: target buffer, source buffer, width, height, target format,
    // source format. The six bytes written are four Y, then Cb at 4 and Cr at 5.
    EXPECT_TRUE(ConvertColorFormat(yuv.data(), rgb.data(), 2, 2, F::Yuv420p, F::Rgb24));
    return {yuv[0], yuv[4], yuv[5]};
}

// The way back from YuvOf: four equal Y bytes share one Cb and one Cr, and the first of the four
// pixels is returned.
std::vector<int> RgbOf(uint8_t y, uint8_t cb, uint8_t cr)
{
    std::vector<uint8_t> yuv = {y, y, y, y, cb, cr};
    std::vector<uint8_t> rgb(12);
    EXPECT_TRUE(ConvertColorFormat(rgb.data(), yuv.data(), 2, 2, F::Rgb24, F::Yuv420p));
    return {rgb[0], rgb[1], rgb[2]};
}

// Black and white map to Y 16 and 235, and greys keep both chroma values at 128. Blue has little
// luminance (41) but the highest Cb, 240.
TEST(VideoColorConversion, RgbToYuvInTheVideoRange)
{
    struct Case
    {
        uint8_t r, g, b;
        std::vector<int> yuv;
    } cases[] = {
        {0, 0, 0, {16, 128, 128}},  {255, 255, 255, {235, 128, 128}}, {0, 0, 255, {41, 240, 110}},
        {255, 0, 0, {81, 90, 240}}, {0, 255, 0, {145, 54, 34}},       {128, 128, 128, {126, 128, 128}},
    };
    for (const Case& c : cases)
    {
        // The casts make the stream print numbers; a uint8_t would come out as a character.
        EXPECT_EQ(YuvOf(c.r, c.g, c.b), c.yuv) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(VideoColorConversion, YuvToRgbAsTheReceiversShowIt)
{
    struct Case
    {
        uint8_t y, cb, cr;
        std::vector<int> rgb;
    } cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {235, 128, 128, {254, 254, 254}},
        {236, 128, 128, {255, 255, 255}},
        {128, 128, 128, {130, 130, 130}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RgbOf(c.y, c.cb, c.cr), c.rgb) << int(c.y);
    }
}

TEST(VideoColorConversion, ColoursSurviveTheTripThroughYuv)
{
    int worst = 0;
    // Steps of 15 hit both ends, since 255 = 17 * 15. That makes 18 levels per channel and 5832
    // colours.
    for (int r = 0; r < 256; r += 15)
    {
        for (int g = 0; g < 256; g += 15)
        {
            for (int b = 0; b < 256; b += 15)
            {
                const std::vector<int> yuv = YuvOf(r, g, b);
                const std::vector<int> rgb = RgbOf(yuv[0], yuv[1], yuv[2]);
                // Keeps the largest error of any channel, so a failure reports one number instead
                // of thousands of lines.
                worst = std::max({worst, std::abs(rgb[0] - r), std::abs(rgb[1] - g), std::abs(rgb[2] - b)});
            }
        }
    }
    EXPECT_LE(worst, 3);
}

TEST(VideoColorConversion, PaletteAnd565Values)
{
    std::vector<uint8_t> rgb = {255, 255, 255};
    std::vector<uint8_t> indexed(1 + F::kPaletteBytes);
    ASSERT_TRUE(ConvertColorFormat(indexed.data(), rgb.data(), 1, 1, F::Color8, F::Rgb24));
    EXPECT_EQ(indexed[0], 255);
    std::vector<uint8_t> back(3);
    ASSERT_TRUE(ConvertColorFormat(back.data(), indexed.data(), 1, 1, F::Rgb24, F::Color8));
    // White loses its low bits: 224 is 7 << 5 and 192 is 3 << 6, so red and green keep three bits
    // and blue two.
    EXPECT_EQ(back, (std::vector<uint8_t>{224, 224, 192}));

    std::vector<uint8_t> word = {0xFF, 0xFF};
    ASSERT_TRUE(ConvertColorFormat(back.data(), word.data(), 1, 1, F::Rgb24, F::Bgr565));
    // Five bits widen to 31 << 3 = 248 and six bits to 63 << 2 = 252; the low bits stay 0 and are
    // not filled up.
    EXPECT_EQ(back, (std::vector<uint8_t>{248, 252, 248}));
    // Red in BGR565 sits in bits 11-15: RGB565 holds it in bits 0-4.
    std::vector<uint8_t> red = {255, 0, 0}, packed(2);
    ASSERT_TRUE(ConvertColorFormat(packed.data(), red.data(), 1, 1, F::Bgr565, F::Rgb24));
    // The word is 0xF800 and is stored low byte first.
    EXPECT_EQ(packed, (std::vector<uint8_t>{0x00, 0xF8}));
    ASSERT_TRUE(ConvertColorFormat(packed.data(), red.data(), 1, 1, F::Rgb565, F::Rgb24));
    EXPECT_EQ(packed, (std::vector<uint8_t>{0x1F, 0x00}));
}

TEST(VideoColorConversion, NamesSizesAndKinds)
{
    EXPECT_STREQ(GetColorFormatName(11), "YUV420P");
    // Valid numbers run from 1 to 18; 0 and 19 lie just outside and have names of their own.
    EXPECT_STREQ(GetColorFormatName(19), "UNKNOWN");
    EXPECT_STREQ(GetColorFormatName(0), "UNDEFINED");
    EXPECT_EQ(F::GetBitsPerPixel(0), 0);
    EXPECT_EQ(F::GetPictureSize(320, 240, F::Yuv420p), 115200u);
    // The target format comes first here too. Kind 0 does not mean that ConvertColorFormat fails:
    // it still converts Gray8 to YUV420P, as a later test checks.
    EXPECT_EQ(GetConversionKind(F::Bgrx32, F::Bgr24), 2);
    EXPECT_EQ(GetConversionKind(F::Yuv420p, F::Bgr24), 1);
    EXPECT_EQ(GetConversionKind(F::Yuv420p, F::Gray8), 0);
    EXPECT_EQ(GetConversionKind(F::Rgb24, F::Yuv420p), 1);
    EXPECT_EQ(GetConversionKind(F::Yuyv, F::Yuv420p), 0);
}

// Each pixel grows from 3 to 4 bytes, so writing pixel 0 already covers the first byte of pixel 1.
// A plain forward loop over one buffer would destroy source pixels before reading them.
TEST(VideoColorConversion, InPlaceWideningGivesWhatASeparateBufferGets)
{
    const int32_t w = 5, h = 3;
    std::vector<uint8_t> source(FullSize(w, h, F::Bgr24));
    for (size_t i = 0; i < source.size(); ++i)
    {
        // The factor 37 is odd, so no value repeats within 256 bytes and a misplaced byte shows
        // up.
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    std::vector<uint8_t> separate(FullSize(w, h, F::Bgrx32));
    ASSERT_TRUE(ConvertColorFormat(separate.data(), source.data(), w, h, F::Bgrx32, F::Bgr24));
    std::vector<uint8_t> inPlace(FullSize(w, h, F::Bgrx32));
    std::memcpy(inPlace.data(), source.data(), source.size());
    ASSERT_TRUE(ConvertColorFormat(inPlace.data(), inPlace.data(), w, h, F::Bgrx32, F::Bgr24));
    // Compares the fourth byte of each pixel as well. The shared buffer held source bytes there
    // and the separate one zeros, so the converter has to write it.
    EXPECT_EQ(inPlace, separate);
}

TEST(VideoColorConversion, OddRowsAndGrayThroughRgb)
{
    // Three rows: the last Y row of a 4:2:0 picture stays as it was.
    const int32_t w = 4, h = 3;
    std::vector<uint8_t> rgb(FullSize(w, h, F::Rgb24), 200);
    // 7 lies below the lowest video luminance, 16, so a byte that still reads 7 was not written.
    std::vector<uint8_t> yuv(FullSize(w, h, F::Yuv420p), 7);
    ASSERT_TRUE(ConvertColorFormat(yuv.data(), rgb.data(), w, h, F::Yuv420p, F::Rgb24));
    for (int x = 0; x < w; ++x)
    {
        EXPECT_NE(yuv[x], 7);
        // Row 2 starts at 2 * w = 8 and has no partner row to share chroma with.
        EXPECT_EQ(yuv[2 * w + x], 7);
    }
    std::vector<uint8_t> gray(FullSize(2, 2, F::Gray8), 100);
    std::vector<uint8_t> fromGray(FullSize(2, 2, F::Yuv420p));
    ASSERT_TRUE(ConvertColorFormat(fromGray.data(), gray.data(), 2, 2, F::Yuv420p, F::Gray8));
    // Only the first Y is compared, with what an RGB pixel of 100, 100, 100 gives, so no rounded
    // value is written down here.
    EXPECT_EQ(std::vector<int>(fromGray.begin(), fromGray.begin() + 1),
              std::vector<int>{YuvOf(100, 100, 100)[0]});
    EXPECT_EQ(fromGray[4], 128);
}

// Every pair, between exactly sized buffers and in one buffer sized for the larger picture:
// nothing is read or written outside, and both give the same picture.
TEST(VideoColorConversion, EveryPairConvertsInsideThePicture)
{
    const int32_t w = 6, h = 4;
    for (int32_t from = 1; from <= F::kFormatCount; ++from)
    {
        for (int32_t to = 1; to <= F::kFormatCount; ++to)
        {
            SCOPED_TRACE(std::string(GetColorFormatName(from)) + " -> " + GetColorFormatName(to));
            std::vector<uint8_t> source(FullSize(w, h, from));
            for (size_t i = 0; i < source.size(); ++i)
            {
                // For Color8 the pattern fills the palette too, so the colours looked up are
                // arbitrary but the same in both runs.
                source[i] = static_cast<uint8_t>((i * 29 + 3) & 0xFF);
            }
            std::vector<uint8_t> separate(FullSize(w, h, to));
            ASSERT_TRUE(ConvertColorFormat(separate.data(), source.data(), w, h, to, from));
            std::vector<uint8_t> shared(std::max(source.size(), separate.size()));
            std::memcpy(shared.data(), source.data(), source.size());
            ASSERT_TRUE(ConvertColorFormat(shared.data(), shared.data(), w, h, to, from));
            // Only the target's length is compared, because the shared buffer is longer whenever
            // the source picture is the larger one.
            EXPECT_TRUE(std::equal(separate.begin(), separate.end(), shared.begin()));
        }
    }
}

// Odd and tiny sizes leave a row or column of 4:2:0 and 4:2:2 pictures unpaired: every pair
// still stays inside exactly sized pictures, in place and apart.
TEST(VideoColorConversion, OddSizesStayInsideThePicture)
{
    // Covers both sides odd, one side odd, a single row, and 1x1, where nothing can be paired at
    // all.
    const int32_t sizes[][2] = {{5, 3}, {3, 5}, {1, 1}, {7, 2}, {2, 1}};
    for (const auto& size : sizes)
    {
        const int32_t w = size[0], h = size[1];
        for (int32_t from = 1; from <= F::kFormatCount; ++from)
        {
            for (int32_t to = 1; to <= F::kFormatCount; ++to)
            {
                SCOPED_TRACE(std::string(GetColorFormatName(from)) + " -> " + GetColorFormatName(to) + " " +
                             std::to_string(w) + "x" + std::to_string(h));
                std::vector<uint8_t> source(FullSize(w, h, from), 0x81);
                std::vector<uint8_t> separate(FullSize(w, h, to));
                EXPECT_TRUE(ConvertColorFormat(separate.data(), source.data(), w, h, to, from));
                std::vector<uint8_t> shared(std::max(source.size(), separate.size()));
                std::memcpy(shared.data(), source.data(), source.size());
                // The two results are not compared here: an unpaired row may keep what its buffer
                // held before, which is zeros in one and source bytes in the other.
                EXPECT_TRUE(ConvertColorFormat(shared.data(), shared.data(), w, h, to, from));
            }
        }
    }
}

TEST(VideoColorConversion, UnknownFormatsConvertNothing)
{
    std::vector<uint8_t> a(16, 1), b(16, 2);
    EXPECT_FALSE(ConvertColorFormat(a.data(), b.data(), 2, 2, 19, F::Rgb24));
    // Both formats are valid, yet ConvertPicture refuses the pair, while ConvertColorFormat
    // manages it in the test of every pair. A refusal must also leave the target untouched, hence
    // the check on a.
    EXPECT_FALSE(ConvertPicture(a.data(), b.data(), 2, 2, F::Yuyv, F::Yuv420p));
    EXPECT_EQ(a, std::vector<uint8_t>(16, 1));
}

} // namespace
