// Two vorlan-node processes in a group see each other: A captures the test camera, B writes
// A's decoded pictures to a Y4M file, where the frame counters rise and the pictures match the
// pattern the test draws again (PSNR >= 28 dB).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mods/video/server/video_test_camera.h"
#include "support/node_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "video_test_pictures.h"

namespace
{

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VideoNode, TwoMembersSeeEachOther)
{
    TempDir folder;
    NodeProcess a, b;
    NodeProcess::Options optionsA, optionsB;
    optionsA.args = {"--video-in", "test", "--auto-answer", "accept"};
    optionsB.args = {"--video-out", folder.File("video"), "--auto-answer", "accept"};
    ASSERT_TRUE(a.Start(optionsA)) << a.LastError();
    ASSERT_TRUE(b.Start(optionsB)) << b.LastError();
    ASSERT_TRUE(a.WaitForEvent("VideoRunResultEvent", 15000));
    a.Send("invite " + b.Address());
    ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
    auto first = b.WaitForEvent("VideoFrameEvent", 30000);
    ASSERT_TRUE(first) << "no picture of A reached B";
    const int32_t w = static_cast<int32_t>(first->Get("width").AsNumber());
    const int32_t h = static_cast<int32_t>(first->Get("height").AsNumber());
    const std::string file = folder.File("video") + "/" +
                             std::to_string(static_cast<uint64_t>(first->Get("member").AsNumber())) + ".y4m";
    const size_t pictureSize = static_cast<size_t>(w) * h * 3 / 2;
    // Wait for about three seconds of pictures.
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(file).size() > 30 * (pictureSize + 6); }, 30000));
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);

    const std::string bytes = ReadAll(file);
    const size_t header = bytes.find('\n') + 1;
    std::vector<int64_t> counters;
    double psnrSum = 0;
    int measured = 0;
    for (size_t at = header; at + 6 + pictureSize <= bytes.size(); at += 6 + pictureSize)
    {
        ASSERT_EQ(bytes.compare(at, 6, "FRAME\n"), 0);
        const auto* picture = reinterpret_cast<const uint8_t*>(bytes.data() + at + 6);
        const int64_t counter = VideoTestCamera::ReadCounter(picture, w, h);
        ASSERT_GE(counter, 0);
        counters.push_back(counter);
        std::vector<uint8_t> expected(pictureSize);
        VideoTestCamera::Draw(expected.data(), w, h, static_cast<uint32_t>(counter));
        psnrSum += video_test::Psnr(picture, expected.data(), pictureSize);
        ++measured;
    }
    ASSERT_GE(counters.size(), 30u);
    for (size_t i = 1; i < counters.size(); ++i)
    {
        EXPECT_GT(counters[i], counters[i - 1]) << i; // they rise, with the pictures the sender left out
    }
    // The counters rise at the capture rate (15 frames/s) less what the send rate leaves out.
    EXPECT_LE(counters.back() - counters.front(), static_cast<int64_t>(counters.size()) * 3);
    EXPECT_GE(psnrSum / measured, 28.0);
}

} // namespace
