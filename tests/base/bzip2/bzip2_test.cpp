// Guards that Bzip2 round-trips buffers, speaks the same format as /usr/bin/bzip2,
// and fails cleanly on bad parameters, damaged input and buffers that are too small.
#include "base/bzip2/bzip2.h"
#include "support/file_io.h"
#include "support/require.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Repeats a 41-byte phrase and cuts it off at length, so the result compresses well; a length of 0
// gives an empty buffer.
Bytes Text(size_t length)
{
    const std::string words = "member token group list chat video audio ";
    Bytes out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<unsigned char>(words[i % words.size()]));
    return out;
}

// The fixed seed makes the bytes the same on every run, so a size measured once can be relied on
// in a later call.
Bytes Noise(size_t length, unsigned seed)
{
    std::mt19937 engine(seed);
    Bytes out(length);
    for (auto& b : out)
        b = static_cast<unsigned char>(engine());
    return out;
}

// Compresses into a buffer big enough for any input (bzip2 grows data by at
// most 1% + 600 bytes).
Bytes Compress(const Bytes& in, int blockSize)
{
    // The extra byte over 600 makes up for the truncating division: 250 input bytes give 250 + 2 +
    // 601 = 853, just above the bound of 852.5.
    Bytes out(in.size() + in.size() / 100 + 601);
    // Goes in as the room available and comes back as the bytes written, which is why the buffer
    // is cut to it afterwards.
    uint32_t length = static_cast<uint32_t>(out.size());
    // EXPECT and not ASSERT, because the fatal form returns without a value and can't be used in a
    // function that returns Bytes.
    EXPECT_TRUE(Bzip2().Compress(out.data(), length, in.data(), static_cast<uint32_t>(in.size()), blockSize));
    out.resize(length);
    return out;
}

struct RoundTripCase
{
    const char* name;
    Bytes data;
    int blockSize;
    // Has to hold the packed stream, not the input: 300000 zeros go into 4000 bytes, while 250000
    // bytes of noise need more than their own size.
    size_t capacity; // the caller's buffer size, as the modules pass it
};

