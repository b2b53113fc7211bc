// Sample-rate converter and sample-format helpers: output counts, delay, kernel, block joins, formats.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/converter/audio_sample_rate_converter.h"

namespace
{
// The kernel works on four neighbouring samples and, at a whole position, returns the second of
// them. The newest sample is the fourth, hence the delay of two.
TEST(AudioSampleRateConverter, EqualRatesDelayByTwoSamples)
{
    AudioSampleRateConverter converter;
    converter.SetRate(16000, 16000);
    converter.Reset();
    std::vector<float> in(64), out(64);
    for (int i = 0; i < 64; ++i)
        in[i] = static_cast<float>(i + 1);
    ASSERT_EQ(converter.Resample(out.data(), in.data(), 64, 1), 64);
    EXPECT_FLOAT_EQ(out[0], 0.0f); // from the zero history
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    for (int i = 2; i < 64; ++i)
        EXPECT_FLOAT_EQ(out[i], in[i - 2]) << i;
}

TEST(AudioSampleRateConverter, ThirdRateGivesTheCountsOfTheTable)
{
    AudioSampleRateConverter converter;
    // The output rate comes first: 48000 in and 16000 out make a step of 3 input samples per
    // output.
    converter.SetRate(16000, 48000);
    converter.Reset();
    std::vector<float> in(128, 0.25f), out(128);
    // Block 1 takes inputs 0, 3, ..., 126, which are 43, and the next position, 129, is 1 in block
    // 2. That block ends with 127 and leaves 2; block 3 takes 2, 5, ..., 125, only 42, and leaves
    // 0. Three blocks thus give 384 / 3 = 128 samples.
    const int expected[] = {43, 43, 42, 43, 43, 42, 43, 43, 42};
    const float positions[] = {1, 2, 0, 1, 2, 0, 1, 2, 0};
    for (int block = 0; block < 9; ++block)
    {
        EXPECT_EQ(converter.Resample(out.data(), in.data(), 128, 1), expected[block]) << block;
        EXPECT_FLOAT_EQ(converter.Position(), positions[block]) << block;
    }
}

TEST(AudioSampleRateConverter, KernelWeightsAtAHalfStep)
{
    // t = 0.5: B = -0.25, C = 3 x (-0.5) x (-1.5) = 2.25; value = (0.25 s0 + 2.25 s1 + 3.75 s2 - 0.25 s3)
    // / 6.
    AudioSampleRateConverter converter;
    converter.SetRate(2, 1); // step 0.5
    converter.Reset();
    // Powers of ten keep the four weights apart in the sum, so swapped or shifted weights can't
    // give the expected value of 24.625.
    const float in[4] = {1.0f, 10.0f, 100.0f, 1000.0f};
    float out[16] = {};
    ASSERT_EQ(converter.Resample(out, in, 4, 1), 8);
    // Output 7 sits at position 3.5: s(0..3) = 1, 10, 100, 1000.
    EXPECT_NEAR(out[7], (0.25f * 1 + 2.25f * 10 + 3.75f * 100 - 0.25f * 1000) / 6.0f, 1e-3);
    // Output 6 at position 3.0 equals s(1).
    EXPECT_FLOAT_EQ(out[6], 10.0f);
}

TEST(AudioSampleRateConverter, BlockWiseEqualsWholeStreamWithStride)
{
    const int total = 1000;
    std::vector<float> in(2 * total);
    for (int i = 0; i < total; ++i)
    {
        in[2 * i] = std::sin(i * 0.05f);
        // The second channel carries another signal, so a converter that ignored the stride of 2
        // would mix it in and miss the expected values.
        in[2 * i + 1] = std::cos(i * 0.031f);
    }
    AudioSampleRateConverter whole, blocks;
    for (AudioSampleRateConverter* c : {&whole, &blocks})
    {
        c->SetRate(44100, 48000);
        c->Reset();
    }
    std::vector<float> expected(2 * total), got(2 * total);
    const int n = whole.Resample(expected.data(), in.data(), total, 2);
    int produced = 0, position = 0;
    // The sizes add up to 1000. Blocks of 1, 2 and 3 samples are shorter than the four-sample
    // kernel, so the history must reach back over several calls.
    for (int size : {1, 2, 127, 3, 300, 567})
    {
        produced += blocks.Resample(got.data() + 2 * produced, in.data() + 2 * position, size, 2);
        position += size;
    }
    ASSERT_EQ(position, total);
    // The counts must match first, since a sample lost or added at a block join would shift
    // everything after it.
    ASSERT_EQ(produced, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(got[2 * i], expected[2 * i], 1e-4) << i; // the same up to float rounding of the position
}

struct FloatCase
{
    float in;
    int16_t out;
};

TEST(AudioSampleConversion, FloatToInt16TruncatesAndSaturates)
{
    // The scale is 32767 and the fraction is cut off: 0.5 gives 16383.5 and so 16383, and -3.1e-5
    // gives -1.02 and so -1. Only saturation reaches -32768, and NaN becomes 0.
    const FloatCase cases[] = {{1.0f, 32767},   {-1.0f, -32767},    {0.5f, 16383},   {-0.5f, -16383},
                               {0.0f, 0},       {1.5f, 32767},      {-2.0f, -32768}, {1e9f, 32767},
                               {-1e9f, -32768}, {std::nanf(""), 0}, {3.0e-5f, 0},    {-3.1e-5f, -1}};
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToInt16(c.in), c.out) << c.in;
    std::vector<float> in = {1.25f, -1.25f};
    std::vector<int16_t> out(2);
    ConvertFloatToInt16(out.data(), in.data(), 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST(AudioSampleConversion, IntegerFormatsToFloat)
{
    // This direction divides by 32768, so -32768 is exactly -1.0 and 32767 stays just below 1.0. A
    // round trip is not exact: 16384 becomes 0.5, which FloatToInt16 turns into 16383.
    const int16_t words[] = {-32768, 0, 16384, 32767};
    float out[4];
    ConvertInt16ToFloat(out, words, 4);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 32767.0f / 32768.0f);
    // Unsigned bytes have their zero at 128, so the value is (byte - 128) / 128: 192 gives 64 /
    // 128 = 0.5.
    const uint8_t bytes[] = {0, 128, 192, 255};
    ConvertUInt8ToFloat(out, bytes, 4);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 127.0f / 128.0f);
}

TEST(AudioSampleConversion, DownMixIsTheMeanOfTheChannels)
{
    float stereo[] = {1.0f, 0.0f, -0.5f, -0.25f, 0.2f, 0.4f};
    // Input and output are the same buffer. Frame i is read at 2i and 2i + 1 and written at i, so
    // going from front to back overwrites no sample that is still to be read.
    DownMix(stereo, stereo, 3, 2);
    EXPECT_FLOAT_EQ(stereo[0], 0.5f);
    EXPECT_FLOAT_EQ(stereo[1], -0.375f);
    EXPECT_FLOAT_EQ(stereo[2], 0.3f);
    const float mono[] = {0.1f, -0.2f};
    float copy[2];
    // With one channel the mean is the sample itself, so the call is a plain copy.
    DownMix(copy, mono, 2, 1);
    EXPECT_FLOAT_EQ(copy[0], 0.1f);
    EXPECT_FLOAT_EQ(copy[1], -0.2f);
}
} // namespace
