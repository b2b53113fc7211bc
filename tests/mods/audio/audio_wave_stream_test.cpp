// Wave streams: every accepted layout plays at the device rate with the right length; chunks are
// walked in 64 bits with their pad bytes; truncated, oversized and hostile images are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio_tool_support.h"
#include "mods/audio/processor/audio_wave_stream.h"
#include "support/log_capture.h"

namespace
{
// WAV images are built in memory byte by byte, good ones and damaged ones, and fed to
// AudioWaveStream to check what it plays and what it refuses. Format and ToneData produce the
// contents of the two essential chunks, and Image joins chunks into a RIFF file whose declared
// sizes may differ from the real ones. PlayAll then pulls a parsed stream to its end and counts
// the frames. A stream has to accept an image through Parse or SetSource before it delivers
// frames.
struct Chunk
{
    std::string id;
    std::vector<uint8_t> data;
    // Wider than the 32-bit field in the file, so that 0xFFFFFFFF can be declared and -1 still
    // means no override.
    int64_t declaredSize = -1; // -1: the data's size
    bool pad = true;           // a pad byte after an odd size
};

void PutU16(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(v & 0xFF);
    out->push_back((v >> 8) & 0xFF);
}
void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    // Low half first, as RIFF is little-endian: 0x12345678 becomes 78 56 34 12.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                            int blockAlign = -1, int64_t byteRate = -1)
{
    // Left at -1, the derived fields are consistent: 2 channels of 16 bits at 8000 Hz give an
    // alignment of 4 and a byte rate of 32000. Passing a value makes that one field wrong while
    // the others stay valid.
    const uint16_t align = blockAlign < 0 ? channels * bits / 8 : blockAlign;
    std::vector<uint8_t> fmt;
    PutU16(&fmt, tag);
    PutU16(&fmt, channels);
    PutU32(&fmt, rate);
    PutU32(&fmt, byteRate < 0 ? rate * align : static_cast<uint32_t>(byteRate));
    PutU16(&fmt, align);
    PutU16(&fmt, bits);
    return fmt;
}

std::vector<uint8_t> Image(const std::vector<Chunk>& chunks)
{
    // The RIFF size stays 0. The images the tests expect to load carry it too, so a stream must
    // not depend on this field.
    std::vector<uint8_t> image = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& chunk : chunks)
    {
        image.insert(image.end(), chunk.id.begin(), chunk.id.end());
        PutU32(&image,
               static_cast<uint32_t>(chunk.declaredSize < 0 ? chunk.data.size() : chunk.declaredSize));
        image.insert(image.end(), chunk.data.begin(), chunk.data.end());
        // Padding follows the bytes really present, not the declared size.
        if (chunk.pad && chunk.data.size() % 2 == 1)
            image.push_back(0);
    }
    return image;
}

// PCM data of a tone (-6 dB) in the given layout.
std::vector<uint8_t> ToneData(int32_t frames, int32_t channels, int32_t bits, double rate)
{
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < frames; ++i)
    {
        const double v = 0.5 * std::sin(2 * M_PI * 440.0 * i / rate);
        for (int32_t c = 0; c < channels; ++c)
        {
            // 16-bit samples are signed, while 8-bit samples are unsigned around 128: a value of
            // 0.5 becomes 16383 or 191.
            if (bits == 16)
                PutU16(&data, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
            else
                data.push_back(static_cast<uint8_t>(128 + v * 127));
        }
    }
    return data;
}

// All frames a stream delivers in 128-frame pulls at the device rate.
int64_t PlayAll(AudioWaveStream* stream, double deviceRate, std::vector<float>* firstChannel = nullptr)
{
    stream->SetSampleRate(deviceRate);
    int64_t total = 0;
    // The limit turns a stream that never ends into a result of -1 instead of a hanging test.
    for (int pull = 0; pull < 100000; ++pull)
    {
        // GetFrame takes the number of frames wanted and writes back the number delivered, so
        // count must be set anew before each pull.
        int32_t count = 128;
        const float* block = static_cast<const float*>(stream->GetFrame(&count));
        // Samples of one frame lie side by side, so stepping by the channel count stays on the
        // first channel.
        for (int32_t i = 0; firstChannel && i < count; ++i)
            firstChannel->push_back(block[i * stream->GetChannels()]);
        total += count;
        // A short block marks the end. If the length is a multiple of 128, one more pull returns 0
        // and ends the loop.
        if (count < 128)
            return total;
    }
    return -1;
}

struct LayoutCase
{
    int32_t channels;
    int32_t bits;
    int32_t rate;
};

