// Guards that Bzip2Encoder writes streams libbz2's decoder expands to the original for every
// shape of input (runs around the run-length limits, periodic and random data, text, the
// largest inputs), that a reused encoder writes what a fresh one does, that its output stays as
// small as libbz2's, and that it refuses what it cannot do.
#include "base/bzip2/bzip2_encoder.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Sentences of words drawn from a small vocabulary: compresses like prose, with its repeats
// at irregular distances.
Bytes Prose(size_t length, unsigned seed)
{
    static const char* const kWords[] = {
        "the",   "member", "sends",  "a",      "file",     "to",    "every",   "other", "peer",
        "and",   "its",    "list",   "of",     "contacts", "grows", "while",   "token", "passes",
        "round", "group",  "video",  "audio",  "frame",    "is",    "decoded", "once",  "chat",
        "line",  "with",   "colour", "window", "shows",    "name",  "on",      "loss",  "again"};
    std::mt19937 engine(seed);
    std::string text;
    while (text.size() < length)
    {
        text += kWords[engine() % (sizeof kWords / sizeof kWords[0])];
        text += engine() % 9 == 0 ? ".\n" : " ";
    }
    return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

Bytes Noise(size_t length, unsigned seed)
{
    std::mt19937 engine(seed);
    Bytes out(length);
    for (uint8_t& byte : out)
        byte = static_cast<uint8_t>(engine());
    return out;
}

Bytes RunOf(size_t length, uint8_t byte)
{
    return Bytes(length, byte);
}

// Runs of every length from 1 to limit of changing bytes, one after the other.
Bytes Staircase(size_t limit)
{
    Bytes out;
    for (size_t run = 1; run <= limit; ++run)
        out.insert(out.end(), run, static_cast<uint8_t>('a' + run % 3));
    return out;
}

Bytes Repeat(const std::string& unit, size_t length)
{
    Bytes out;
    while (out.size() < length)
        out.push_back(static_cast<uint8_t>(unit[out.size() % unit.size()]));
    return out;
}

Bytes AllByteValues()
{
    Bytes out;
    for (int round = 0; round < 3; ++round)
    {
        for (int value = 0; value < 256; ++value)
            out.push_back(static_cast<uint8_t>(round == 1 ? 255 - value : value));
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Enough room for any input the encoder takes.
size_t RoomFor(size_t length)
{
    return length + length / 8 + 1024;
}

Bytes Encode(Bzip2Encoder& encoder, const Bytes& in)
{
    Bytes out(RoomFor(in.size()));
    size_t written = 0;
    EXPECT_TRUE(encoder.Encode(in.data(), in.size(), out.data(), out.size(), written));
    out.resize(written);
    return out;
}

// libbz2's one-shot decoder, as the downloader and other peers use it; false when it refuses.
bool Decode(const Bytes& stream, size_t expectedLength, Bytes& out)
{
    out.assign(expectedLength + 64, 0xEE);
    unsigned int length = static_cast<unsigned int>(out.size());
    char empty = 0;
    char* source = stream.empty() ? &empty : reinterpret_cast<char*>(const_cast<uint8_t*>(stream.data()));
    const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &length, source,
                                                  static_cast<unsigned int>(stream.size()), 0, 0);
    out.resize(length);
    return result == BZ_OK;
}

// The size libbz2 gives the same input at block size 1.
size_t LibraryStreamSize(const Bytes& in)
{
    Bytes out(RoomFor(in.size()));
    unsigned int length = static_cast<unsigned int>(out.size());
    char empty = 0;
    char* source = in.empty() ? &empty : reinterpret_cast<char*>(const_cast<uint8_t*>(in.data()));
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length, source,
                                       static_cast<unsigned int>(in.size()), 1, 0, 30),
              BZ_OK);
    return length;
}

struct ShapeCase
{
    const char* name;
    Bytes data;
};

