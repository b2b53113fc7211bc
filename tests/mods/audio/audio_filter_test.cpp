// DC filter, normaliser, level meter, silence detector and echo canceller: the worked values and edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mods/audio/filter/audio_dc_filter.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/filter/audio_level_meter.h"
#include "mods/audio/filter/audio_normalizer.h"
#include "mods/audio/filter/audio_silence_detector.h"
#include "support/log_capture.h"

namespace
{
TEST(AudioDCFilter, ConstantInputDecaysToZero)
{
    AudioDCFilter filter;
    std::vector<float> block(48000, 0.5f);
    filter.Process(block.data(), 48000, 1);
    EXPECT_NEAR(block[0], 0.5f - 0.5f * 4.567e-6f, 1e-7); // the first step of the tracker
    EXPECT_LT(std::fabs(block.back()), 0.01f);
    std::vector<float> more(48000, 0.5f);
    filter.Process(more.data(), 48000, 1);
    EXPECT_LT(std::fabs(more.back()), 1e-3f);
}

TEST(AudioNormalizer, ConstructionValues)
{
    AudioNormalizer normalizer;
    EXPECT_NEAR(normalizer.AttackStep(), 0.00045351, 1e-8);
    EXPECT_NEAR(normalizer.ReleaseStep(), 0.000056689, 1e-9);
    EXPECT_DOUBLE_EQ(normalizer.Smoothing(), 0.05);
    EXPECT_DOUBLE_EQ(normalizer.Gain(), 1.0);
}

TEST(AudioNormalizer, LoudInputPullsTheGainTowardsTheTargetThenReleases)
{
    AudioNormalizer normalizer;
    std::vector<float> loud(44100, 0.9f);
    // Frame by frame: the envelope rises towards 0.9, the gain falls by (level - target) x attack step.
    float first = 0.9f;
    normalizer.Process(&first, 1, 1);
    const double envelope = 0.05 * 0.9;
    EXPECT_NEAR(normalizer.Envelope(), envelope, 1e-7);
    EXPECT_DOUBLE_EQ(normalizer.Gain(), 1.0); // level 0.09 is below the target
    normalizer.Process(loud.data(), 44100, 1);
    EXPECT_NEAR(normalizer.Envelope(), 0.9, 1e-6);
    EXPECT_NEAR(normalizer.Gain(), 0.8 / 1.8, 1e-3);
    for (float v : loud)
        ASSERT_LE(std::fabs(v), 1.0f);
    EXPECT_NEAR(loud.back(), 0.9 * 0.8 / 1.8, 1e-3);

    // Silence afterwards: the gain rises by the release step per frame and stops at exactly 1.
    std::vector<float> silence(44100 * 3, 0.0f);
    normalizer.Process(silence.data(), static_cast<int32_t>(silence.size()), 1);
    EXPECT_EQ(normalizer.Gain(), 1.0);
}

TEST(AudioNormalizer, ScaleIsAppliedAndTheOutputClips)
{
    AudioNormalizer normalizer;
    normalizer.Configure(0.0001, 3.0, 0.8);
    normalizer.SetScale(3.0);
    std::vector<float> samples = {0.5f, -0.5f, 0.5f, -0.5f};
    normalizer.Process(samples.data(), 2, 2);
    for (float v : samples)
        EXPECT_EQ(std::fabs(v), 1.0f); // 1.5 before the limiter caught up: clipped
}

TEST(AudioLevelMeter, HalvesEvery100Milliseconds)
{
    struct Case
    {
        int32_t silentFrames;
        double level;
    };
    const Case cases[] = {{0, 1.0}, {4800, 0.5}, {9600, 0.25}, {2400, std::sqrt(0.5)}};
    for (const Case& c : cases)
    {
        AudioLevelMeter meter;
        meter.sampleRate = 48000;
        std::vector<float> full(128, 0.0f);
        full[5] = -1.0f;
        meter.Process(full.data(), 128, 1);
        EXPECT_DOUBLE_EQ(meter.level, 1.0);
        meter.Process(nullptr, c.silentFrames, 1); // null: silence
        EXPECT_NEAR(meter.level, c.level, 1e-9) << c.silentFrames;
    }
}

// One meter over blocks of changing length and rate decays by each block's own length; a NaN
// sample does not count as a peak.
TEST(AudioLevelMeter, DecayFollowsEachBlocksLengthAndRate)
{
    struct Step
    {
        double rate;
        int32_t frames;
        double level; // after the step
    };
    const Step steps[] = {
        {48000, 4800, 0.5},
        {48000, 2400, 0.5 * std::sqrt(0.5)},
        {16000, 1600, 0.25 * std::sqrt(0.5)},
        {16000, 1600, 0.125 * std::sqrt(0.5)},
        {48000, 4800, 0.0625 * std::sqrt(0.5)},
        {16000, 4800, 0.0078125 * std::sqrt(0.5)}}; // the same length at a third of the rate
    AudioLevelMeter meter;
    meter.sampleRate = 48000;
    std::vector<float> peak = {0.25f, std::nanf(""), -1.0f};
    meter.Process(peak.data(), 3, 1);
    ASSERT_DOUBLE_EQ(meter.level, 1.0);
    for (const Step& step : steps)
    {
        meter.sampleRate = step.rate;
        meter.Process(nullptr, step.frames, 1);
        EXPECT_NEAR(meter.level, step.level, 1e-9) << step.rate << " Hz, " << step.frames << " frames";
    }
    std::vector<float> quiet = {std::nanf(""), 0.01f};
    meter.Process(quiet.data(), 1, 2);
    EXPECT_DOUBLE_EQ(meter.level, 0.01f) << "the block's peak beside a NaN, above the decayed level";
}

TEST(AudioSilenceDetector, FeaturesAndDecision)
{
    AudioSilenceDetector detector;
    // Zero frames: energy 0, change 0, zcr 0; not silent when the zcr threshold is 0.
    std::vector<float> zeros(160, 0.0f);
    EXPECT_FALSE(detector.Analyse(zeros.data(), 160, 8000, 1));

    // One calibration frame: thresholds equal its features.
    std::vector<float> noise = {0.01f, -0.01f, 0.02f, -0.02f};
    detector.StartCalibration();
    EXPECT_TRUE(detector.Analyse(noise.data(), 4, 8000, 1));
    const AudioSilenceThresholds t = detector.FinishCalibration();
    EXPECT_NEAR(t.energy, 0.015, 1e-9);                           // (0.01+0.01+0.02+0.02)/4
    EXPECT_NEAR(t.change, (0.01 + 0.02 + 0.03 + 0.04) / 4, 1e-8); // from previous = 0
    EXPECT_NEAR(t.zeroCrossing, 8000.0 * 3 / 4, 1e-9);
    EXPECT_FALSE(detector.IsCalibrating());

    struct Case
    {
        std::vector<float> frame;
        bool silent;
    };
    detector.SetThresholds(0.1, 0.2, 1000.0);
    const Case cases[] = {
        {{0.01f, -0.01f, 0.01f, -0.01f}, true}, // quiet, alternating: background
        {{0.5f, -0.5f, 0.5f, -0.5f}, false},    // too loud
        {{0.05f, 0.05f, 0.05f, 0.05f}, false},  // no crossings
        {{0.09f, -0.09f, 0.09f, -0.09f}, true}, // energy 0.09, change 0.1575, zcr 6000: all three below/above
        {{0.0f, 0.0f, 0.0f, 0.0f}, false},      // zcr 0 is not above 1000
        {{0.05f, -0.19f, 0.05f, -0.19f}, false}, // energy 0.12 too high
    };
    for (const Case& c : cases)
        EXPECT_EQ(detector.Analyse(c.frame.data(), 4, 8000, 1), c.silent) << c.frame[0] << " " << c.frame[1];
}

TEST(AudioSilenceDetector, ToleranceSpreadsTheThresholds)
{
    AudioSilenceDetector detector;
    detector.SetTolerances(1.7, 5.5, 10.0);
    detector.StartCalibration();
    const std::vector<float> a = {0.01f, -0.01f}, b = {0.03f, -0.03f};
    detector.Analyse(a.data(), 2, 1000, 1); // energy 0.01, change 0.015, zcr 500
    detector.Analyse(b.data(), 2, 1000, 1); // energy 0.03, change 0.045, zcr 500
    const AudioSilenceThresholds t = detector.FinishCalibration();
    EXPECT_NEAR(t.energy, 0.02 + 0.01 * 1.7, 1e-7);
    EXPECT_NEAR(t.change, 0.03 + 0.015 * 5.5, 1e-7);
    EXPECT_NEAR(t.zeroCrossing, 500.0, 1e-7);
    // No frames: the previous thresholds stay (no division by zero).
    detector.SetThresholds(1, 2, 3);
    detector.StartCalibration();
    const AudioSilenceThresholds kept = detector.FinishCalibration();
    EXPECT_EQ(kept.energy, 1);
    EXPECT_EQ(kept.change, 2);
    EXPECT_EQ(kept.zeroCrossing, 3);
}

TEST(AudioEchoCanceller, AllSwitchesOffLeavesTheMicrophoneUntouched)
{
    AudioEchoCanceller canceller;
    canceller.SetEchoCancellation(false);
    canceller.SetNoiseSuppression(false);
    canceller.SetDereverberation(false);
    canceller.SetRates(16000, 48000);
    EXPECT_FALSE(canceller.HasPreprocessor());
    std::vector<float> playback(256, 0.3f);
    for (int block = 0; block < 50; ++block)
    {
        canceller.AddOutputFrame(playback.data(), 128, 2);
        std::vector<float> mic(43), copy;
        for (int i = 0; i < 43; ++i)
            mic[i] = 0.001f * (i + block);
        copy = mic;
        canceller.Apply(mic.data(), 43);
        ASSERT_EQ(mic, copy) << block;
    }
}

TEST(AudioEchoCanceller, ReferenceIsDownMixedAndConverted)
{
    AudioEchoCanceller canceller;
    canceller.SetRates(16000, 48000);
    std::vector<float> playback(256, 0.1f);
    int32_t previous = 0, total = 0;
    for (int block = 0; block < 6; ++block)
    {
        canceller.AddOutputFrame(playback.data(), 128, 2);
        const int32_t added = (canceller.ReferenceWriteIndex() - previous) & AudioEchoCanceller::kMask;
        EXPECT_TRUE(added == 42 || added == 43) << added;
        total += added;
        previous = canceller.ReferenceWriteIndex();
    }
    EXPECT_EQ(total, 256);
    // Equal rates: copied one to one.
    canceller.SetRates(16000, 16000);
    canceller.AddOutputFrame(playback.data(), 128, 1);
    EXPECT_EQ(canceller.ReferenceWriteIndex(), 128);
}

TEST(AudioEchoCanceller, OversizedReferenceBlocksAreRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        double processingRate, playbackRate;
        int32_t leadFrames; // moves the write index near the ring's end first
        int32_t frames, channels;
        bool accepted;
    };
    const Case cases[] = {
        {16000, 16000, 16000, 8192, 2, true},  // the down-mix buffer's whole size
        {16000, 16000, 16000, 8193, 2, false}, // one frame more than the down-mix buffer
        {16000, 16000, 16000, 16384, 1, true}, // the whole ring, copied
        {16000, 16000, 16000, 16385, 1, false},
        {48000, 8000, 2730, 2700, 1, true},  // six times up: 16200 samples fit the overflow area
        {48000, 8000, 2730, 2800, 1, false}, // 16800 would run past it (and past the buffer)
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        AudioEchoCanceller canceller;
        canceller.SetRates(c.processingRate, c.playbackRate);
        const std::vector<float> lead(static_cast<size_t>(c.leadFrames), 0.1f);
        canceller.AddOutputFrame(lead.data(), c.leadFrames, 1);
        const int32_t before = canceller.ReferenceWriteIndex();
        ASSERT_GE(before, 16000);
        std::vector<float> block(static_cast<size_t>(c.frames) * c.channels, 0.25f);
        canceller.AddOutputFrame(block.data(), c.frames, c.channels);
        EXPECT_EQ(log.Contains("buffer limit exceeded."), !c.accepted) << c.frames << "x" << c.channels;
        if (!c.accepted)
            EXPECT_EQ(canceller.ReferenceWriteIndex(), before) << c.frames << "x" << c.channels;
        else if (c.processingRate == c.playbackRate)
            EXPECT_EQ(canceller.ReferenceWriteIndex(), (before + c.frames) & AudioEchoCanceller::kMask);
        else
            EXPECT_NEAR((canceller.ReferenceWriteIndex() - before) & AudioEchoCanceller::kMask, 16200, 2);
    }
}