TEST(AudioWaveStream, EveryAcceptedLayoutPlaysAtTheDeviceRateWithItsLength)
{
    // 6000 and 96000 Hz are the ends of the accepted range; the refusal test uses 5999 and 96001.
    const LayoutCase cases[] = {{1, 16, 8000},  {2, 16, 44100}, {1, 8, 22050}, {2, 8, 11025},
                                {1, 16, 48000}, {2, 16, 96000}, {1, 8, 6000},  {2, 16, 16000}};
    for (const LayoutCase& c : cases)
    {
        const int32_t frames = c.rate / 2; // half a second
        const std::vector<uint8_t> image = Image({{"fmt ", Format(1, c.channels, c.rate, c.bits)},
                                                  {"data", ToneData(frames, c.channels, c.bits, c.rate)}});
        AudioWaveStream stream(true);
        ASSERT_TRUE(stream.Parse(image.data(), static_cast<int64_t>(image.size()), false)) << c.rate;
        EXPECT_EQ(stream.GetChannels(), c.channels);
        std::vector<float> played;
        const int64_t total = PlayAll(&stream, 48000, &played);
        // Half a second at 48000 Hz is 24000 frames for any source rate. The small tolerance
        // covers rounding at the edges of the conversion.
        EXPECT_NEAR(static_cast<double>(total), 24000.0, 3.0)
            << c.channels << "x" << c.bits << " at " << c.rate;
        // 440 Hz at the device rate: about 220 cycles in the half second.
        int crossings = 0;
        // Comparing signs counts a pass through an exact zero once, where a product of neighbours
        // would miss it.
        for (size_t i = 1; i < played.size(); ++i)
            crossings += (played[i - 1] < 0) != (played[i] < 0);
        EXPECT_NEAR(crossings / 2.0, 220.0, 3.0) << c.rate;
        float peak = 0;
        for (float v : played)
            peak = std::max(peak, std::fabs(v));
        // The tone was written at half of full scale, so a wrong scale or a wrong 8-bit midpoint
        // would show up here.
        EXPECT_NEAR(peak, 0.5f, 0.03f) << c.rate;
    }
}

TEST(AudioWaveStream, SkipsOtherChunksAndTheirPadBytes)
{
    const std::vector<uint8_t> data = ToneData(1000, 1, 16, 16000);
    // The chunk of 10 bytes has no padding; those of 7 and 1 bytes have one byte after them that
    // their size does not count. A walker that ignored it would read the next chunk id one byte
    // too early and miss the data.
    const std::vector<Chunk> layouts[] = {
        {{"LIST", std::vector<uint8_t>(10, 'x')}, {"fmt ", Format(1, 1, 16000, 16)}, {"data", data}},
        {{"fmt ", Format(1, 1, 16000, 16)},
         {"junk", std::vector<uint8_t>(7, 'j')},
         {"data", data}}, // odd + pad
        {{"fmt ", Format(1, 1, 16000, 16)}, {"LIST", std::vector<uint8_t>(1, 'y')}, {"data", data}},
    };
    for (const std::vector<Chunk>& layout : layouts)
    {
        const std::vector<uint8_t> image = Image(layout);
        AudioWaveStream stream(false);
        ASSERT_TRUE(stream.Parse(image.data(), static_cast<int64_t>(image.size()), false)) << layout[0].id;
        // Played at its own rate, the stream should return about the 1000 frames put in.
        EXPECT_NEAR(static_cast<double>(PlayAll(&stream, 16000)), 1000.0, 2.0);
    }
}

struct HostileCase
{
    const char* name;
    std::vector<uint8_t> image;
};

