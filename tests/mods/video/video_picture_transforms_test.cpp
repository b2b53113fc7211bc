// Picture transforms: mirror, flip and turn in every format keep chroma with its luminance and
// undo themselves; scaling takes the samples and weights its rules give; every call stays
// inside exactly sized pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mods/video/processor/video_color_format.h"
#include "mods/video/processor/video_picture_transforms.h"

namespace
{

using F = VideoColorFormat;

size_t FullSize(int32_t w, int32_t h, int32_t f)
{
    return F::GetPictureSize(w, h, f) + (f == F::Color8 ? F::kPaletteBytes : 0);
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>((i * 53 + 17) & 0xFF);
    }
    return bytes;
}

TEST(VideoPictureTransforms, MirrorFlipAndTurnUndoThemselvesInEveryFormat)
{
    const int32_t w = 6, h = 4;
    for (int32_t f = 1; f <= F::kFormatCount; ++f)
    {
        SCOPED_TRACE(GetColorFormatName(f));
        const std::vector<uint8_t> original = Pattern(FullSize(w, h, f));
        for (auto transform : {MirrorFrame, FlipPicture, RotatePicture})
        {
            std::vector<uint8_t> once(original.size()), twice(original.size());
            ASSERT_TRUE(transform(once.data(), original.data(), w, h, f));
            ASSERT_TRUE(transform(twice.data(), once.data(), w, h, f));
            EXPECT_EQ(twice, original);
            std::vector<uint8_t> inPlace = original;
            ASSERT_TRUE(transform(inPlace.data(), inPlace.data(), w, h, f));
            EXPECT_EQ(inPlace, once);
        }
        // A turn is a mirror and a flip.
        std::vector<uint8_t> mirrored(original.size()), both(original.size()), turned(original.size());
        MirrorFrame(mirrored.data(), original.data(), w, h, f);
        FlipPicture(both.data(), mirrored.data(), w, h, f);
        RotatePicture(turned.data(), original.data(), w, h, f);
        EXPECT_EQ(turned, both);
    }
}

TEST(VideoPictureTransforms, PackedYuvMirrorsItsChannelsApart)
{
    // YUYV, 4 pixels: Y0 U0 Y1 V0 | Y2 U1 Y3 V1.
    const std::vector<uint8_t> source = {10, 20, 11, 30, 12, 21, 13, 31};
    std::vector<uint8_t> mirrored(8);
    ASSERT_TRUE(MirrorFrame(mirrored.data(), source.data(), 4, 1, F::Yuyv));
    EXPECT_EQ(mirrored, (std::vector<uint8_t>{13, 21, 12, 31, 11, 20, 10, 30}));
}

TEST(VideoPictureTransforms, FlipTurnsEachChromaPlaneOf422)
{
    const int32_t w = 2, h = 2; // Y 2x2, Cb 1x2, Cr 1x2
    const std::vector<uint8_t> source = {1, 2, 3, 4, 50, 60, 70, 80};
    std::vector<uint8_t> flipped(8);
    ASSERT_TRUE(FlipPicture(flipped.data(), source.data(), w, h, F::Yuv422p));
    EXPECT_EQ(flipped, (std::vector<uint8_t>{3, 4, 1, 2, 60, 50, 80, 70}));
}

TEST(VideoPictureTransforms, ScalingTakesTheRulesSamples)
{
    // Four columns to two: nearest takes columns 0 and 2, bilinear 1 and 3 (fraction 0).
    const std::vector<uint8_t> row = {10, 20, 30, 40};
    std::vector<uint8_t> out(2);
    ASSERT_TRUE(ScalePictureNearest(out.data(), row.data(), 2, 1, 4, 1, F::Gray8));
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 30}));
    ASSERT_TRUE(ScalePictureBilinear(out.data(), row.data(), 2, 1, 4, 1, F::Gray8));
    // 20 and 40, each truncated by the 15-bit horizontal and the 16-bit vertical weights.
    EXPECT_EQ(out, (std::vector<uint8_t>{18, 38}));
    // A negative source width reads right to left: the mirrored result.
    ASSERT_TRUE(ScalePictureNearest(out.data(), row.data(), 2, 1, -4, 1, F::Gray8));
    EXPECT_EQ(out, (std::vector<uint8_t>{40, 20}));

    // Halving a constant RGB24 picture of 255: 254 after the horizontal pass, 253 after the vertical.
    const std::vector<uint8_t> white(4 * 4 * 3, 255);
    std::vector<uint8_t> half(2 * 2 * 3);
    ASSERT_TRUE(ScalePictureBilinear(half.data(), white.data(), 2, 2, 4, 4, F::Rgb24));
    EXPECT_EQ(half, std::vector<uint8_t>(12, 253));
}

