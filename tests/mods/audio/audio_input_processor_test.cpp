// Audio input processing and packetising: ring filling, time codes, skips, silence, calibration, sync
// packets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_tool_support.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/filter/audio_dc_filter.h"
#include "mods/audio/processor/audio_input_processor.h"
#include "mods/audio/processor/audio_packetizer.h"
#include "support/client_pieces.h"
#include "support/log_capture.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);
// The thresholds live in the profile: a profile file of the test's own.
class ProfileEnvironment : public ::testing::Environment
{
public:
    // The folder is a member of the environment, so the profile's directory lasts as long as the
    // environment does, beyond each single test.
    void SetUp() override { ASSERT_TRUE(Config::GetInstance()->Load(folder.File("profile.ini"))); }
    TempFolder folder;
};
::testing::Environment* const profile = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

// Describes a capture stream for ProcessInput and SkipPacket. The tests vary just the rate and the
// channel count; the remaining fields keep their defaults.
AudioStreamParameters Capture(double rate, int32_t channels)
{
    AudioStreamParameters p;
    p.sampleRate = rate;
    p.channels = channels;
    p.latencyS = 0.08;
    return p;
}

// Makes interleaved samples of a 300 Hz tone with the same value in each channel. start is the
// absolute frame number of the first sample, so blocks made with consecutive starts join without a
// phase jump. An amplitude of 0 gives digital silence; the amplitude has to stay below 32768 for
// the cast to int16_t to hold.
std::vector<int16_t> ToneBlock(int32_t frames, int32_t channels, double rate, int64_t start,
                               double amplitude = 8000)
{
    std::vector<int16_t> block(static_cast<size_t>(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
    {
        const int16_t v = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 300.0 * (start + i) / rate));
        for (int32_t c = 0; c < channels; ++c)
            block[static_cast<size_t>(i) * channels + c] = v;
    }
    return block;
}

// Gives each test a fresh processor on a hand-driven clock. The lambda reads nowMs at each call,
// so a test moves time by changing the member. nowMs is declared before input and is therefore set
// before the processor can ask for the time.
class InputProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Config is one object for the whole program, and the calibration test stores new
        // thresholds in it. Resetting them here keeps the tests independent of their order.
        Config::GetInstance()->SetAudioSdEnergyThreshold(0);
        Config::GetInstance()->SetAudioSdEnergyChangeThreshold(0);
        Config::GetInstance()->SetAudioSdZcrThreshold(0);
    }
    uint32_t nowMs = 100000;
    AudioInputProcessor input{nullptr, [this] { return nowMs; }};
};

TEST_F(InputProcessorTest, StereoAt48kFillsTheWideBandRingByThirds)
{
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    const AudioStreamParameters p = Capture(48000, 2);
    int blocks = 0;
    while (input.FramesAvailable() == 0)
    {
        const std::vector<int16_t> block = ToneBlock(128, 2, 48000, blocks * 128);
        input.ProcessInput(block.data(), 128, p);
        ++blocks;
        // Ends the test if frames never become available; without it the loop would not stop.
        ASSERT_LT(blocks, 20);
    }
    EXPECT_EQ(blocks, 8); // 320 samples after about 7.5 blocks of 42 or 43
    EXPECT_EQ(input.FrameSize(), 320);
    EXPECT_DOUBLE_EQ(input.FrameDuration(), 20.0);
}

