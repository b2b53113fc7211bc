// Speaker streams: filing by sequence across the 16-bit wrap, duplicates, late packets, resync,
// sync and silent packets, blocking, bad frame counts, time codes and latency.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/processor/audio_speaker_stream.h"
#include "support/log_capture.h"

namespace
{
constexpr uint32_t kMember = 42;

class SpeakerStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        encoder.reset(CreateAudioEncoder(2));
        ASSERT_TRUE(encoder->Init());
        encoder->SetBitRate(20000);
        stream.SetSampleRate(16000); // the device runs at the codec's rate: 320 samples per packet
        stream.SetDeviceLatency(10.0);
    }

    // A wide-band packet of one 20 ms frame of a 500 Hz tone.
    AudioPacket Packet(uint16_t sequence, uint8_t flags = 0)
    {
        AudioPacket packet;
        packet.senderId = kMember;
        packet.sequence = sequence;
        packet.timeCode = static_cast<uint16_t>(sequence * 20);
        packet.codec = 2;
        packet.frames = 1;
        packet.flags = flags;
        std::vector<float> frame(320);
        for (int i = 0; i < 320; ++i)
            frame[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 500.0 * (sequence * 320 + i) / 16000));
        packet.payloadLength =
            static_cast<uint16_t>(encoder->EncodeFrames(packet.payload, frame.data(), 500, 1));
        return packet;
    }

    // One 20 ms pull of the playback side; the clock advances by 20 ms first.
    const float* Pull()
    {
        nowMs += 20;
        int32_t count = 320;
        const float* block = static_cast<const float*>(stream.GetFrame(&count));
        EXPECT_EQ(count, 320);
        return block;
    }

    uint32_t nowMs = 0xFFFFFF00u; // the clock wraps during the tests
    std::unique_ptr<AudioEncoder> encoder;
    AudioSpeakerStream stream{kMember, [this] { return nowMs; }};
};

TEST_F(SpeakerStreamTest, PlaysInOrderAcrossTheSequenceWrap)
{
    const uint16_t first = 65520;
    for (int i = 0; i < 40; ++i)
    {
        stream.AddPacket(Packet(static_cast<uint16_t>(first + i)));
        const float* block = Pull();
        ASSERT_NE(block, nullptr) << i;
    }
    Pull();
    EXPECT_EQ(stream.PlayedPackets(), 40);
    EXPECT_EQ(stream.EmptySlots(), 1); // the pre-buffer slot before the first packet
}

TEST_F(SpeakerStreamTest, DropsDuplicatesAndReplacesAChangedPacket)
{
    for (int i = 0; i < 10; ++i)
    {
        stream.AddPacket(Packet(static_cast<uint16_t>(100 + i)));
        Pull();
    }
    const int32_t slot = stream.PlaySlot();
    // Five copies of an old, already played packet are duplicates, not late packets: no resync.
    for (int copy = 0; copy < 5; ++copy)
        stream.AddPacket(Packet(102));
    EXPECT_EQ(stream.PlaySlot(), slot);
    // Five distinct packets more than 3 slots late resynchronise the ring.
    for (uint16_t sequence : {100, 101, 103, 104, 105})
    {
        AudioPacket late = Packet(sequence);
        late.timeCode ^= 0x5555; // another packet than the one in the slot
        stream.AddPacket(late);
    }
    EXPECT_NE(stream.PlaySlot(), slot);
    EXPECT_EQ(stream.PlaySlot(), (105 - 1) & 127);
}

TEST_F(SpeakerStreamTest, PacketJustBehindItsSlotMovesThePlaySlotBackAndIsPlayed)
{
    for (int i = 0; i < 5; ++i)
    {
        stream.AddPacket(Packet(static_cast<uint16_t>(200 + i)));
        Pull();
    }
    // 205 is late: its slot is played as missing, then it arrives and 206 follows.
    Pull();
    const int64_t empty = stream.EmptySlots();
    stream.AddPacket(Packet(205));
    stream.AddPacket(Packet(206));
    for (int i = 0; i < 4; ++i)
        Pull();
    EXPECT_EQ(stream.PlayedPackets(), 7);
    EXPECT_GE(stream.EmptySlots(), empty + 1);
}

TEST_F(SpeakerStreamTest, GapOfTheMinimumSilenceResynchronises)
{
    stream.AddPacket(Packet(10));
    Pull();
    Pull();
    nowMs += 500; // no packet for 500 ms
    stream.AddPacket(Packet(90));
    EXPECT_EQ(stream.PlaySlot(), 89);
    EXPECT_TRUE(stream.IsStarted());
}