TEST(AudioWaveStream, RefusesTruncatedOversizedAndHostileImages)
{
    const std::vector<uint8_t> data = ToneData(100, 2, 16, 8000);
    const std::vector<uint8_t> good = Image({{"fmt ", Format(1, 2, 8000, 16)}, {"data", data}});
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'A';
    // Most entries change one property of the good image. The size 0xFFFFFFF8 plus the 8 header
    // bytes is exactly 2^32, which becomes 0 in 32-bit arithmetic, so such a walker would stay on
    // the same chunk forever. The entry with 400 bytes of data declares 100000.
    const HostileCase cases[] = {
        {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"no fmt", Image({{"data", data}})},
        {"no data", Image({{"fmt ", Format(1, 2, 8000, 16)}})},
        {"short fmt", Image({{"fmt ", std::vector<uint8_t>(14, 1)}, {"data", data}})},
        {"data beyond the file", Image({{"fmt ", Format(1, 2, 8000, 16)}, {"data", data, 100000}})},
        {"size that wraps 32 bits", Image({{"LIST", {}, 0xFFFFFFF8ll}, {"fmt ", Format(1, 2, 8000, 16)}})},
        {"data size near 4 GiB", Image({{"fmt ", Format(1, 2, 8000, 16)}, {"data", data, 0xFFFFFFFFll}})},
        {"float format", Image({{"fmt ", Format(3, 2, 8000, 16)}, {"data", data}})},
        {"no channels", Image({{"fmt ", Format(1, 0, 8000, 16, 4, 32000)}, {"data", data}})},
        {"three channels", Image({{"fmt ", Format(1, 3, 8000, 16)}, {"data", data}})},
        {"24 bits", Image({{"fmt ", Format(1, 2, 8000, 24)}, {"data", data}})},
        {"block align 3", Image({{"fmt ", Format(1, 2, 8000, 16, 3)}, {"data", data}})},
        {"byte rate off", Image({{"fmt ", Format(1, 2, 8000, 16, 4, 31999)}, {"data", data}})},
        {"rate too low", Image({{"fmt ", Format(1, 2, 5999, 16)}, {"data", data}})},
        {"rate too high", Image({{"fmt ", Format(1, 2, 96001, 16)}, {"data", data}})},
    };
    // Every refusal is expected in the log, more than the repeat limit lets through.
    Debug::SetRepeatLimit(100, Debug::DefaultRepeatWindowMs);
    // The loop uses EXPECT, not ASSERT, so a failing case cannot leave the test before the repeat
    // limit is put back.
    for (const HostileCase& c : cases)
    {
        LogCapture log;
        AudioWaveStream stream(true);
        EXPECT_FALSE(stream.Parse(c.image.data(), static_cast<int64_t>(c.image.size()), false)) << c.name;
        EXPECT_TRUE(log.Contains("wave image refused")) << c.name;
        // An unparsed stream delivers nothing.
        int32_t count = 128;
        stream.GetFrame(&count);
        EXPECT_EQ(count, 0) << c.name;
    }
    Debug::SetRepeatLimit(Debug::DefaultRepeatLines, Debug::DefaultRepeatWindowMs);
    AudioWaveStream stream(true);
    // The unchanged base image must load, or the refusals above could have a cause other than the
    // damage.
    EXPECT_TRUE(stream.Parse(good.data(), static_cast<int64_t>(good.size()), false));
}

TEST(AudioWaveStream, ReadsFilesAndRefusesMissingOrOversizedOnes)
{
    TempFolder folder;
    const std::vector<uint8_t> image =
        Image({{"fmt ", Format(1, 1, 22050, 8)}, {"data", ToneData(2205, 1, 8, 22050)}});
    {
        std::ofstream out(folder.File("ring.wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    AudioWaveStream stream(true);
    ASSERT_TRUE(stream.SetSource(folder.File("ring.wav")));
    // 22050 Hz on a 48000 Hz device: about 2.18 output frames per input frame.
    EXPECT_NEAR(static_cast<double>(PlayAll(&stream, 48000)), 2205 * 48000.0 / 22050, 3.0);

    LogCapture log;
    AudioWaveStream missing(true);
    EXPECT_FALSE(missing.SetSource(folder.File("none.wav")));
    EXPECT_TRUE(log.Contains("cannot open wave file"));
    {
        std::ofstream big(folder.File("big.wav"), std::ios::binary);
        // Writing one byte at this offset makes the file one byte larger than the limit without
        // writing all the bytes before it.
        big.seekp(AudioWaveStream::kMaxFileBytes);
        big.put('x');
    }
    AudioWaveStream oversized(true);
    EXPECT_FALSE(oversized.SetSource(folder.File("big.wav")));
    EXPECT_TRUE(log.Contains("refused"));
}

TEST(AudioWaveStream, ChangingTheDeviceRateContinuesFromTheCursor)
{
    const std::vector<uint8_t> image =
        Image({{"fmt ", Format(1, 1, 16000, 16)}, {"data", ToneData(16000, 1, 16, 16000)}});
    AudioWaveStream stream(true);
    ASSERT_TRUE(stream.Parse(image.data(), static_cast<int64_t>(image.size()), false));
    stream.SetSampleRate(16000);
    int32_t count = 128;
    stream.GetFrame(&count);
    // Counted in frames of the source, so a new device rate must not change it.
    const int64_t left = stream.FramesLeft();
    stream.SetSampleRate(48000); // the converted rest is dropped; the cursor stays
    EXPECT_EQ(stream.FramesLeft(), left);
    const int64_t rest = PlayAll(&stream, 48000);
    // From 16000 to 48000 Hz each source frame becomes three: 15872 frames left would play as
    // 47616.
    EXPECT_NEAR(static_cast<double>(rest), left * 3.0, 4.0);
}
} // namespace
