// Mixer and output processing: panning and channel mapping, up to three speakers and a sound, the
// limiter, meters, the echo canceller's reference, sound ends, muting and the stream limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/mixer/audio_mixer.h"
#include "mods/audio/processor/audio_output_processor.h"
#include "support/log_capture.h"

namespace
{
// A stream of constant values per channel, for a given number of frames (then it ends).
class ConstantStream : public AudioStream
{
public:
    // The type picks which of the two buffers GetFrame hands out; values holds one constant per
    // channel, so its size is also the channel count.
    ConstantStream(std::vector<float> values, int32_t frames, int32_t type = kSampleFloat)
        : values_(std::move(values)), left_(frames), type_(type)
    {
    }
    // The requested rate is ignored: a constant signal is the same at any rate, so the expected
    // sums need no allowance for resampling.
    void SetSampleRate(double) override {}
    int32_t GetChannels() override { return static_cast<int32_t>(values_.size()); }
    int32_t GetSampleType() override { return type_; }
    // On entry count is the number of frames wanted, on return the number given. Getting fewer
    // than asked is how the mixer learns that the stream has ended. The returned pointer is valid
    // until the next call, which refills the buffer.
    const void* GetFrame(int32_t* count) override
    {
        *count = std::min(*count, left_);
        left_ -= *count;
        delivered += *count;
        floats_.clear();
        words_.clear();
        for (int32_t i = 0; i < *count; ++i)
        {
            for (float v : values_)
            {
                floats_.push_back(v);
                // 0.5 becomes 16384. Values have to stay below 1.0, because 1.0 would give 32768,
                // one past the largest 16-bit sample.
                words_.push_back(static_cast<int16_t>(v * 32768));
            }
        }
        if (type_ == kSampleInt16)
            return words_.data();
        return floats_.data();
    }
    // Counts frames, not samples, so that a test can see that a stream was read even when nothing
    // of it is audible.
    int64_t delivered = 0;

private:
    std::vector<float> values_;
    int32_t left_;
    int32_t type_;
    std::vector<float> floats_;
    std::vector<int16_t> words_;
};

struct MixCase
{
    // One constant per channel: one entry makes a mono stream, two a stereo one.
    std::vector<float> stream;
    int32_t mixerChannels;
    double pan;
    double volume;
    std::vector<float> expected; // one frame of the mix
    int32_t sampleType;
};

TEST(AudioMixer, PanLawAndChannelMapping)
{
    // On a stereo mix the left gain is volume x (1 - pan) / 2 and the right gain volume x (1 +
    // pan) / 2. For pan 0.5 and volume 0.5, 0.4 gives 0.4 x 0.25 x 0.5 = 0.05 on the left and 0.4
    // x 0.75 x 0.5 = 0.15 on the right. Centred stereo is halved by the same gains, 0.6 to 0.3.
    const MixCase cases[] = {
        {{0.4f}, 2, 0.0, 1.0, {0.2f, 0.2f}, AudioStream::kSampleFloat},       // centred mono: half each side
        {{0.4f}, 2, -1.0, 1.0, {0.4f, 0.0f}, AudioStream::kSampleFloat},      // hard left
        {{0.4f}, 2, 0.5, 0.5, {0.05f, 0.15f}, AudioStream::kSampleFloat},     // right = 1.5 x 0.5 x 0.5
        {{0.2f, 0.6f}, 2, 0.0, 1.0, {0.1f, 0.3f}, AudioStream::kSampleFloat}, // stereo keeps its sides
        {{0.2f, 0.6f}, 1, 0.0, 1.0, {0.4f}, AudioStream::kSampleFloat},       // stereo on mono: the mean
        {{0.4f}, 1, 0.7, 2.0, {0.8f}, AudioStream::kSampleFloat},             // mono ignores the pan
        {{0.5f}, 1, 0.0, 1.0, {0.5f}, AudioStream::kSampleInt16},             // 16-bit streams are converted
    };
    for (const MixCase& c : cases)
    {
        AudioMixer mixer;
        // The block starts out filled with 9.0, so a mix that added to old content instead of
        // starting from silence would miss the expected values.
        std::vector<float> block(8 * c.mixerChannels, 9.0f);
        mixer.Begin(block.data(), 8, c.mixerChannels);
        // 100 frames are more than the 8 asked for, so the stream does not end and AddStream
        // returns true.
        ConstantStream stream(c.stream, 100, c.sampleType);
        stream.SetPan(c.pan);
        stream.SetVolume(c.volume);
        EXPECT_TRUE(mixer.AddStream(&stream));
        for (int frame = 0; frame < 8; ++frame)
        {
            for (int ch = 0; ch < c.mixerChannels; ++ch)
                EXPECT_NEAR(block[frame * c.mixerChannels + ch], c.expected[ch], 1e-4)
                    << c.stream[0] << " pan " << c.pan << " channel " << ch;
        }
    }
}

TEST(AudioMixer, MutedOrShortStreamsStillAdvance)
{
    AudioMixer mixer;
    std::vector<float> block(16);
    // Begin is called once for the whole test: all three streams are added to this same block, and
    // the last checks rely on the two muted ones having left it at zero.
    mixer.Begin(block.data(), 16, 1);
    ConstantStream muted({0.5f}, 100);
    muted.SetMuted(true);
    EXPECT_TRUE(mixer.AddStream(&muted));
    // Muting silences a stream but does not pause it: its 16 frames are consumed, so after
    // unmuting it would go on at the current position rather than where it was muted.
    EXPECT_EQ(muted.delivered, 16);
    // The mixer's own mute has to follow the same rule as a stream's: the frames are read and
    // dropped.
    mixer.SetMuted(true);
    ConstantStream other({0.5f}, 100);
    EXPECT_TRUE(mixer.AddStream(&other));
    EXPECT_EQ(other.delivered, 16);
    for (float v : block)
        EXPECT_EQ(v, 0.0f);
    mixer.SetMuted(false);
    ConstantStream shortStream({0.5f}, 10);
    EXPECT_FALSE(mixer.AddStream(&shortStream)); // fewer frames than asked: ended
    // Frames 0 to 9 carry the stream; from frame 10 on the block keeps its silence, so an ended
    // stream must not leave stale samples behind.
    EXPECT_EQ(block[9], 0.5f);
    EXPECT_EQ(block[10], 0.0f);
}

// A 16-bit mono PCM WAVE image of constant samples.
std::vector<uint8_t> WaveImage(int16_t value, int32_t frames, int32_t rate)
{
    std::vector<uint8_t> image;
    // Bytes are pushed low one first, as WAVE requires, whatever the byte order of the host.
    auto u16 = [&](uint32_t v) { image.push_back(v & 0xFF), image.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    image.insert(image.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the image: 100 frames give 36 + 200 = 236 in
    // an image of 244 bytes.
    u32(36 + 2 * frames);
    image.insert(image.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk in order: its length of 16, PCM, one channel, the sample rate, bytes per
    // second, bytes per frame and bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(2 * rate), u16(2), u16(16);
    image.insert(image.end(), {'d', 'a', 't', 'a'});
    // The samples begin right after this field, at byte 44; SineImage depends on that offset.
    u32(2 * frames);
    for (int32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(value));
    return image;
}

AudioStreamParameters Playback(double rate, int32_t channels)
{
    AudioStreamParameters p;
    p.sampleRate = rate;
    p.channels = channels;
    p.latencyS = 0.1;
    return p;
}

TEST(AudioOutputProcessor, NoStreamsGiveZerosToTheDeviceAndTheReference)
{
    AudioEchoCanceller canceller;
    AudioOutputProcessor output(&canceller);
    ASSERT_TRUE(output.Prepare());
    // 128 stereo frames, filled with a non-zero value so that a block left unwritten would fail
    // the check.
    std::vector<int16_t> block(256, 123);
    output.Process(block.data(), 128, Playback(48000, 2));
    for (int16_t v : block)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(canceller.PlaybackRate(), 48000);
    EXPECT_EQ(output.GetTotalLevel(), 0.0);
}

TEST(AudioOutputProcessor, MixesASoundWithTheVoicesAndFeedsTheEchoReferenceEveryBlock)
{
    AudioEchoCanceller canceller;
    canceller.SetRates(16000, 16000);
    AudioOutputProcessor output(&canceller);
    ASSERT_TRUE(output.Prepare());
    // 3277 / 32768 is 0.1. The 21 blocks played below take 2688 of the 16000 frames, so the sound
    // does not end during the test.
    const std::vector<uint8_t> image = WaveImage(3277, 16000, 16000); // 0.1 for one second
    ASSERT_TRUE(output.PlayWave(image.data(), static_cast<int64_t>(image.size()), 1.0, 0.0, true));
    std::vector<int16_t> block(128);
    // Read before the first block, so that each step is measured from the previous position. The
    // difference is masked because the index wraps around: the step still comes out as 128 when
    // the new index is smaller than the old one.
    int32_t previous = canceller.ReferenceWriteIndex();
    for (int i = 0; i < 20; ++i)
    {
        output.Process(block.data(), 128, Playback(16000, 1));
        // Every block reaches the echo canceller as its reference.
        EXPECT_EQ((canceller.ReferenceWriteIndex() - previous) & AudioEchoCanceller::kMask, 128) << i;
        previous = canceller.ReferenceWriteIndex();
    }
    // Steady state (the converter's two-sample lag has passed): the sound at 0.1.
    EXPECT_NEAR(block[64] / 32767.0, 0.1, 0.002);
    EXPECT_GT(output.GetSoundLevel(), 0.09);
    EXPECT_EQ(output.GetVoiceLevel(), 0.0);
    // The change must have settled by sample 64 of the very next block, 4 ms at this rate: 0.1 x
    // 0.5 = 0.05.
    output.SetSoundVolume(0.5);
    output.Process(block.data(), 128, Playback(16000, 1));
    EXPECT_NEAR(block[64] / 32767.0, 0.05, 0.002);
}

TEST(AudioOutputProcessor, LimiterKeepsALoudSumInsideFullScale)
{
    AudioOutputProcessor output(nullptr);
    ASSERT_TRUE(output.Prepare());
    // Owns the images while they play. When the outer vector grows, the inner ones are moved and
    // their bytes stay in place, so the pointers given to PlayWave remain valid.
    std::vector<std::vector<uint8_t>> images;
    for (int i = 0; i < 4; ++i)
    {
        images.push_back(WaveImage(20000, 48000, 48000)); // four sounds of 0.61 each
        ASSERT_TRUE(output.PlayWave(images.back().data(), static_cast<int64_t>(images.back().size()), 1.0,
                                    0.0, i % 2 == 0));
    }
    std::vector<int16_t> block(128);
    int16_t last = 0;
    // 200 blocks are 25600 frames, about half a second: time for the limiter to settle, and well
    // before the sounds end at 48000 frames.
    for (int i = 0; i < 200; ++i)
    {
        output.Process(block.data(), 128, Playback(48000, 1));
        last = block[127];
    }
    // 2.44 into the limiter: held near the target level 0.8 / 2 x 2.44... clipped at most to full scale.
    EXPECT_LT(last, 32767);
    // Accepts 0.35 to 0.45 of full scale, so a sum that was merely clipped would not pass.
    EXPECT_NEAR(last / 32767.0, 0.8 / 2.0, 0.05);
}

TEST(AudioOutputProcessor, EndedSoundsAreRemovedAndTheLastTakesTheirPlace)
{
    AudioOutputProcessor output(nullptr);
    ASSERT_TRUE(output.Prepare());
    // The short sound runs out inside the first block of 128 frames, while the long one lasts a
    // second.
    const std::vector<uint8_t> shortSound = WaveImage(1000, 100, 48000),
                               longSound = WaveImage(1000, 48000, 48000);
    // The short sound goes in first, so its removal leaves a gap ahead of the long one.
    ASSERT_TRUE(output.PlayWave(shortSound.data(), static_cast<int64_t>(shortSound.size()), 1.0, 0.0, true));
    ASSERT_TRUE(output.PlayWave(longSound.data(), static_cast<int64_t>(longSound.size()), 1.0, 0.0, false));
    std::vector<int16_t> block(128);
    output.Process(block.data(), 128, Playback(48000, 1));
    EXPECT_EQ(output.WaveStreamCount(), 1);
    EXPECT_TRUE(output.IsPlayingWave());
    output.RemoveAllWaveStreams();
    EXPECT_FALSE(output.IsPlayingWave());
}

TEST(AudioOutputProcessor, StreamLimitsAndMonitor)
{
    // Set up before the speakers are added, so that the message logged during the loop is
    // captured.
    LogCapture log;
    AudioOutputProcessor output(nullptr);
    ASSERT_TRUE(output.Prepare());
    // Ids 1 to 20 fill the table and 21 is turned away; the speakers already there stay.
    for (uint32_t id = 1; id <= 21; ++id)
        output.AddSpeaker(id);
    EXPECT_EQ(output.SpeakerCount(), 20);
    EXPECT_TRUE(log.Contains("speaker count is greater than maximum group size"));
    // Taking one out of the middle must not lose the others: id 20, the last one added, is still
    // found afterwards.
    output.RemoveSpeaker(3);
    EXPECT_EQ(output.SpeakerCount(), 19);
    EXPECT_EQ(output.FindSpeaker(3), nullptr);
    EXPECT_NE(output.FindSpeaker(20), nullptr);
    // Switching the monitor on twice adds one speaker, not two: 19 + 1 = 20. The monitor takes up
    // a speaker place like any other.
    output.SetMonitor(true, 77);
    output.SetMonitor(true, 77);
    EXPECT_EQ(output.SpeakerCount(), 20);
    output.SetMonitor(false, 77);
    EXPECT_EQ(output.FindSpeaker(77), nullptr);

    // A sixth sound does not start and says so.
    const std::vector<uint8_t> image = WaveImage(100, 48000, 48000);
    // The same image is played five times over, so the limit counts playing streams, not different
    // sounds.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(output.PlayWave(image.data(), static_cast<int64_t>(image.size()), 1.0, 0.0, true));
    EXPECT_FALSE(output.PlayWave(image.data(), static_cast<int64_t>(image.size()), 1.0, 0.0, true));
    EXPECT_EQ(output.WaveStreamCount(), 5);
    EXPECT_FALSE(output.PlayWave(image.data(), 20, 1.0, 0.0, true)); // truncated image
    EXPECT_FALSE(output.PlayWaveFile("/nonexistent/sound.wav", 1.0, 0.0, true));
    // An unknown id gives -1 here, which keeps it apart from a known speaker with a bit rate of 0.
    EXPECT_EQ(output.GetSpeakerBitRate(999), -1);
    uint16_t timeCode = 0;
    EXPECT_FALSE(output.GetSpeakerTimeCode(999, &timeCode));
}

// Power of one frequency in one channel of an interleaved block (Goertzel).
double ChannelPower(const std::vector<int16_t>& samples, int channel, double frequency, double rate)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    // The step of 2 ties this function to stereo blocks; channel is 0 for left and 1 for right.
    for (size_t i = channel; i < samples.size(); i += 2)
    {
        const double s0 = samples[i] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude is not divided by the length, so it grows with the square of the
    // sample count. Compare results only between runs of equal length.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// A 16-bit mono image of a sine.
std::vector<uint8_t> SineImage(double frequency, double amplitude, int32_t frames, int32_t rate)
{
    // A silent image supplies the header and the right size; the loop then overwrites its samples
    // in place.
    std::vector<uint8_t> image = WaveImage(0, frames, rate);
    for (int32_t i = 0; i < frames; ++i)
    {
        const int16_t v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate));
        image[44 + 2 * i] = static_cast<uint8_t>(v & 0xFF);
        image[45 + 2 * i] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    return image;
}

TEST(AudioOutputProcessor, ThreeSpeakersAndASoundMixWithTheirVolumesAndPans)
{
    uint32_t nowMs = 5000;
    // The processor reads the test's clock instead of real time, so its timing depends on nowMs
    // alone and not on how fast the test runs.
    AudioOutputProcessor output(nullptr, [&nowMs] { return nowMs; });
    ASSERT_TRUE(output.Prepare());
    const double tones[] = {500, 1500, 2500};
    std::vector<std::unique_ptr<AudioEncoder>> encoders;
    // The ids must run 1, 2, 3 in this order, because the encoder and the tone of a speaker are
    // looked up at id - 1. Each voice has an encoder of its own, so no coding state passes between
    // the tones.
    for (uint32_t id : {1u, 2u, 3u})
    {
        output.AddSpeaker(id);
        encoders.emplace_back(CreateAudioEncoder(2));
        ASSERT_TRUE(encoders.back()->Init());
        encoders.back()->SetBitRate(24000);
    }
    output.SetSpeakerPan(1, -1.0);   // speaker 1 left
    output.SetSpeakerPan(2, 1.0);    // speaker 2 right
    // Speaker 3 still sends packets like the others; its 2500 Hz tone must be missing from the mix
    // because of the volume alone.
    output.SetSpeakerVolume(3, 0.0); // speaker 3 turned down
    const std::vector<uint8_t> sound = SineImage(3500, 0.1, 16000, 16000);
    ASSERT_TRUE(output.PlayWave(sound.data(), static_cast<int64_t>(sound.size()), 1.0, 0.0, true)); // centred

    const AudioStreamParameters device = Playback(16000, 2);
    std::vector<int16_t> block(256), mixed;
    for (int packet = 0; packet < 20; ++packet)
    {
        for (uint32_t id = 1; id <= 3; ++id)
        {
            std::vector<float> frame(320);
            // The phase counts on from packet to packet (packet 1 starts at sample 320), so the
            // tone has no jumps at packet borders that would spread power to other frequencies.
            for (int i = 0; i < 320; ++i)
                frame[i] = 0.1f * static_cast<float>(
                                      std::sin(2 * M_PI * tones[id - 1] * (packet * 320 + i) / 16000));
            AudioPacket p;
            p.senderId = id;
            p.sequence = static_cast<uint16_t>(packet);
            // The time code advances in milliseconds: 320 samples at 16000 Hz are 20 ms.
            p.timeCode = static_cast<uint16_t>(packet * 20);
            p.codec = 2;
            p.frames = 1;
            p.payloadLength =
                static_cast<uint16_t>(encoders[id - 1]->EncodeFrames(p.payload, frame.data(), 500, 1));
            output.AddPacket(p);
        }
        // 20 ms of playback: two and a half blocks of 128 frames on average.
        for (int b = 0; b < (packet % 2 ? 3 : 2); ++b)
        {
            // 128 frames at 16000 Hz last exactly 8 ms, so the clock keeps pace with the audio.
            // Over the run 50 blocks take 6400 frames, just what 20 packets of 320 deliver.
            nowMs += 8;
            output.Process(block.data(), 128, device);
            // The first six packets are left out so that the start of the voices does not disturb
            // the measurement. The remaining 35 blocks hold 4480 frames per channel, in which each
            // tone completes whole cycles (500 Hz makes 140), so steady tones do not leak into
            // each other's power.
            if (packet >= 6)
                mixed.insert(mixed.end(), block.begin(), block.end());
        }
    }
    const double left500 = ChannelPower(mixed, 0, 500, 16000), right500 = ChannelPower(mixed, 1, 500, 16000);
    const double left1500 = ChannelPower(mixed, 0, 1500, 16000),
                 right1500 = ChannelPower(mixed, 1, 1500, 16000);
    const double left3500 = ChannelPower(mixed, 0, 3500, 16000),
                 right3500 = ChannelPower(mixed, 1, 3500, 16000);
    const double any2500 = ChannelPower(mixed, 0, 2500, 16000) + ChannelPower(mixed, 1, 2500, 16000);
    // A factor of 100 in power is 10 in amplitude, or 20 dB between the sides.
    EXPECT_GT(left500, 100 * right500);
    EXPECT_GT(right1500, 100 * left1500);
    EXPECT_NEAR(left3500 / right3500, 1.0, 0.05); // the sound is centred
    EXPECT_GT(left3500, 10.0);
    EXPECT_LT(any2500, 0.01 * left500);
    EXPECT_GT(output.GetSpeakerLevel(1), 0.02);
    EXPECT_GT(output.GetVoiceLevel(), 0.02);
    EXPECT_GT(output.GetSoundLevel(), 0.02);

    // Blocking every speaker stops the voices at once; the sound plays on.
    output.SetAllSpeakersBlocked(true);
    EXPECT_TRUE(output.FindSpeaker(2)->IsBlocked());
    // Unblocking one speaker lifts the block for that one, even after all were blocked together;
    // speaker 1 stays blocked.
    output.SetSpeakerBlocked(2, false);
    EXPECT_FALSE(output.FindSpeaker(2)->IsBlocked());
    EXPECT_TRUE(output.FindSpeaker(1)->IsBlocked());
}
} // namespace