TEST_F(SpeakerStreamTest, SyncPacketsPlaySilenceAndSilentDataIsDecoded)
{
    stream.AddPacket(Packet(1));
    Pull();
    Pull();
    // A data packet whose frames were silent (within the first 500 ms): decoded and played.
    stream.AddPacket(Packet(2, AudioPacket::kFlagSilent));
    const float* block = Pull();
    ASSERT_NE(block, nullptr);
    double energy = 0;
    for (int i = 0; i < 320; ++i)
        energy += block[i] * block[i];
    EXPECT_GT(energy, 0.1);
    // Sync packets: zeros, and after 500 ms the member is silent (null blocks, decaying meter).
    int silentPulls = 0;
    for (int i = 0; i < 40; ++i)
    {
        AudioPacket sync =
            Packet(static_cast<uint16_t>(3 + i), AudioPacket::kFlagSilent | AudioPacket::kFlagSync);
        sync.payloadLength = 50;
        std::fill(sync.payload, sync.payload + 50, 0);
        stream.AddPacket(sync);
        const float* zeros = Pull();
        if (!zeros)
        {
            ++silentPulls;
            continue;
        }
        if (i > 0)
        {
            for (int k = 0; k < 320; ++k)
                ASSERT_EQ(zeros[k], 0.0f) << i;
        }
    }
    EXPECT_TRUE(stream.IsSilent());
    EXPECT_GT(silentPulls, 10);
    EXPECT_LT(stream.GetLevel(), 0.01);
}

TEST_F(SpeakerStreamTest, BlockingFlushesOnlyWhenTheStateChanges)
{
    for (int i = 0; i < 3; ++i)
        stream.AddPacket(Packet(static_cast<uint16_t>(300 + i)));
    stream.SetBlocked(false); // no change: the filed packets stay
    for (int i = 0; i < 4; ++i)
        Pull();
    EXPECT_EQ(stream.PlayedPackets(), 3);

    stream.AddPacket(Packet(303));
    stream.SetBlocked(true);
    EXPECT_EQ(Pull(), nullptr);
    stream.AddPacket(Packet(304)); // dropped while blocked
    stream.SetBlocked(false);
    Pull();
    Pull();
    EXPECT_EQ(stream.PlayedPackets(), 3);
    stream.AddPacket(Packet(305)); // unblocked: starts again with the next packet
    Pull();
    Pull();
    EXPECT_EQ(stream.PlayedPackets(), 4);
}

TEST_F(SpeakerStreamTest, FrameCountsTheDecodeBufferCannotHoldAreDropped)
{
    LogCapture log;
    for (uint8_t frames : {0, 52, 255})
    {
        AudioPacket packet = Packet(400);
        packet.frames = frames; // 52 x 320 > 16384
        stream.AddPacket(packet);
    }
    EXPECT_EQ(log.Count("frames dropped"), 3u);
    EXPECT_FALSE(stream.IsStarted());
    AudioPacket most = Packet(401);
    most.frames = 51; // 51 x 320 = 16320 fits
    stream.AddPacket(most);
    EXPECT_TRUE(stream.IsStarted());
    for (int i = 0; i < 60; ++i)
        Pull();
    EXPECT_EQ(stream.PlayedPackets(), 1);
}

TEST_F(SpeakerStreamTest, TimeCodeAndLatency)
{
    uint16_t timeCode = 0;
    EXPECT_FALSE(stream.GetTimeCode(&timeCode));          // nothing received yet
    EXPECT_NEAR(stream.LatencyMs(), 5 * 128 / 6.0, 1e-9); // no decoder yet: 128-sample frames at 6000 Hz
    stream.AddPacket(Packet(5));
    EXPECT_DOUBLE_EQ(stream.LatencyMs(), 100.0); // 16000 Hz, latency value 10, 320-sample frames
    Pull();
    Pull();
    ASSERT_TRUE(stream.GetTimeCode(&timeCode));
    // The offset is the transit difference now - time code; the time code adds the latency.
    const uint16_t now16 = static_cast<uint16_t>(nowMs);
    EXPECT_EQ(timeCode, static_cast<uint16_t>(100 + static_cast<uint16_t>(now16 - 100)));
    nowMs += AudioSpeakerStream::kSyncIntervalMs;
    EXPECT_FALSE(stream.GetTimeCode(&timeCode));

    AudioSpeakerStream fresh(kMember, [] { return 0u; });
    fresh.SetDeviceLatency(0.0);
    EXPECT_DOUBLE_EQ(fresh.LatencyMs(), 0.0);
}

TEST_F(SpeakerStreamTest, BitRateCountsTheLastSecond)
{
    EXPECT_EQ(stream.GetBitRate(), -1);
    for (int i = 0; i < 50; ++i)
    {
        AudioPacket packet = Packet(static_cast<uint16_t>(i));
        packet.payloadLength = 36; // 50 x (36 + 14) bytes per second and the datagrams' overhead
        stream.AddPacket(packet);
        Pull();
    }
    const int32_t bitRate = stream.GetBitRate();
    EXPECT_GE(bitRate, 20000); // at least payload and header: 50 x 50 bytes per second
    EXPECT_LE(bitRate, 40000);
    nowMs += 1000;
    EXPECT_EQ(stream.GetBitRate(), -1);
}
} // namespace