// The time code counts milliseconds of audio less the coder delay, modulo 65536. For codec index 1
// the first 20 ms frame gives 20 - 34 = -14, which is 65522 as an unsigned 16-bit value.
TEST_F(InputProcessorTest, FirstPacketAfterResetCarriesTheCoderDelay)
{
    struct Case
    {
        int32_t codecIndex;
        int32_t rate;
        uint16_t firstTimeCode;
    };
    const Case cases[] = {{1, 16000, 65522}, {0, 8000, 65526}}; // 20 - 34 and 20 - 30
    for (const Case& c : cases)
    {
        // The clock stands still at 5 and that value appears in no expected time code: they follow
        // from the audio consumed, not from the time of day.
        AudioInputProcessor processor(nullptr, [] { return 5u; });
        ASSERT_TRUE(processor.Prepare());
        ASSERT_TRUE(processor.SetEncoder(c.codecIndex));
        processor.Reset();
        const AudioStreamParameters p = Capture(c.rate, 1);
        const int32_t frame = processor.FrameSize();
        // Three frames cover both calls below: one for EncodePacket and two for SkipPacket.
        const std::vector<int16_t> block = ToneBlock(frame * 3, 1, c.rate, 0);
        processor.ProcessInput(block.data(), frame * 3, p);
        uint8_t packet[500];
        uint16_t timeCode = 0;
        ASSERT_GT(processor.EncodePacket(packet, 500, 1, &timeCode, p), 0);
        EXPECT_EQ(timeCode, c.firstTimeCode) << c.codecIndex;
        ASSERT_GT(processor.SkipPacket(500, 2, &timeCode, p), 0);
        // Skipped frames advance the time code just as encoded ones do. The cast is needed because
        // the sum passes the 16-bit end: 65522 + 40 = 65562 becomes 26.
        EXPECT_EQ(timeCode, static_cast<uint16_t>(c.firstTimeCode + 40)) << c.codecIndex;
    }
}

TEST_F(InputProcessorTest, SkipPacketReportsTheBytesAtTheCurrentRate)
{
    struct Case
    {
        int32_t frames;
        int32_t bitRate;
        int32_t capacity;
        int32_t bytes;
    };
    // Bytes are bit rate times duration divided by 8, limited by the capacity: two frames at 10000
    // bit/s last 40 ms and give 50 bytes. Four frames at 40000 bit/s would need 400, so a capacity
    // of 100 cuts the result to 100.
    const Case cases[] = {
        {2, 10000, 500, 50}, {1, 20000, 500, 50}, {4, 40000, 500, 400}, {4, 40000, 100, 100}};
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    const AudioStreamParameters p = Capture(16000, 1);
    for (const Case& c : cases)
    {
        input.SetBitRate(c.bitRate);
        const std::vector<int16_t> block(static_cast<size_t>(320) * c.frames, 0);
        input.ProcessInput(block.data(), 320 * c.frames, p);
        uint16_t timeCode = 0;
        EXPECT_EQ(input.SkipPacket(c.capacity, c.frames, &timeCode, p), c.bytes)
            << c.frames << " " << c.bitRate;
        // The frames are consumed in full even when the capacity limited the byte count, so each
        // case starts with an empty ring.
        EXPECT_EQ(input.FramesAvailable(), 0);
    }
    uint16_t timeCode = 0;
    EXPECT_EQ(input.SkipPacket(500, 1, &timeCode, p), 0); // nothing buffered
}

// Encodes the same tone twice, once through the ring and once from a plain vector, and compares
// the bytes. Packet 409 starts at sample 130880, so 192 of its samples lie before the ring's end
// at 131072 and 128 after it.
TEST_F(InputProcessorTest, PacketsAcrossTheRingEndAreEncodedFromContiguousSamples)
{
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    input.SetBitRate(20000);
    // The factory is asked for 2 where SetEncoder takes 1. The two calls number the codecs
    // differently, and the byte comparison below holds only if both name the same coder.
    std::unique_ptr<AudioEncoder> reference(CreateAudioEncoder(2));
    ASSERT_TRUE(reference->Init());
    reference->SetBitRate(20000);
    AudioDCFilter filter;
    const AudioStreamParameters p = Capture(16000, 1);
    int64_t position = 0;
    int packets = 0;
    std::vector<float> pending;
    // 131072 / 320 = 409.6: packet 409 wraps.
    while (packets < 420)
    {
        // A 300 Hz tone at 16 kHz completes exactly six periods in 320 samples, so at constant
        // amplitude every frame would be identical. Changing the amplitude with the position makes
        // a frame read from the wrong place show up.
        std::vector<int16_t> block = ToneBlock(128, 1, 16000, position, 6000 + (position % 3000));
        input.ProcessInput(block.data(), 128, p);
        std::vector<float> expected(128);
        for (int i = 0; i < 128; ++i)
            expected[i] = block[i] / 32768.0f;
        // Repeats the processor's own preparation, scaling to floats and then DC filtering, in the
        // same block sizes. One filter and one encoder serve the whole run, so that their history
        // matches the processor's.
        filter.Process(expected.data(), 128, 1);
        pending.insert(pending.end(), expected.begin(), expected.end());
        position += 128;
        // Blocks of 128 do not divide a frame of 320, so samples are left over: three blocks give
        // one packet and leave 64. Both sides consume 320 samples per packet, which keeps pending
        // in step with the ring.
        while (input.FramesAvailable() >= 1)
        {
            uint8_t got[500], want[500];
            uint16_t timeCode = 0;
            const int32_t length = input.EncodePacket(got, 500, 1, &timeCode, p);
            const int32_t wantLength = reference->EncodeFrames(want, pending.data(), 500, 1);
            pending.erase(pending.begin(), pending.begin() + 320);
            // The lengths are compared first because length bounds the memcmp; the bytes of both
            // buffers beyond it are not initialised.
            ASSERT_EQ(length, wantLength) << packets;
            ASSERT_EQ(0, std::memcmp(got, want, static_cast<size_t>(length))) << packets;
            ++packets;
        }
    }
}

