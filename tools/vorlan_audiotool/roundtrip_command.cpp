// roundtrip: the capture chain, Speex encode, seeded packet loss, decode with concealment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "audio_tool_commands.h"
#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/codec/speex/audio_speex_nb_encoder.h"
#include "mods/audio/codec/speex/audio_speex_wb_encoder.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/processor/audio_input_processor.h"
#include "mods/audio/processor/audio_packetizer.h"
#include "wav_io.h"

namespace
{
// Devices deliver blocks of 128 frames.
constexpr int32_t kBlockFrames = 128;
constexpr double kCaptureLatencyS = 0.08;
} // namespace

int RunRoundTrip(const RoundTripOptions& options)
{
    WavSamples in;
    std::string error;
    if (!ReadWav(options.inPath, &in, &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }

    // The capture thread's view: time advances with the captured audio.
    uint32_t nowMs = 0;
    AudioEchoCanceller echoCanceller;
    AudioInputProcessor input(&echoCanceller, [&nowMs] { return nowMs; });
    std::vector<AudioPacket> packets;
    AudioPacketizer packetizer(&input, [&packets](const AudioPacket& packet) { packets.push_back(packet); });
    const int32_t codecIndex = options.wide ? 1 : 0;
    if (!input.Prepare() || !input.SetEncoder(codecIndex))
    {
        std::fprintf(stderr, "vorlan-audiotool: the encoder did not start\n");
        return 1;
    }
    input.SetBitRate(options.bitRate);
    packetizer.Start(0);
    const int32_t codecType = options.wide ? AudioCodecType::SpeexWideBand : AudioCodecType::SpeexNarrowBand;
    packetizer.SetCodecType(static_cast<uint16_t>(codecType));

    AudioStreamParameters capture;
    capture.channels = in.channels;
    capture.sampleRate = in.sampleRate;
    capture.latencyS = kCaptureLatencyS;
    const int32_t frameSize = input.FrameSize();
    const double codecRate = input.EncoderRate();
    const int64_t inFrames = in.Frames();
    const int64_t outSamples = std::llround(inFrames * codecRate / in.sampleRate);

    // The input, then silence until every input sample has left the encoder.
    std::vector<int16_t> silence(static_cast<size_t>(kBlockFrames) * in.channels, 0);
    const std::vector<float> playback(kBlockFrames, 0.0f);
    int64_t position = 0;
    while (position < inFrames || static_cast<int64_t>(packets.size()) * frameSize < outSamples)
    {
        const int16_t* block = silence.data();
        int32_t frames = kBlockFrames;
        if (position < inFrames)
        {
            block = in.samples.data() + position * in.channels;
            frames = static_cast<int32_t>(std::min<int64_t>(kBlockFrames, inFrames - position));
        }
        // The playback side runs as well: its (silent) mix reaches the echo canceller as
        // the reference, block by block, as it does while the client's devices run.
        echoCanceller.SetPlaybackRate(in.sampleRate);
        echoCanceller.AddOutputFrame(playback.data(), frames, 1);
        packetizer.ProcessCapture(block, frames, capture);
        position += frames;
        nowMs = static_cast<uint32_t>(position * 1000 / in.sampleRate);
    }

    std::unique_ptr<AudioDecoder> decoder(CreateAudioDecoder(codecType));
    if (!decoder || !decoder->Init())
    {
        std::fprintf(stderr, "vorlan-audiotool: the decoder did not start\n");
        return 1;
    }
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> draw(0.0, 100.0);
    std::vector<float> decoded(static_cast<size_t>(frameSize) * 4);
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(packets.size()) * frameSize);
    int64_t payloadBytes = 0, lost = 0;
    for (const AudioPacket& packet : packets)
    {
        payloadBytes += packet.payloadLength;
        const bool dropped = options.lossPct > 0.0 && draw(random) < options.lossPct;
        lost += dropped;
        const uint8_t* payload = dropped ? nullptr : packet.payload;
        if (!decoder->DecodeFrames(decoded.data(), payload, packet.payloadLength, packet.frames))
            decoder->DecodeFrames(decoded.data(), nullptr, 0, packet.frames);
        const int32_t count = packet.frames * frameSize;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(FloatToInt16(decoded[i]));
    }
    out.resize(static_cast<size_t>(std::min<int64_t>(outSamples, static_cast<int64_t>(out.size()))));
    if (!WriteWav(options.outPath, out, static_cast<int32_t>(codecRate), &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }

    const double codedSeconds = packets.empty() ? 0.0 : packets.size() * frameSize / codecRate;
    const double quality = options.wide ? AudioSpeexWBEncoder::QualityForBitRate(options.bitRate)
                                        : AudioSpeexNBEncoder::QualityForBitRate(options.bitRate);
    std::printf(
        "{\"command\":\"roundtrip\",\"codec\":\"%s\",\"codecRate\":%d,\"inputRate\":%d,\"inputChannels\":%d,"
        "\"bitRateAsked\":%d,\"quality\":%.2f,\"packets\":%zu,\"lostPackets\":%lld,\"payloadBytes\":%lld,"
        "\"bitRate\":%.0f,\"outputSeconds\":%.4f}\n",
        options.wide ? "wide" : "narrow", static_cast<int>(codecRate), static_cast<int>(in.sampleRate),
        in.channels, options.bitRate, quality, packets.size(), static_cast<long long>(lost),
        static_cast<long long>(payloadBytes), codedSeconds > 0 ? payloadBytes * 8 / codedSeconds : 0.0,
        out.size() / codecRate);
    return 0;
}