class Bzip2RoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// Checks the stream header before expanding, so a wrong format shows up apart from a wrong
// content. The length checks are fatal because the later steps index and resize by those lengths.
TEST_P(Bzip2RoundTrip, ExpandsToTheOriginal)
{
    const RoundTripCase& c = GetParam();
    Bzip2 bzip2;
    Bytes packed(c.capacity);
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    ASSERT_TRUE(bzip2.Compress(packed.data(), packedLength, c.data.data(),
                               static_cast<uint32_t>(c.data.size()), c.blockSize));
    ASSERT_GT(packedLength, 0u);
    ASSERT_LE(packedLength, packed.size());
    EXPECT_EQ(packed[0], 'B');
    EXPECT_EQ(packed[1], 'Z');
    EXPECT_EQ(packed[2], 'h');
    // The fourth header byte is the block size as a digit, so size 9 must give '9'.
    EXPECT_EQ(packed[3], '0' + c.blockSize);

    // 16 bytes more than needed, so the reported length has to come from the stream and can't just
    // echo the capacity.
    Bytes unpacked(c.data.size() + 16, 0xEE);
    uint32_t unpackedLength = static_cast<uint32_t>(unpacked.size());
    ASSERT_TRUE(bzip2.Decompress(unpacked.data(), unpackedLength, packed.data(), packedLength));
    ASSERT_EQ(unpackedLength, c.data.size());
    unpacked.resize(unpackedLength);
    EXPECT_EQ(unpacked, c.data);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, Bzip2RoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", {}, 1, 64},
                                           RoundTripCase{"OneByte", {0x42}, 1, 64},
                                           RoundTripCase{"GroupTransferText", Text(3000), 1, 4000},
                                           RoundTripCase{"ListCopyText", Text(7900), 1, 8000},
                                           RoundTripCase{"Incompressible", Noise(3000, 7), 1, 4000},
                                           RoundTripCase{"LargeZerosBlock9", Bytes(300000, 0), 9, 4000},
                                           RoundTripCase{"LargeNoiseBlock5", Noise(250000, 3), 5, 260000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bzip2Compress, SmallerThanInputForRepetitiveData)
{
    const Bytes in = Text(4000);
    EXPECT_LT(Compress(in, 1).size(), in.size() / 4);
}

TEST(Bzip2Compress, TooSmallDestinationFails)
{
    const Bytes in = Noise(3000, 11);
    // Measures the exact size first, so that needed - 1 and needed test both sides of the limit.
    // This relies on equal input giving an equal stream size.
    const size_t needed = Compress(in, 1).size();
    for (size_t capacity : {size_t(0), size_t(10), needed - 1})
    {
        // One byte more than the length passed on, so that capacity 0 still comes with a real
        // pointer and the refusal is due to the length alone.
        Bytes out(capacity + 1);
        uint32_t length = static_cast<uint32_t>(capacity);
        EXPECT_FALSE(Bzip2().Compress(out.data(), length, in.data(), static_cast<uint32_t>(in.size()), 1))
            << "capacity " << capacity;
    }
    Bytes out(needed);
    uint32_t length = static_cast<uint32_t>(needed);
    EXPECT_TRUE(Bzip2().Compress(out.data(), length, in.data(), static_cast<uint32_t>(in.size()), 1));
    EXPECT_EQ(length, needed);
}

TEST(Bzip2Compress, BlockSizeOutsideOneToNineFails)
{
    const Bytes in = Text(500);
    // 0 and 10 lie just outside the valid range. The 2000-byte buffer is ample for 500 bytes of
    // input, so only the block size can cause the failure.
    for (int blockSize : {-1, 0, 10, 100})
    {
        Bytes out(2000);
        uint32_t length = static_cast<uint32_t>(out.size());
        EXPECT_FALSE(
            Bzip2().Compress(out.data(), length, in.data(), static_cast<uint32_t>(in.size()), blockSize))
            << "block size " << blockSize;
    }
}

TEST(Bzip2Decompress, DamagedOrIncompleteStreamsFail)
{
    const Bytes in = Text(3000);
    const Bytes packed = Compress(in, 1);
    Bytes flipped = packed;
    // XOR with a nonzero value is certain to change the byte. The header stays intact, so the
    // damage has to be noticed inside the compressed data.
    flipped[packed.size() / 2] ^= 0x55;
    Bytes wrongMagic = packed;
    wrongMagic[0] = 'X';
    const struct
    {
        const char* name;
        Bytes data;
    } cases[] = {
        {"TruncatedByOne", Bytes(packed.begin(), packed.end() - 1)},
        {"TruncatedToHalf", Bytes(packed.begin(), packed.begin() + packed.size() / 2)},
        {"HeaderOnly", Bytes(packed.begin(), packed.begin() + 4)},
        {"FlippedByte", flipped},
        {"WrongMagic", wrongMagic},
        {"Garbage", Noise(500, 5)},
        {"Empty", {}},
    };
    for (const auto& c : cases)
    {
        // Well above the 3000 bytes of the original, so no case can fail merely for lack of room.
        Bytes out(8000);
        uint32_t length = static_cast<uint32_t>(out.size());
        EXPECT_FALSE(
            Bzip2().Decompress(out.data(), length, c.data.data(), static_cast<uint32_t>(c.data.size())))
            << c.name;
    }
}

TEST(Bzip2Decompress, TooSmallDestinationFails)
{
    const Bytes in = Text(3000);
    const Bytes packed = Compress(in, 1);
    // Ends one byte short of the original, 2999 of 3000, where nearly all the output fits and the
    // call must still report failure.
    for (size_t capacity : {size_t(0), size_t(1), in.size() - 1})
    {
        Bytes out(capacity + 1);
        uint32_t length = static_cast<uint32_t>(capacity);
        EXPECT_FALSE(
            Bzip2().Decompress(out.data(), length, packed.data(), static_cast<uint32_t>(packed.size())))
            << "capacity " << capacity;
    }
}

// Interoperation with the command-line tool, through files in a private temp folder.
class Bzip2Interop : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no command is built from an empty
    // folder path.
    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty());
        if (access("/usr/bin/bzip2", X_OK) != 0)
            SKIP_WITHOUT("/usr/bin/bzip2 not installed");
    }
    static void Write(const std::string& path, const Bytes& data)
    {
        // The fatal assertion returns from this helper, which therefore has to stay void.
        ASSERT_TRUE(WriteTextFile(path, std::string(data.begin(), data.end())));
    }
    static Bytes Read(const std::string& path)
    {
        const std::string text = ReadTextFile(path);
        return Bytes(text.begin(), text.end());
    }
    // Runs /usr/bin/bzip2 with args, reading dir/in and writing dir/out; returns its exit code.
    int RunBzip2(const std::string& args)
    {
        // The shell does the redirection, and the quotes keep a folder path with spaces in one
        // piece.
        const std::string command = "/usr/bin/bzip2 " + args + " < '" + dir_ + "/in' > '" + dir_ + "/out'";
        const int status = std::system(command.c_str());
        // A tool ended by a signal gives -1, which the callers' comparison with 0 rejects like any
        // other failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempDir folder_;
    // Must stay below folder_: members are initialised in order of declaration, and this one reads
    // the path from it.
    std::string dir_ = folder_.Path();
};

TEST_F(Bzip2Interop, ToolExpandsOurStreams)
{
    // The empty buffer is included because it too must become a complete stream that the tool
    // accepts.
    for (const Bytes& data : {Text(3500), Noise(3500, 1), Bytes()})
    {
        Write(dir_ + "/in", Compress(data, 1));
        ASSERT_EQ(RunBzip2("-dc"), 0);
        EXPECT_EQ(Read(dir_ + "/out"), data);
    }
}

TEST_F(Bzip2Interop, WeExpandTheToolsStreams)
{
    for (const Bytes& data : {Text(3500), Noise(3500, 2), Bytes()})
    {
        Write(dir_ + "/in", data);
        // -1 selects block size 1, the same size the opposite test uses.
        ASSERT_EQ(RunBzip2("-c -1"), 0);
        const Bytes packed = Read(dir_ + "/out");
        // The spare byte keeps the buffer from being empty when the data is.
        Bytes out(data.size() + 1);
        uint32_t length = static_cast<uint32_t>(out.size());
        ASSERT_TRUE(
            Bzip2().Decompress(out.data(), length, packed.data(), static_cast<uint32_t>(packed.size())));
        out.resize(length);
        EXPECT_EQ(out, data);
    }
}

} // namespace
