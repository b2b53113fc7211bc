// Speex coders: the bit-rate-to-quality map, sample clamping, the capacity rule, concealment, factories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/codec/speex/audio_speex_nb_encoder.h"
#include "mods/audio/codec/speex/audio_speex_wb_encoder.h"

namespace
{
struct QualityCase
{
    // Chooses between the wideband and the narrowband encoder, whose maps differ: 16000 bit/s is a
    // middling wideband rate, while the narrowband map ends near 26000.
    bool wide;
    int32_t bitRate;
    float quality;
};

// Quality runs from 0 to 10. Rates below the map, including 0 and negative ones, give 0, and rates
// above it give 10. The pairs 4400/4600 and 25000/26000 lie on either side of the narrowband ends,
// 6900/7100 and 38000/39000 on either side of the wideband ones.
TEST(AudioSpeexQuality, FollowsTheMapAndClamps)
{
    const QualityCase cases[] = {
        {false, 8000, 3.30f}, {true, 16000, 4.88f},  {true, 20000, 6.19f},  {false, 0, 0.0f},
        {true, 0, 0.0f},      {false, -5000, 0.0f},  {true, -1, 0.0f},      {false, 4400, 0.0f},
        {true, 6900, 0.0f},   {false, 26000, 10.0f}, {true, 39000, 10.0f},  {false, 4600, 0.12f},
        {true, 7100, 0.10f},  {false, 25000, 9.86f}, {true, 38000, 9.967f},
    };
    for (const QualityCase& c : cases)
    {
        const float q = c.wide ? AudioSpeexWBEncoder::QualityForBitRate(c.bitRate)
                               : AudioSpeexNBEncoder::QualityForBitRate(c.bitRate);
        EXPECT_FALSE(std::isnan(q)) << c.bitRate;
        // The expected values are rounded to two or three decimals, which the tolerance of 0.011
        // allows for.
        EXPECT_NEAR(q, c.quality, 0.011) << (c.wide ? "wide " : "narrow ") << c.bitRate;
    }
}

struct CoderCase
{
    int32_t type;
    double rate;
    int32_t frameSize;
    // In seconds, and longer than one frame because Speex looks ahead: a frame lasts 160 / 8000 =
    // 320 / 16000 = 0.02 s, to which narrowband adds 10 ms and wideband 14 ms.
    double delay;
};

TEST(AudioCodecFactory, CreatesTheCoderOfEachType)
{
    const CoderCase cases[] = {{1, 8000, 160, 0.03}, {2, 16000, 320, 0.034}};
    for (const CoderCase& c : cases)
    {
        std::unique_ptr<AudioEncoder> encoder(CreateAudioEncoder(c.type));
        std::unique_ptr<AudioDecoder> decoder(CreateAudioDecoder(c.type));
        ASSERT_TRUE(encoder && decoder);
        ASSERT_TRUE(encoder->Init());
        ASSERT_TRUE(decoder->Init());
        EXPECT_EQ(encoder->GetSampleRate(), c.rate);
        EXPECT_EQ(decoder->GetSampleRate(), c.rate);
        EXPECT_EQ(encoder->GetFrameSize(), c.frameSize);
        EXPECT_EQ(decoder->GetFrameSize(), c.frameSize);
        EXPECT_DOUBLE_EQ(encoder->GetDelay(), c.delay);
        EXPECT_TRUE(encoder->SetBitRate(16000));
    }
    // The neighbours of the valid types, a negative and a large value must give null, not some
    // default coder.
    for (int32_t type : {0, 3, -1, 0x7FFF})
    {
        EXPECT_EQ(CreateAudioEncoder(type), nullptr) << type;
        EXPECT_EQ(CreateAudioDecoder(type), nullptr) << type;
    }
}

// Frames of a 440 Hz tone at amplitude.
std::vector<float> Tone(int32_t samples, double rate, float amplitude)
{
    std::vector<float> tone(static_cast<size_t>(samples));
    for (int32_t i = 0; i < samples; ++i)
        tone[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
    return tone;
}

TEST(AudioSpeexCoder, OverdrivenSamplesClipInsteadOfWrapping)
{
    // Samples of 1.5 and -2.0 reach Speex as 32767 and -32768: the same bits as exact
    // full scale, not a wrapped value.
    std::unique_ptr<AudioEncoder> a(CreateAudioEncoder(2)), b(CreateAudioEncoder(2));
    // Two encoders are needed because Speex carries state from frame to frame; a second packet
    // from the same encoder could differ even for equal input.
    ASSERT_TRUE(a->Init() && b->Init());
    std::vector<float> over(320), full(320);
    for (int i = 0; i < 320; ++i)
    {
        const bool high = (i / 20) % 2 == 0;
        // Without clamping, 1.5 x 32768 = 49152 would wrap to -16384 in 16 bits, and -2.0 x 32768
        // = -65536 to 0. The signal changes sides every 20 samples, so both limits are reached
        // within the one frame.
        over[i] = high ? 1.5f : -2.0f;
        full[i] = high ? 32767.0f / 32768.0f : -1.0f;
    }
    uint8_t packetA[500], packetB[500];
    const int32_t lengthA = a->EncodeFrames(packetA, over.data(), 500, 1);
    const int32_t lengthB = b->EncodeFrames(packetB, full.data(), 500, 1);
    ASSERT_GT(lengthA, 0);
    // The lengths must agree before the bytes are compared, as memcmp reads lengthA bytes from
    // both packets.
    ASSERT_EQ(lengthA, lengthB);
    EXPECT_EQ(0, std::memcmp(packetA, packetB, static_cast<size_t>(lengthA)));
}

TEST(AudioSpeexCoder, RefusesAPacketThatFillsTheCapacity)
{
    // The probe finds out how long the packet gets. The second encoder has the same type, rate and
    // input, so its packet must come out equally long.
    std::unique_ptr<AudioEncoder> probe(CreateAudioEncoder(2)), encoder(CreateAudioEncoder(2));
    ASSERT_TRUE(probe->Init() && encoder->Init());
    probe->SetBitRate(40000);
    encoder->SetBitRate(40000);
    const std::vector<float> tone = Tone(640, 16000, 0.5f);
    uint8_t packet[500];
    const int32_t length = probe->EncodeFrames(packet, tone.data(), 500, 2);
    ASSERT_GT(length, 2);
    // The capacity must be greater than the packet: a buffer of exactly length bytes is refused
    // with -1, and one byte more is enough.
    EXPECT_EQ(encoder->EncodeFrames(packet, tone.data(), length, 2), -1);
    // The refused call may already have moved the encoder's state on. Reset puts it back to the
    // start, where the probe was when it gave length.
    encoder->Reset();
    EXPECT_EQ(encoder->EncodeFrames(packet, tone.data(), length + 1, 2), length);
}

TEST(AudioSpeexCoder, DecodesEncodedFramesAndConcealsWithoutData)
{
    for (int32_t type : {1, 2})
    {
        std::unique_ptr<AudioEncoder> encoder(CreateAudioEncoder(type));
        std::unique_ptr<AudioDecoder> decoder(CreateAudioDecoder(type));
        ASSERT_TRUE(encoder->Init() && decoder->Init());
        encoder->SetBitRate(20000);
        const int32_t frame = encoder->GetFrameSize();
        const std::vector<float> tone = Tone(frame * 30, encoder->GetSampleRate(), 0.3f);
        std::vector<float> out(static_cast<size_t>(frame) * 3);
        double energy = 0.0;
        for (int32_t packet = 0; packet < 10; ++packet)
        {
            uint8_t bytes[500];
            // The packets take consecutive pieces of the tone, 3 frames each, so 10 packets use up
            // exactly the 30 frames made above.
            const int32_t length = encoder->EncodeFrames(bytes, tone.data() + packet * 3 * frame, 500, 3);
            ASSERT_GT(length, 0);
            ASSERT_TRUE(decoder->DecodeFrames(out.data(), bytes, length, 3));
            // The first five packets are left out of the measurement, which gives the coder time
            // to settle and keeps its starting delay out of the level.
            if (packet >= 5)
            {
                for (float v : out)
                    energy += v * v;
            }
        }
        const double rms = std::sqrt(energy / (5.0 * out.size()));
        // A sine of amplitude 0.3 has an rms of about 0.21. The limits are wide because Speex is
        // lossy, yet silence or a wrong sample scale falls outside them.
        EXPECT_GT(rms, 0.05) << type;
        EXPECT_LT(rms, 0.4) << type;
        // A lost packet: concealment frames, reported as decoded.
        std::fill(out.begin(), out.end(), 2.0f);
        EXPECT_TRUE(decoder->DecodeFrames(out.data(), nullptr, 0, 3));
        // The buffer was filled with 2.0, so a sample that concealment left unwritten would exceed
        // 1.0 and fail here.
        for (float v : out)
            ASSERT_LE(std::fabs(v), 1.0f);
    }
}
} // namespace