TEST(AudioEchoCanceller, MicrophonePassesUntilCleanedSamplesExist)
{
    AudioEchoCanceller canceller;
    canceller.SetRates(16000, 16000);
    std::vector<float> mic(100, 0.25f);
    canceller.Apply(mic.data(), 100); // nothing played and nothing processed yet
    for (float v : mic)
        ASSERT_EQ(v, 0.25f);
    // The reference lags by more than 100 ms: the drift rule moves it by 50 ms steps.
    for (int i = 0; i < 20; ++i)
    {
        std::vector<float> more(100, 0.25f);
        canceller.Apply(more.data(), 100);
    }
    const int32_t drift =
        (canceller.ReferenceWriteIndex() - canceller.CaptureWriteIndex()) & AudioEchoCanceller::kMask;
    const int32_t signedDrift = drift >= 8192 ? drift - 16384 : drift;
    EXPECT_GT(signedDrift, -1600);
    EXPECT_NE(canceller.ReferenceWriteIndex(), 0);
}

// A reference that starts late (the playback behind the microphone) does not hold the cleaned
// microphone back: a click comes out within a frame and a block, however late the reference.
TEST(AudioEchoCanceller, AReferenceBehindTheMicrophoneDoesNotDelayIt)
{
    for (int lateBlocks : {0, 4, 8, 12}) // 0 to 96 ms at 16 kHz
    {
        AudioEchoCanceller canceller;
        canceller.SetRates(16000, 16000);
        const std::vector<float> silence(128, 0.0f);
        const int64_t clickAt = 200 * 128 + 5;
        int64_t heardAt = -1, position = 0;
        for (int block = 0; block < 300; ++block, position += 128)
        {
            if (block >= lateBlocks)
                canceller.AddOutputFrame(silence.data(), 128, 1);
            std::vector<float> mic(128, 0.0f);
            if (clickAt >= position && clickAt < position + 128)
                mic[static_cast<size_t>(clickAt - position)] = 0.8f;
            canceller.Apply(mic.data(), 128);
            for (int i = 0; i < 128 && heardAt < 0; ++i)
            {
                if (std::fabs(mic[static_cast<size_t>(i)]) > 0.1f && position + i >= clickAt)
                    heardAt = position + i;
            }
        }
        ASSERT_GE(heardAt, 0) << lateBlocks;
        EXPECT_LE(heardAt - clickAt, 256 + 128) << "reference " << lateBlocks * 8 << " ms late";
    }
}