TEST_F(InputProcessorTest, SilenceDecisionsAndCalibration)
{
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    const AudioStreamParameters p = Capture(16000, 1);
    // Thresholds that make quiet noise silent.
    Config::GetInstance()->SetAudioSdEnergyThreshold(0.5);
    Config::GetInstance()->SetAudioSdEnergyChangeThreshold(0.5);
    Config::GetInstance()->SetAudioSdZcrThreshold(-1);
    // The profile changed after the processor was built, so the processor is told to read the
    // thresholds again.
    input.ReloadThresholds();
    std::vector<int16_t> quiet(320, 0);
    input.ProcessInput(quiet.data(), 320, p);
    EXPECT_TRUE(input.IsSilent(0));
    input.SetSilenceDetection(false);
    EXPECT_FALSE(input.IsSilent(0)); // detection off, no calibration: never silent
    input.SetSilenceDetection(true);
    uint16_t skipped = 0;
    // Drops the quiet frame, so that the calibration starts with an empty ring and judges the
    // noise alone.
    input.SkipPacket(500, 1, &skipped, p);

    // A timed calibration of 100 ms: five frames are silent, then the thresholds are stored.
    input.StartTimedCalibration(100);
    // The block holds six whole periods, so feeding it repeatedly yields a continuous tone.
    const std::vector<int16_t> noise = ToneBlock(320, 1, 16000, 0, 300);
    for (int frame = 0; frame < 5; ++frame)
    {
        uint16_t timeCode = 0;
        input.ProcessInput(noise.data(), 320, p);
        EXPECT_TRUE(input.IsSilent(0)) << frame;
        // Calibration is over once the fifth frame has been judged, yet that frame is still
        // reported silent: 5 times 20 ms make up the 100 ms.
        EXPECT_EQ(input.IsCalibrating(), frame < 4) << frame;
        input.SkipPacket(500, 1, &timeCode, p);
    }
    const AudioSilenceThresholds stored = input.SilenceDetector().Thresholds();
    EXPECT_GT(stored.energy, 0.0);
    EXPECT_EQ(Config::GetInstance()->GetAudioSdEnergyThreshold(), stored.energy);
    EXPECT_EQ(Config::GetInstance()->GetAudioSdEnergyChangeThreshold(), stored.change);
    EXPECT_EQ(Config::GetInstance()->GetAudioSdZcrThreshold(), stored.zeroCrossing);
    // A loud tone is speech for the calibrated detector.
    const std::vector<int16_t> loud = ToneBlock(320, 1, 16000, 0, 20000);
    // This frame is left in the ring on purpose: the manual calibration below reports the very
    // same frame as silent.
    input.ProcessInput(loud.data(), 320, p);
    EXPECT_FALSE(input.IsSilent(0));

    // Manual calibration: every frame silent until it ends.
    input.SetManualCalibration(true);
    EXPECT_TRUE(input.IsSilent(0));
    input.SetManualCalibration(false);
    EXPECT_FALSE(input.IsCalibrating());
}

