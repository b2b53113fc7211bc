// vorlan-videotool on real files: a moving 320x240 pattern coded at 300 kbit/s comes back with
// a PSNR of at least 30 dB (measured here from the files), key frames where the coder's
// settings put them; conversions through every format keep the picture; bad files are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "mods/audio/audio_tool_support.h"
#include "video_test_pictures.h"

namespace
{

// Runs the command-line tool as a separate process on Y4M files in a temporary folder and judges
// it by exit code, printed text and the pictures it writes. WriteY4m makes the input from
// MovingPattern, and ReadY4m cuts the tool's output back into pictures. Since the pattern depends
// only on size and index, a test builds the expected picture again instead of keeping a reference
// file. The tests compare with Psnr because coding and most conversions lose detail.
std::string VideoTool()
{
    return std::string(VORLAN_BIN_DIR) + "/vorlan-videotool";
}

// A given header replaces the whole first line, while w and h still set the size of the pictures
// written. With frames at 0 the file is a header alone, enough for tests of what the header
// declares.
void WriteY4m(const std::string& path, int32_t w, int32_t h, int frames, const std::string& header = "")
{
    std::ofstream out(path, std::ios::binary);
    out << (header.empty()
                ? "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F15:1 Ip A1:1 C420jpeg"
                : header)
        << "\n";
    for (int n = 0; n < frames; ++n)
    {
        const std::vector<uint8_t> picture = video_test::MovingPattern(w, h, n);
        out << "FRAME\n";
        out.write(reinterpret_cast<const char*>(picture.data()),
                  static_cast<std::streamsize>(picture.size()));
    }
}

// The pictures of a Y4M file the tool wrote (header and FRAME lines skipped).
std::vector<std::vector<uint8_t>> ReadY4m(const std::string& path, int32_t w, int32_t h)
{
    const std::string bytes = ReadAll(path);
    std::vector<std::vector<uint8_t>> pictures;
    size_t at = bytes.find('\n');
    const size_t size = static_cast<size_t>(w) * h * 3 / 2;
    while (at != std::string::npos && at + 1 < bytes.size())
    {
        // Finds the end of the FRAME line. The search has to start behind the previous picture,
        // because picture bytes may hold the value of a newline themselves.
        const size_t start = bytes.find('\n', at + 1);
        // A picture cut off at the end is dropped, so the caller sees it as a missing picture.
        if (start == std::string::npos || start + 1 + size > bytes.size())
        {
            break;
        }
        pictures.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start + 1),
                              bytes.begin() + static_cast<std::ptrdiff_t>(start + 1 + size));
        // The last byte of this picture now plays the part of the header's newline. With a FRAME
        // line ending at 56 and a 16x16 picture of 384 bytes, the picture fills 57 to 440 and the
        // next FRAME starts at 441.
        at = start + size;
    }
    return pictures;
}

// "0,30,60" gives 0, 30 and 60; an empty list gives an empty vector.
std::vector<int> Numbers(const std::string& list)
{
    std::vector<int> numbers;
    std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
    {
        numbers.push_back(std::stoi(it->str()));
    }
    return numbers;
}

TEST(VideoTool, RoundtripKeepsThePictureAndPutsKeyFramesWhereTheSettingsSay)
{
    TempFolder folder;
    const int32_t w = 320, h = 240;
    const int frames = 75;
    WriteY4m(folder.File("in.y4m"), w, h, frames);
    const CommandResult result = RunCommand(folder, VideoTool() + " roundtrip '" + folder.File("in.y4m") +
                                                        "' '" + folder.File("out.y4m") + "' --bitrate 300");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::smatch keys;
    ASSERT_TRUE(std::regex_search(result.out, keys, std::regex("\"keyFrames\":\\[([0-9,]*)\\]")))
        << result.out;
    const std::vector<int> keyFrames = Numbers(keys[1].str());
    // Must stop the test here, as the first and last elements are read next.
    ASSERT_FALSE(keyFrames.empty());
    EXPECT_EQ(keyFrames[0], 0);
    for (size_t i = 1; i < keyFrames.size(); ++i)
    {
        EXPECT_LE(keyFrames[i] - keyFrames[i - 1], 30);
    }
    // Closes the gap behind the last key frame, which the loop can't see: with 75 pictures it has
    // to lie between 45 and 74.
    EXPECT_GE(frames - keyFrames.back(), 1);
    EXPECT_LE(frames - keyFrames.back(), 30);

    const auto decoded = ReadY4m(folder.File("out.y4m"), w, h);
    // The loop below indexes decoded by picture number, so a short result must end the test.
    ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
    double sum = 0;
    for (int n = 0; n < frames; ++n)
    {
        const std::vector<uint8_t> original = video_test::MovingPattern(w, h, n);
        sum += video_test::Psnr(decoded[n].data(), original.data(), original.size());
    }
    // The mean is tested, so a single picture may fall below 30 dB.
    EXPECT_GE(sum / frames, 30.0);
}

