// jitter: packets with seeded delays, reordering, duplicates and losses through a speaker stream on a
// simulated clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "audio_tool_commands.h"
#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/processor/audio_input_processor.h"
#include "mods/audio/processor/audio_output_processor.h"
#include "mods/audio/processor/audio_packetizer.h"
#include "wav_io.h"

namespace
{
constexpr int32_t kBlockFrames = 128;
constexpr double kDeviceRate = 48000.0;
constexpr double kDeviceLatencyS = 0.1;
constexpr uint32_t kSenderId = 7;
// A grant of 40 kbit/s: one 20 ms frame per packet.
constexpr int32_t kGrantedBps = 40000;
// Sequence numbers and the receiver's clock start just before their wraps.
constexpr uint16_t kFirstSequence = 65536 - 100;
constexpr uint32_t kClockStartMs = 0xFFFFFFFFu - 2000;
constexpr double kBaseDelayMs = 5.0;
constexpr double kDuplicatePct = 2.0;
constexpr double kTailMs = 1500.0;

struct InFlight
{
    double arrivalMs;
    size_t index;
};

// The packets' arrivals (by send time, a base delay and a seeded jitter; some lost, some
// twice), in the order of arrival; *lost counts the lost ones.
std::vector<InFlight> SendOverNetwork(const JitterOptions& options, const std::vector<double>& sendMs,
                                      int64_t* lost)
{
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::uniform_real_distribution<double> jitter(0.0, options.jitterMs);
    std::vector<InFlight> flights;
    for (size_t i = 0; i < sendMs.size(); ++i)
    {
        if (options.lossPct > 0.0 && percent(random) < options.lossPct)
        {
            ++*lost;
            continue;
        }
        flights.push_back({sendMs[i] + kBaseDelayMs + jitter(random), i});
        if (percent(random) < kDuplicatePct)
            flights.push_back({sendMs[i] + kBaseDelayMs + jitter(random), i});
    }
    std::stable_sort(flights.begin(), flights.end(),
                     [](const InFlight& a, const InFlight& b) { return a.arrivalMs < b.arrivalMs; });
    return flights;
}
} // namespace

int RunJitter(const JitterOptions& options)
{
    WavSamples in;
    std::string error;
    if (!ReadWav(options.inPath, &in, &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }

    // The sender: the capture chain with its packetiser, as in roundtrip.
    uint32_t senderNowMs = 0;
    AudioEchoCanceller senderEcho;
    AudioInputProcessor input(&senderEcho, [&senderNowMs] { return senderNowMs; });
    std::vector<AudioPacket> packets;
    AudioPacketizer packetizer(&input, [&packets](const AudioPacket& packet) { packets.push_back(packet); });
    if (!input.Prepare() || !input.SetEncoder(1))
    {
        std::fprintf(stderr, "vorlan-audiotool: the encoder did not start\n");
        return 1;
    }
    packetizer.Start(kFirstSequence);
    packetizer.SetCodecType(AudioCodecType::SpeexWideBand);
    packetizer.SetOwnMemberId(kSenderId);
    packetizer.SetBitRate(kGrantedBps);
    AudioStreamParameters capture;
    capture.channels = in.channels;
    capture.sampleRate = in.sampleRate;
    capture.latencyS = 0.08;
    const std::vector<float> silentPlayback(kBlockFrames, 0.0f);
    std::vector<double> sendMs;
    for (int64_t position = 0; position < in.Frames(); position += kBlockFrames)
    {
        const int32_t frames = static_cast<int32_t>(std::min<int64_t>(kBlockFrames, in.Frames() - position));
        senderEcho.SetPlaybackRate(in.sampleRate);
        senderEcho.AddOutputFrame(silentPlayback.data(), frames, 1);
        packetizer.ProcessCapture(in.samples.data() + position * in.channels, frames, capture);
        const double endMs = (position + frames) * 1000.0 / in.sampleRate;
        senderNowMs = static_cast<uint32_t>(endMs);
        while (sendMs.size() < packets.size())
            sendMs.push_back(endMs);
    }

    // The network: a base delay plus a seeded jitter, losses and duplicates.
    int64_t lost = 0;
    const std::vector<InFlight> flights = SendOverNetwork(options, sendMs, &lost);

    // The receiver: the output processing with the sender's speaker stream, one device
    // block after the other on the simulated clock.
    double nowMs = 0.0;
    auto clock = [&nowMs] { return kClockStartMs + static_cast<uint32_t>(nowMs); };
    AudioEchoCanceller receiverEcho;
    AudioOutputProcessor output(&receiverEcho, clock);
    if (!output.Prepare())
    {
        std::fprintf(stderr, "vorlan-audiotool: the output processing did not start\n");
        return 1;
    }
    output.AddSpeaker(kSenderId);
    AudioSpeakerStream* stream = output.FindSpeaker(kSenderId);
    AudioStreamParameters playback;
    playback.channels = 1;
    playback.sampleRate = kDeviceRate;
    playback.latencyS = kDeviceLatencyS;
    std::vector<int16_t> block(kBlockFrames);
    std::vector<int16_t> out;
    const double endMs = (flights.empty() ? 0.0 : flights.back().arrivalMs) + kTailMs;
    size_t next = 0;
    int64_t played = 0, emptyAtFirst = -1, emptyAtLast = 0;
    double waitSum = 0.0;
    for (int64_t k = 0; nowMs <= endMs; ++k)
    {
        nowMs = k * kBlockFrames * 1000.0 / kDeviceRate;
        while (next < flights.size() && flights[next].arrivalMs <= nowMs)
            output.AddPacket(packets[flights[next++].index]);
        output.Process(block.data(), kBlockFrames, playback);
        out.insert(out.end(), block.begin(), block.end());
        if (stream->PlayedPackets() != played)
        {
            played = stream->PlayedPackets();
            waitSum += stream->LastWaitMs();
            if (emptyAtFirst < 0)
                emptyAtFirst = stream->EmptySlots();
            emptyAtLast = stream->EmptySlots();
        }
    }
    if (!WriteWav(options.outPath, out, static_cast<int32_t>(kDeviceRate), &error))
    {
        std::fprintf(stderr, "vorlan-audiotool: %s\n", error.c_str());
        return 1;
    }
    const int64_t gaps = emptyAtFirst < 0 ? 0 : emptyAtLast - emptyAtFirst;
    const double gapPct = played + gaps > 0 ? 100.0 * gaps / (played + gaps) : 100.0;
    std::printf("{\"command\":\"jitter\",\"jitterMs\":%.1f,\"packets\":%zu,\"lostPackets\":%lld,"
                "\"playedPackets\":%lld,"
                "\"gapSlots\":%lld,\"lastSequence\":%u,\"addedDelayMs\":%.1f,\"gapPct\":%.2f}\n",
                options.jitterMs, packets.size(), static_cast<long long>(lost),
                static_cast<long long>(played), static_cast<long long>(gaps),
                packets.empty() ? 0u : static_cast<unsigned>(packets.back().sequence),
                played > 0 ? waitSum / played : 0.0, gapPct);
    return 0;
}