TEST(AudioEchoCanceller, SwitchingClearsTheRings)
{
    AudioEchoCanceller canceller;
    canceller.SetRates(16000, 16000);
    std::vector<float> block(128, 0.2f);
    canceller.AddOutputFrame(block.data(), 128, 1);
    canceller.Apply(block.data(), 128);
    ASSERT_EQ(canceller.ReferenceWriteIndex(), 128);
    canceller.SetNoiseSuppression(false);
    EXPECT_EQ(canceller.ReferenceWriteIndex(), 0);
    EXPECT_EQ(canceller.CaptureWriteIndex(), 0);
    canceller.AddOutputFrame(block.data(), 128, 1);
    canceller.SetNoiseSuppression(true);
    EXPECT_EQ(canceller.ReferenceWriteIndex(), 0);
    EXPECT_TRUE(canceller.HasPreprocessor());
}

// The echo of a noise far end, 30 samples late at half its level, in the microphone: the
// canceller learns it, is spared while nothing is played for longer than its filter, and
// removes the echo again from the first frames once the far end sounds again.
TEST(AudioEchoCanceller, SilenceOnTheFarEndSparesTheCancellerAndKeepsWhatItLearnt)
{
    AudioEchoCanceller canceller;
    canceller.SetNoiseSuppression(false);
    canceller.SetDereverberation(false);
    canceller.SetRates(16000, 16000);
    uint32_t seed = 1;
    std::vector<float> far(30, 0.0f); // the delay line of the echo path
    // Plays `blocks` blocks of 128 samples (noise or silence) and returns the energy of the
    // cleaned microphone over those blocks beside the energy of the echo in them.
    auto run = [&](int blocks, bool sound, double* echoEnergy)
    {
        double cleaned = 0.0;
        *echoEnergy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> played(128), mic(128);
            for (int i = 0; i < 128; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                played[i] = sound ? 0.3f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) : 0.0f;
                mic[i] = 0.5f * far[far.size() - 30];
                far.push_back(played[i]);
                *echoEnergy += mic[i] * mic[i];
            }
            canceller.AddOutputFrame(played.data(), 128, 1);
            canceller.Apply(mic.data(), 128);
            for (float v : mic)
                cleaned += v * v;
        }
        return cleaned;
    };
    double echo = 0.0;
    run(375, true, &echo); // 3 s of far-end sound: the filter converges
    const int64_t cancelledWhileSounding = canceller.CancelledFrames();
    EXPECT_EQ(canceller.SparedFrames(), 0) << "the canceller runs on every frame while the far end sounds";
    EXPECT_GE(cancelledWhileSounding, 180);

    run(125, false, &echo); // 1 s of silence: spared once the filter's 200 ms are silent
    const int64_t spared = canceller.SparedFrames();
    EXPECT_GE(spared, 45);
    EXPECT_LE(canceller.CancelledFrames() - cancelledWhileSounding, 16) << "about the filter's length";

    const double cleaned = run(25, true, &echo); // the first 200 ms of sound again
    EXPECT_EQ(canceller.SparedFrames(), spared) << "sound resumes the canceller at once";
    EXPECT_GE(canceller.CancelledFrames() - cancelledWhileSounding, 12);
    ASSERT_GT(echo, 0.0);
    EXPECT_LT(cleaned, 0.1 * echo) << "the learnt echo path is still removed (at least 10 dB)";
}

TEST(AudioEchoCanceller, ConvertToSpeexSaturatesAndWraps)
{
    std::vector<float> ring(512, 0.0f);
    ring[500] = 1.5f;
    ring[501] = -2.0f;
    ring[502] = 0.5f;
    ring[0] = -1.0f;
    int16_t out[256];
    int32_t read = 500;
    AudioEchoCanceller::ConvertToSpeex(out, ring.data(), &read, 512);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 16383);
    EXPECT_EQ(out[12], -32767); // ring[0] after the wrap
    EXPECT_EQ(read, (500 + 256) % 512);
}
} // namespace