// A refused block must leave no samples behind, which the frame counts after each attempt show.
TEST_F(InputProcessorTest, RefusesBadCodecsAndOversizedBlocksBeforeWriting)
{
    LogCapture log;
    ASSERT_TRUE(input.Prepare());
    EXPECT_FALSE(input.SetEncoder(2));
    EXPECT_FALSE(input.SetEncoder(-1));
    EXPECT_TRUE(log.Contains("illegal codec index"));
    EXPECT_FALSE(input.HasEncoder());
    ASSERT_TRUE(input.SetEncoder(0));
    const AudioStreamParameters p = Capture(8000, 2);
    // One frame above the limit. The limit counts frames rather than values: the stereo block
    // holds 262146 values, but the message names 131073.
    std::vector<int16_t> huge(static_cast<size_t>(131073) * 2, 1000);
    input.ProcessInput(huge.data(), 131073, p);
    EXPECT_TRUE(log.Contains("sampleCount 131073 too high, should be <= 131072"));
    input.ProcessInput(huge.data(), 20000, p); // 40000 values: more than the scratch holds
    EXPECT_EQ(input.FramesAvailable(), 0);
    input.ProcessInput(huge.data(), 16000, p);
    // 16000 frames at 8000 Hz are two seconds, thus 100 frames of 20 ms. A remainder of the
    // refused blocks would raise the count.
    EXPECT_EQ(input.FramesAvailable(), 100);
}

// The captured count of 10000 is well below the ring's 131072, so the check has to use the count
// after conversion.
TEST_F(InputProcessorTest, ABlockWhoseConvertedSamplesOverrunTheRingIsRefusedBeforeWriting)
{
    LogCapture log;
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    // A device at 1000 Hz: every captured frame becomes 16 encoder samples.
    const AudioStreamParameters p = Capture(1000, 1);
    const std::vector<int16_t> block(10000, 1000);
    input.ProcessInput(block.data(), 10000, p); // 160000 samples: more than the ring holds
    EXPECT_TRUE(log.Contains("buffer limit exceeded."));
    EXPECT_EQ(input.FramesAvailable(), 0);
    input.ProcessInput(block.data(), 5000, p); // 80000 samples fit
    // 80000 samples divided by 320 per frame.
    EXPECT_EQ(input.FramesAvailable(), 250);
}

// The offset is the audio time consumed minus the clock, kept in 16 bits: 20 - 100000 = -99980,
// which wraps to 31092.
TEST_F(InputProcessorTest, OwnTimeOffsetFollowsTheClockWithinItsWindow)
{
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    const AudioStreamParameters p = Capture(16000, 1);
    const std::vector<int16_t> block(320, 0);
    uint16_t timeCode = 0;
    input.ProcessInput(block.data(), 320, p);
    input.SkipPacket(500, 1, &timeCode, p);
    EXPECT_EQ(input.OwnTimeOffset(), static_cast<int16_t>(20 - 100000));
    // A late clock within the window keeps the offset; a clock that runs ahead re-bases it.
    nowMs += 20 + 300;
    // The clock has moved 320 ms for 20 ms of audio. The 300 ms of lateness are tolerated and the
    // offset stays.
    input.ProcessInput(block.data(), 320, p);
    input.SkipPacket(500, 1, &timeCode, p);
    EXPECT_EQ(input.OwnTimeOffset(), static_cast<int16_t>(20 - 100000));
    nowMs -= 1000;
    input.ProcessInput(block.data(), 320, p);
    input.SkipPacket(500, 1, &timeCode, p);
    // The clock now reads 99320 and 60 ms of audio are consumed, so the new offset is 31812, a
    // jump of 720 from the old one.
    EXPECT_EQ(input.OwnTimeOffset(), static_cast<int16_t>(60 - nowMs));
}