class Bzip2EncoderShapes : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(Bzip2EncoderShapes, LibraryDecoderGivesBackTheInput)
{
    const Bytes& in = GetParam().data;
    Bzip2Encoder encoder;
    const Bytes stream = Encode(encoder, in);
    ASSERT_GE(stream.size(), 14u);
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "BZh1");
    Bytes out;
    ASSERT_TRUE(Decode(stream, in.size(), out));
    EXPECT_EQ(out, in);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Bzip2EncoderShapes,
    ::testing::Values(
        ShapeCase{"Empty", {}}, ShapeCase{"OneByte", {0x42}}, ShapeCase{"TwoBytes", {0x00, 0xFF}},
        ShapeCase{"RunOf3", RunOf(3, 'x')}, ShapeCase{"RunOf4", RunOf(4, 'x')},
        ShapeCase{"RunOf5", RunOf(5, 'x')}, ShapeCase{"RunOf255", RunOf(255, 0)},
        ShapeCase{"RunOf256", RunOf(256, 0)}, ShapeCase{"RunOf259", RunOf(259, 7)},
        ShapeCase{"RunOf260", RunOf(260, 7)}, ShapeCase{"RunOf1000", RunOf(1000, 'z')},
        ShapeCase{"RunsOfEveryLengthTo300", Staircase(300)},
        ShapeCase{"RunsBetweenText",
                  Concat(Concat(Prose(100, 1), RunOf(4, '4')), Concat(RunOf(5, 4), Prose(90, 2)))},
        ShapeCase{"AllByteValues", AllByteValues()}, ShapeCase{"Periodic2", Repeat("ab", 1280)},
        ShapeCase{"Periodic7", Repeat("abcabcd", 1279)},
        ShapeCase{"NearlyPeriodic", Concat(Repeat("ab", 1000), {'a', 'a'})},
        ShapeCase{"Prose", Prose(1000, 3)}, ShapeCase{"Noise", Noise(1000, 4)},
        ShapeCase{"LargestFragmentProse", Prose(1280, 5)}, ShapeCase{"LargestFragmentNoise", Noise(1280, 6)},
        ShapeCase{"LargestInputProse", Prose(Bzip2Encoder::kMaxInput, 7)},
        ShapeCase{"LargestInputNoise", Noise(Bzip2Encoder::kMaxInput, 8)},
        ShapeCase{"LargestInputRunsOf4", Repeat("aaaabbbb", Bzip2Encoder::kMaxInput)},
        ShapeCase{"LargestInputOneByte", RunOf(Bzip2Encoder::kMaxInput, 0xAA)},
        ShapeCase{"LargestInputPeriodic", Repeat("ab", Bzip2Encoder::kMaxInput)},
        ShapeCase{"LargestInputNearlyPeriodic", Concat(Repeat("abcab", Bzip2Encoder::kMaxInput - 1), {'x'})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bzip2Encoder, AReusedEncoderWritesWhatAFreshOneDoes)
{
    // Big, small, big again: nothing of one input may leak into the next.
    const Bytes inputs[] = {Prose(Bzip2Encoder::kMaxInput, 11),
                            Prose(700, 12),
                            RunOf(9, 1),
                            Noise(1280, 13),
                            Prose(1280, 14),
                            Bytes{},
                            AllByteValues()};
    Bzip2Encoder reused;
    for (const Bytes& in : inputs)
    {
        Bzip2Encoder fresh;
        EXPECT_EQ(Encode(reused, in), Encode(fresh, in)) << "input of " << in.size() << " bytes";
    }
}

TEST(Bzip2Encoder, StreamsAreNoLargerThanTheLibrarys)
{
    // Small blocks pay mostly for their code tables: the encoder must not send more of them
    // than the block needs, so up to a fragment it is never larger than libbz2; large blocks
    // may take up to 2 % more.
    const struct
    {
        const char* name;
        Bytes data;
        size_t slackPercent;
        bool halves;
    } cases[] = {{"Prose300", Prose(300, 21), 0, false},
                 {"Prose1280", Prose(1280, 22), 0, true},
                 {"Runs", Staircase(60), 0, true},
                 {"Noise1280", Noise(1280, 24), 0, false},
                 {"Prose20000", Prose(20000, 23), 2, true},
                 {"ProseLargest", Prose(Bzip2Encoder::kMaxInput, 25), 2, true}};
    for (const auto& c : cases)
    {
        Bzip2Encoder encoder;
        const size_t ours = Encode(encoder, c.data).size();
        const size_t library = LibraryStreamSize(c.data);
        EXPECT_LE(ours, library + library * c.slackPercent / 100) << c.name;
        if (c.halves)
        {
            EXPECT_LT(ours, c.data.size() / 2) << c.name;
        }
    }
}

TEST(Bzip2Encoder, AStreamThatDoesNotFitIsRefused)
{
    Bzip2Encoder encoder;
    for (const Bytes& in : {Prose(1280, 31), Noise(1280, 32), Bytes{}})
    {
        const size_t needed = Encode(encoder, in).size();
        for (size_t capacity : {size_t(0), size_t(13), needed - 1})
        {
            Bytes out(capacity + 1, 0xEE);
            size_t written = 99;
            EXPECT_FALSE(encoder.Encode(in.data(), in.size(), out.data(), capacity, written))
                << in.size() << " bytes into " << capacity;
            EXPECT_EQ(out, Bytes(capacity + 1, 0xEE)) << "nothing is written into a room too small";
        }
        Bytes out(needed);
        size_t written = 0;
        ASSERT_TRUE(encoder.Encode(in.data(), in.size(), out.data(), needed, written));
        EXPECT_EQ(written, needed);
        Bytes back;
        ASSERT_TRUE(Decode(out, in.size(), back));
        EXPECT_EQ(back, in);
    }
}

TEST(Bzip2Encoder, RefusesInputsItDoesNotTake)
{
    Bzip2Encoder encoder;
    const Bytes tooLong = Prose(Bzip2Encoder::kMaxInput + 1, 41);
    Bytes out(RoomFor(tooLong.size()));
    size_t written = 0;
    EXPECT_FALSE(encoder.Encode(tooLong.data(), tooLong.size(), out.data(), out.size(), written));
    EXPECT_FALSE(encoder.Encode(nullptr, 10, out.data(), out.size(), written));
    EXPECT_FALSE(encoder.Encode(tooLong.data(), 10, nullptr, 100, written));
    // The encoder still works afterwards.
    const Bytes in = Prose(500, 42);
    Bytes back;
    ASSERT_TRUE(Decode(Encode(encoder, in), in.size(), back));
    EXPECT_EQ(back, in);
}

} // namespace