TEST(VideoTool, ConversionsThroughEveryFormatKeepThePicture)
{
    TempFolder folder;
    const int32_t w = 64, h = 48;
    WriteY4m(folder.File("in.y4m"), w, h, 2);
    struct Case
    {
        const char* format;
        // 99 is what Psnr returns for equal pictures. One byte off by one among the 4608 of a
        // 64x48 picture already gives about 85, so 99 demands an exact copy.
        double psnr; // what the format keeps of 4:2:0 pictures (4:2:2 goes through RGB24)
    } cases[] = {{"YUV420P", 99}, {"YVU420P", 99}, {"YUYV", 40},   {"UYVY", 40},   {"YUV422P", 40},
                 {"RGB24", 38},   {"BGRX32", 38},  {"XRGB32", 38}, {"RGB565", 30}, {"GRAY8", 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const CommandResult result =
            RunCommand(folder, VideoTool() + " convert '" + folder.File("in.y4m") + "' '" +
                                   folder.File("out.y4m") + "' --via " + c.format);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto back = ReadY4m(folder.File("out.y4m"), w, h);
        ASSERT_EQ(back.size(), 2u);
        // Compares the second picture, which comes out right only if the first was read and
        // written at its full length.
        const std::vector<uint8_t> original = video_test::MovingPattern(w, h, 1);
        EXPECT_GE(video_test::Psnr(back[1].data(), original.data(), original.size()), c.psnr);
    }
}

TEST(VideoTool, BadFilesAndArgumentsAreRefused)
{
    TempFolder folder;
    WriteY4m(folder.File("odd.y4m"), 100, 100, 1);
    WriteY4m(folder.File("huge.y4m"), 16, 16, 0, "YUV4MPEG2 W99999 H16 F15:1");
    WriteY4m(folder.File("c444.y4m"), 16, 16, 0, "YUV4MPEG2 W16 H16 F15:1 C444");
    {
        std::ofstream cut(folder.File("cut.y4m"), std::ios::binary);
        // Five bytes stand where a 16x16 picture needs 384.
        cut << "YUV4MPEG2 W16 H16 F15:1\nFRAME\nshort";
    }
    {
        std::ofstream none(folder.File("none.y4m"), std::ios::binary);
        none << "RIFF not a stream";
    }
    // Two cases have two faults and fix which one is reported: the unknown format before the cut
    // picture, and the zero bit rate before the size of 100x100.
    struct Case
    {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"roundtrip odd.y4m out.y4m --bitrate 300", "multiples of 16"},
        {"roundtrip huge.y4m out.y4m --bitrate 300", "picture size"},
        {"roundtrip c444.y4m out.y4m --bitrate 300", "only 4:2:0"},
        {"roundtrip cut.y4m out.y4m --bitrate 300", "cut short"},
        {"convert none.y4m out.y4m --via RGB24", "not a YUV4MPEG2 file"},
        {"convert cut.y4m out.y4m --via NOPE", "unknown colour format"},
        {"roundtrip missing.y4m out.y4m --bitrate 300", "cannot open"},
        {"roundtrip odd.y4m out.y4m --bitrate 0", "--bitrate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        // The cd lets the arguments name files without a path.
        const CommandResult result =
            RunCommand(folder, "cd '" + folder.File("") + "' && " + VideoTool() + " " + c.arguments);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

} // namespace