TEST(AudioPacketizer, FramesPerPacketFollowTheGrantedRate)
{
    // The rates sit on both sides of each switch: one frame from 35000 up, two from 18000, three
    // from 10001, four below that.
    const int32_t cases[][2] = {{40000, 1}, {35000, 1}, {34999, 2}, {20000, 2}, {18000, 2},
                                {17999, 3}, {10001, 3}, {10000, 4}, {0, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioPacketizer::FramesPerPacketFor(c[0]), c[1]) << c[0];
}

TEST(AudioPacketizer, SilenceTurnsIntoSyncPacketsAfterTheMinimumAndVoiceReturnsAtOnce)
{
    // Set before the processor is built, since this test does not call ReloadThresholds.
    Config::GetInstance()->SetAudioSdEnergyThreshold(0.02);
    Config::GetInstance()->SetAudioSdEnergyChangeThreshold(0.5);
    Config::GetInstance()->SetAudioSdZcrThreshold(-1);
    AudioInputProcessor input(nullptr, [] { return 0u; });
    std::vector<AudioPacket> packets;
    // packets and input are declared before the packetizer and so outlive it, which the reference
    // and the pointer it holds require.
    AudioPacketizer packetizer(&input, [&packets](const AudioPacket& packet) { packets.push_back(packet); });
    ASSERT_TRUE(input.Prepare());
    ASSERT_TRUE(input.SetEncoder(1));
    packetizer.Start(65530); // runs across the 16-bit wrap
    packetizer.SetCodecType(2);
    packetizer.SetOwnMemberId(77);
    // At 20000 bit/s a 40 ms packet may take 100 bytes, of which the encoder's 11600 bit/s use 58.
    packetizer.SetBitRate(20000); // two frames per packet, encoder at 11600 bit/s
    ASSERT_EQ(packetizer.FramesPerPacket(), 2);
    const AudioStreamParameters p = Capture(16000, 1);
    int64_t position = 0;
    // Feeds blocks of 8 ms and carries the position on between calls. The durations used are
    // multiples of both 8 and 40 ms, so no packet mixes talk with silence.
    auto feed = [&](int32_t ms, double amplitude)
    {
        for (int32_t i = 0; i < ms * 16 / 128; ++i, position += 128)
        {
            const std::vector<int16_t> block = ToneBlock(128, 1, 16000, position, amplitude);
            packetizer.ProcessCapture(block.data(), 128, p);
        }
    };
    feed(400, 12000); // talking: 10 packets of 40 ms
    feed(1200, 0);    // silence: 30 packets
    feed(400, 12000); // talking again
    ASSERT_EQ(packets.size(), 50u);
    for (size_t i = 0; i < packets.size(); ++i)
    {
        const AudioPacket& packet = packets[i];
        // The number passes the 16-bit end at i = 6, where 65536 becomes 0.
        EXPECT_EQ(packet.sequence, static_cast<uint16_t>(65530 + i)) << i;
        EXPECT_EQ(packet.senderId, 77u);
        EXPECT_EQ(packet.codec, 2);
        EXPECT_EQ(packet.frames, 2);
        if (i > 0)
        {
            // The step holds for sync packets too, so the time line has no gap where audio is
            // replaced.
            EXPECT_EQ(static_cast<uint16_t>(packet.timeCode - packets[i - 1].timeCode), 40) << i;
        }
    }
    EXPECT_EQ(packets[0].timeCode, static_cast<uint16_t>(40 - 34));
    // Talking, then silent audio packets while the silence lasts at most 500 ms, then sync
    // packets as large as the audio would have been (40 ms at 11600 bit/s: 58 bytes).
    for (size_t i = 0; i < 10; ++i)
        EXPECT_FALSE(packets[i].sync || packets[i].flags != 0) << i;
    // Zero stands for not found, which is unambiguous because the search begins at packet 10.
    size_t firstSync = 0;
    for (size_t i = 10; i < 40 && !firstSync; ++i)
    {
        if (packets[i].sync)
            firstSync = i;
        else
            EXPECT_EQ(packets[i].flags, AudioPacket::kFlagSilent) << i;
    }
    EXPECT_EQ(firstSync, 10u + 12u); // 12 silent packets reach 480 ms; the 13th passes 500 and goes as sync
    for (size_t i = firstSync; i < 40; ++i)
    {
        EXPECT_TRUE(packets[i].sync) << i;
        EXPECT_EQ(packets[i].flags, AudioPacket::kFlagSilent);
        EXPECT_EQ(packets[i].payloadLength, 58) << i;
        for (int b = 0; b < packets[i].payloadLength; ++b)
            ASSERT_EQ(packets[i].payload[b], 0);
    }
    for (size_t i = 40; i < 50; ++i)
        EXPECT_FALSE(packets[i].sync) << i;
    // The first packet of renewed speech already carries no silent flag: the minimum duration
    // delays the change to sync packets, not the return to voice.
    EXPECT_EQ(packets[40].flags, 0);
    // The profile is shared with the other tests, so the thresholds go back to zero.
    Config::GetInstance()->SetAudioSdEnergyThreshold(0);
    Config::GetInstance()->SetAudioSdEnergyChangeThreshold(0);
    Config::GetInstance()->SetAudioSdZcrThreshold(0);
}
} // namespace
