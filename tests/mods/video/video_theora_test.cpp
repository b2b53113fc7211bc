// The Theora coder: its size checks, key frames where the settings put them, decoders that
// need no header from the network and agree with each other, and sizes and lengths that do
// not fit refused without a critical-error notice.
#include <gtest/gtest.h>

#include <vector>

#include "mods/video/codec/theora/video_theora_decoder.h"
#include "mods/video/codec/theora/video_theora_encoder.h"
#include "support/log_capture.h"
#include "video_test_pictures.h"

namespace
{

using F = VideoColorFormat;

// One packet trimmed to the length Encode returned, with the encoder's notKey flag turned round.
struct Coded
{
    std::vector<uint8_t> bytes;
    bool keyFrame;
};

// Codes pictures 0 to count - 1 with a single encoder, so a packet may build on the ones before it
// and decoding has to start at index 0. The checks are EXPECT because ASSERT needs a function that
// returns void.
std::vector<Coded> EncodeFrames(int32_t w, int32_t h, int count, int32_t bitRate)
{
    std::unique_ptr<VideoEncoder> encoder = CreateVideoEncoder(kVideoCodecTheora);
    EXPECT_TRUE(encoder->Init());
    EXPECT_TRUE(encoder->SetFormat(w, h, F::Yuv420p, bitRate, 15));
    std::vector<Coded> coded;
    std::vector<uint8_t> packet(kVideoPayloadCapacity);
    for (int n = 0; n < count; ++n)
    {
        const std::vector<uint8_t> picture = video_test::MovingPattern(w, h, n);
        // Starts as true, so a call that leaves the flag alone is not taken for a key frame.
        bool notKey = true;
        const int32_t length = encoder->Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
        EXPECT_GT(length, 0);
        // A negative result becomes an empty packet instead of a range that ends before it begins;
        // the list keeps one entry per picture either way.
        coded.push_back(
            {std::vector<uint8_t>(packet.begin(), packet.begin() + std::max(length, 0)), !notKey});
    }
    return coded;
}

TEST(VideoTheora, SizeChecksReportOnlyWhatIsNotAMultipleOf16)
{
    LogCapture log;
    VideoTheoraEncoder good;
    EXPECT_TRUE(good.SetFormat(176, 144, F::Yuv420p, 100000, 15));
    // Read before the odd encoder runs, since both write to the same capture.
    EXPECT_EQ(log.Count("Assert"), 0u);
    VideoTheoraEncoder odd;
    // 100 is 6 * 16 + 4, so width and height each have to be reported.
    odd.SetFormat(100, 100, F::Yuv420p, 100000, 15);
    EXPECT_TRUE(log.Contains("video frame width is not a multiple of 16"));
    EXPECT_TRUE(log.Contains("video frame height is not a multiple of 16"));
    EXPECT_EQ(CreateVideoEncoder(2), nullptr);
    EXPECT_EQ(CreateVideoDecoder(2), nullptr);
}

TEST(VideoTheora, KeyFramesComeFirstAndAtLeastEvery30Pictures)
{
    // 75 pictures span two full intervals of 30, so the limit is tested more than once.
    const std::vector<Coded> coded = EncodeFrames(320, 240, 75, 300000);
    ASSERT_EQ(coded.size(), 75u);
    EXPECT_TRUE(coded[0].keyFrame);
    int sinceKey = 0;
    for (size_t i = 1; i < coded.size(); ++i)
    {
        // Picture 0 is a key frame, so pictures 1 to 29 may count up to 29; if picture 30 were no
        // key frame either, the count would reach 30 and fail.
        sinceKey = coded[i].keyFrame ? 0 : sinceKey + 1;
        EXPECT_LT(sinceKey, 30) << i;
    }
    // A bit-rate change restarts the encoder: the next picture is a key frame.
    VideoTheoraEncoder encoder;
    ASSERT_TRUE(encoder.SetFormat(176, 144, F::Yuv420p, 100000, 15));
    std::vector<uint8_t> packet(kVideoPayloadCapacity);
    bool notKey = false;
    const std::vector<uint8_t> picture = video_test::MovingPattern(176, 144, 0);
    encoder.Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
    encoder.Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
    // Shows that the same settings do give a dependent picture; without it the last check would
    // also pass for an encoder that makes nothing but key frames.
    EXPECT_TRUE(notKey);
    ASSERT_TRUE(encoder.SetBitRate(200000, 15));
    encoder.Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
    EXPECT_FALSE(notKey);
}

TEST(VideoTheora, TwoDecodersWithoutHeadersAgreeAndKeepThePicture)
{
    const int32_t w = 320, h = 240;
    const std::vector<Coded> coded = EncodeFrames(w, h, 20, 300000);
    // Neither decoder is handed anything from the encoder but the packets; SetFormat alone has to
    // prepare them.
    VideoTheoraDecoder a, b;
    ASSERT_TRUE(a.SetFormat(w, h, F::Yuv420p));
    ASSERT_TRUE(b.SetFormat(w, h, F::Yuv420p));
    const size_t size = F::GetPictureSize(w, h, F::Yuv420p);
    std::vector<uint8_t> pa(size), pb(size);
    for (int n = 0; n < 20; ++n)
    {
        ASSERT_TRUE(a.Decode(pa.data(), coded[n].bytes.data(), static_cast<int32_t>(coded[n].bytes.size())));
        ASSERT_TRUE(b.Decode(pb.data(), coded[n].bytes.data(), static_cast<int32_t>(coded[n].bytes.size())));
        // Compared after each packet, because a difference in one picture would carry into those
        // predicted from it.
        EXPECT_EQ(pa, pb);
        const std::vector<uint8_t> original = video_test::MovingPattern(w, h, n);
        // 30 dB allows a mean squared error of 255 * 255 / 1000, about 65, over the three planes
        // together.
        EXPECT_GE(video_test::Psnr(pa.data(), original.data(), size), 30.0) << n;
    }
}

TEST(VideoTheora, WhatDoesNotFitIsRefusedWithoutANotice)
{
    // Coded before the capture begins, so nothing the encoder logs here is counted below.
    const std::vector<Coded> small = EncodeFrames(160, 128, 1, 100000);
    LogCapture log;
    VideoTheoraDecoder decoder;
    ASSERT_TRUE(decoder.SetFormat(320, 240, F::Yuv420p));
    // A packet of another size decodes against the decoder's own headers: whatever comes out
    // fills only the picture of the decoder's size (the sanitizers watch the buffer's bounds).
    std::vector<uint8_t> picture(F::GetPictureSize(320, 240, F::Yuv420p));
    decoder.Decode(picture.data(), small[0].bytes.data(), static_cast<int32_t>(small[0].bytes.size()));
    const uint8_t junk[] = {0x00, 0xFF, 0x13};
    // The pointer is valid, so the length of 0 alone must cause the refusal.
    EXPECT_FALSE(decoder.Decode(picture.data(), junk, 0));
    decoder.Decode(picture.data(), junk, sizeof junk);
    // Sizes from the wire that no encoder makes.
    for (auto size : {std::pair<int, int>{100, 100}, {0, 240}, {320, -16}, {4096, 240}})
    {
        EXPECT_FALSE(decoder.SetFormat(size.first, size.second, F::Yuv420p));
    }
    // After a refused size the decoder must not go on with the 320x240 format it had before.
    EXPECT_FALSE(
        decoder.Decode(picture.data(), small[0].bytes.data(), static_cast<int32_t>(small[0].bytes.size())));
    EXPECT_EQ(log.Count("Assert"), 0u);

    VideoTheoraEncoder encoder;
    ASSERT_TRUE(encoder.SetFormat(176, 144, F::Yuv420p, 100000, 15));
    // The fill value makes a partly written packet visible when Encode runs out of room.
    std::vector<uint8_t> packet(16, 0xAB);
    bool notKey = false;
    const std::vector<uint8_t> source = video_test::MovingPattern(176, 144, 0);
    EXPECT_EQ(encoder.Encode(packet.data(), source.data(), 16, notKey), -4);
    EXPECT_EQ(packet, std::vector<uint8_t>(16, 0xAB));
    // Never given a format, which has its own result, distinct from the one for a small buffer.
    VideoTheoraEncoder closed;
    EXPECT_EQ(closed.Encode(packet.data(), source.data(), 16, notKey), -1);
}

} // namespace