// A column of four rows 0, 64, 128, 192 (63, 127, 191 after the horizontal pass of a one-wide
// picture) scaled to more and to fewer rows: each row blends the two source rows around it,
// also where a row takes over the lower row of the row before or skips source rows.
TEST(VideoPictureTransforms, BilinearRowsBlendTheSourceRowsAroundThem)
{
    const std::vector<uint8_t> column = {0, 64, 128, 192};
    struct Case
    {
        int32_t height;
        std::vector<uint8_t> expected;
    } cases[] = {
        {8, {15, 47, 78, 110, 142, 174, 190, 190}}, // fractions 1/4, 3/4 between rows 0-1, 1-2, 2-3, 3-3
        {2, {62, 190}},                             // rows 1 and 3, fraction 0
        {4, {31, 94, 158, 190}},                    // halfway between rows 0-1, 1-2, 2-3, 3-3
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        std::vector<uint8_t> gray(static_cast<size_t>(c.height));
        ASSERT_TRUE(ScalePictureBilinear(gray.data(), column.data(), 1, c.height, 1, 4, F::Gray8));
        EXPECT_EQ(gray, c.expected);
        // The same column in each channel of an RGB24 picture.
        std::vector<uint8_t> rgb(column.size() * 3), scaled(static_cast<size_t>(c.height) * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = column[i / 3];
        ScaleRGB24Bilinear(scaled.data(), rgb.data(), 1, c.height, 1, 4, 0);
        for (size_t i = 0; i < scaled.size(); ++i)
            EXPECT_EQ(scaled[i], c.expected[i / 3]) << "byte " << i;
    }
}

TEST(VideoPictureTransforms, RowPaddingOfTheRgb24Scalers)
{
    const std::vector<uint8_t> source = Pattern(4 * 2 * 3);
    std::vector<uint8_t> padded(2 * (2 * 3 + 5), 0xEE);
    ScaleRGB24Nearest(padded.data(), source.data(), 2, 2, 4, 2, 5);
    for (int row = 0; row < 2; ++row)
    {
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(padded[row * 11 + 6 + k], 0xEE); // the padding is not written
        }
        EXPECT_EQ(padded[row * 11], source[row * 12]);
    }
}

TEST(VideoPictureTransforms, TransformPictureChoosesByTheSigns)
{
    const int32_t w = 4, h = 2;
    const std::vector<uint8_t> source = Pattern(FullSize(w, h, F::Rgb24));
    std::vector<uint8_t> expected(source.size()), got(source.size());
    MirrorFrame(expected.data(), source.data(), w, h, F::Rgb24);
    ASSERT_TRUE(TransformPicture(got.data(), source.data(), -w, h, w, h, F::Rgb24, 1));
    EXPECT_EQ(got, expected);
    RotatePicture(expected.data(), source.data(), w, h, F::Rgb24);
    ASSERT_TRUE(TransformPicture(got.data(), source.data(), -w, -h, w, h, F::Rgb24, 2));
    EXPECT_EQ(got, expected);
    std::vector<uint8_t> same = source;
    ASSERT_TRUE(TransformPicture(same.data(), same.data(), w, h, w, h, F::Rgb24, 1));
    EXPECT_EQ(same, source);
    EXPECT_FALSE(TransformPicture(got.data(), source.data(), 2, 1, w, h, F::Rgb24, 3));
    EXPECT_FALSE(TransformPicture(got.data(), source.data(), 2, 1, w, h, 0, 1));
}

// The format and the sizes of a scaling case {source width, height, destination width, height}.
std::string SizesText(int32_t f, const int32_t (&s)[4])
{
    return std::string(GetColorFormatName(f)) + " " + std::to_string(s[0]) + "x" + std::to_string(s[1]) +
           " -> " + std::to_string(s[2]) + "x" + std::to_string(s[3]);
}

// Both scalers, and the bilinear one reading the source turned, take source (s[0] x s[1]) into
// an exactly sized picture of s[2] x s[3] (the sanitizers catch a sample outside it).
void ExpectScalersSucceed(const std::vector<uint8_t>& source, const int32_t (&s)[4], int32_t f)
{
    std::vector<uint8_t> out(FullSize(s[2], s[3], f));
    EXPECT_TRUE(ScalePictureNearest(out.data(), source.data(), s[2], s[3], s[0], s[1], f));
    EXPECT_TRUE(ScalePictureBilinear(out.data(), source.data(), s[2], s[3], s[0], s[1], f));
    EXPECT_TRUE(ScalePictureBilinear(out.data(), source.data(), s[2], s[3], -s[0], -s[1], f));
}

// Scaling every format up and down, by both methods, inside exactly sized pictures.
TEST(VideoPictureTransforms, ScalingEveryFormatStaysInsideThePictures)
{
    const int32_t sizes[][4] = {{6, 4, 10, 8}, {10, 8, 6, 4}, {8, 6, 8, 2}, {6, 4, 2, 2}};
    for (int32_t f = 1; f <= F::kFormatCount; ++f)
    {
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(SizesText(f, s));
            const std::vector<uint8_t> source = Pattern(FullSize(s[0], s[1], f));
            ExpectScalersSucceed(source, s, f);
        }
    }
}

// Odd and one-pixel sizes: mirror, flip and turn (in place and apart) and both scalers stay
// inside exactly sized pictures.
TEST(VideoPictureTransforms, OddSizesStayInsideThePictures)
{
    const int32_t sizes[][4] = {{5, 3, 3, 5}, {1, 1, 7, 3}, {7, 3, 1, 1}, {3, 1, 2, 7}};
    for (int32_t f = 1; f <= F::kFormatCount; ++f)
    {
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(SizesText(f, s));
            const std::vector<uint8_t> source = Pattern(FullSize(s[0], s[1], f));
            std::vector<uint8_t> copy(source.size()), inPlace = source;
            for (auto transform : {MirrorFrame, FlipPicture, RotatePicture})
            {
                EXPECT_TRUE(transform(copy.data(), source.data(), s[0], s[1], f));
                EXPECT_TRUE(transform(inPlace.data(), inPlace.data(), s[0], s[1], f));
            }
            ExpectScalersSucceed(source, s, f);
        }
    }
}

} // namespace
