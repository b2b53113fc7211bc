// Mouth-to-ear delay between two vorlan-node processes through a private PulseAudio daemon: a
// click train fed into A's microphone is recorded at A's microphone and at B's speaker; the
// delay between the two recordings is the whole path (capture device, input chain, packets,
// loopback network, jitter buffer, mixing, playback device). Runs the path with the devices'
// default buffers and with small ones, several click trains each, and prints one JSON line per
// train and a summary per setting.
//
//   audio_mouth_to_ear_bench [trains]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/node_process.h"
#include "support/pulse_sound_devices.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

constexpr int kRate = PulseSoundDevices::kRate;
constexpr int kWindow = kRate / 1000; // 1 ms envelope windows
constexpr int kTrainMs = 4000;

std::vector<int16_t> ReadRaw(const std::string& path)
{
    const std::string bytes = ReadTextFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<double> Envelope(const std::vector<int16_t>& samples)
{
    std::vector<double> envelope;
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow)
    {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        envelope.push_back(std::sqrt(sum / kWindow));
    }
    return envelope;
}

// The lag in milliseconds where heard matches fed best; the normalised correlation there.
int BestLagMs(const std::vector<double>& fed, const std::vector<double>& heard, double* correlation)
{
    int best = -1;
    *correlation = 0.0;
    for (int shift = 0; shift + 100 < static_cast<int>(heard.size()); ++shift)
    {
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < fed.size() && i + shift < heard.size(); ++i)
        {
            dot += fed[i] * heard[i + shift];
            a += fed[i] * fed[i];
            b += heard[i + shift] * heard[i + shift];
        }
        const double c = a > 0 && b > 0 ? dot / std::sqrt(a * b) : 0.0;
        if (c > *correlation)
        {
            *correlation = c;
            best = shift;
        }
    }
    return best;
}

// 20 ms clicks of 1 kHz with uneven gaps, so that the delay has one answer.
std::vector<int16_t> ClickTrain()
{
    std::vector<int16_t> clicks(static_cast<size_t>(kRate) * kTrainMs / 1000);
    for (int startMs = 100, i = 0; startMs + 20 < kTrainMs; startMs += 200 + (i * 73) % 170, ++i)
    {
        const size_t first = static_cast<size_t>(startMs) * kRate / 1000;
        for (size_t j = first; j < first + kRate / 50; ++j)
            clicks[j] = static_cast<int16_t>(16000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * j / kRate));
    }
    return clicks;
}

struct Setting
{
    const char* name;
    std::vector<std::string> nodeArgs;
    std::vector<std::string> nodeEnv;
};

bool Measure(const Setting& setting, int trains)
{
    TempDir dir;
    PulseSoundDevices devices(dir.Path(), {"mic0", "spk0", "mic1", "spk1"});
    if (!devices.Start())
        return false;
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < 2; ++i)
    {
        NodeProcess::Options options;
        options.args = {"--audio-in",    "mic" + std::to_string(i) + "_in",
                        "--audio-out",   "spk" + std::to_string(i) + "_out",
                        "--auto-answer", "accept"};
        options.args.insert(options.args.end(), setting.nodeArgs.begin(), setting.nodeArgs.end());
        options.env = setting.nodeEnv;
        nodes.push_back(std::make_unique<NodeProcess>());
        if (!nodes.back()->Start(options))
        {
            std::fprintf(stderr, "node: %s\n", nodes.back()->LastError().c_str());
            return false;
        }
        auto result = nodes.back()->WaitForEvent("AudioRunResultEvent", 20000);
        if (!result || result->Get("code").AsInt() != 0)
        {
            std::fprintf(stderr, "audio devices do not run: %s\n", nodes.back()->LogText().c_str());
            return false;
        }
    }
    NodeProcess& a = *nodes[0];
    NodeProcess& b = *nodes[1];
    a.Send("invite " + b.Address());
    if (!a.WaitForEvent("GcpJoinConfirmEvent", 20000) || !a.WaitFor(
                                                             [](const JsonValue& line) {
                                                                 return line.Get("event").AsString() ==
                                                                            "AudioBandWidthUpdateEvent" &&
                                                                        line.Get("receivers").AsInt() >= 1;
                                                             },
                                                             30000))
    {
        std::fprintf(stderr, "no group with audio receivers\n");
        return false;
    }
    const std::vector<int16_t> clicks = ClickTrain();
    const std::string fedFile = dir.File("clicks.raw");
    WriteTextFile(fedFile, std::string(reinterpret_cast<const char*>(clicks.data()), clicks.size() * 2));
    const std::vector<double> fed = Envelope(clicks);
    std::vector<double> delays, waits;
    for (int train = 0; train < trains; ++train)
    {
        const std::string spoken = dir.File("spoken" + std::to_string(train));
        const std::string heard = dir.File("heard" + std::to_string(train));
        const pid_t mouth = devices.Record("mic0", spoken);
        const pid_t ear = devices.Record("spk1", heard);
        devices.Feed("mic0", fedFile);
        WaitUntil(
            [&] {
                return ReadTextFile(spoken).size() >
                       static_cast<size_t>(kRate) * 2 * (kTrainMs + 1500) / 1000;
            },
            20000);
        PulseSoundDevices::StopChild(mouth);
        PulseSoundDevices::StopChild(ear);
        b.Send("audio-status");
        auto status = b.WaitForEvent("AudioStatus", 5000);
        double spokenCorrelation = 0.0, heardCorrelation = 0.0;
        const int spokenLag = BestLagMs(fed, Envelope(ReadRaw(spoken)), &spokenCorrelation);
        const int heardLag = BestLagMs(fed, Envelope(ReadRaw(heard)), &heardCorrelation);
        const double delayMs = heardLag - spokenLag;
        // The share of the delay that received packets spent in B's jitter buffer.
        const long long waitMs = status ? static_cast<long long>(status->Get("packetWaitMs").AsInt()) : -1ll;
        std::printf("{\"setting\":\"%s\",\"train\":%d,\"delayMs\":%.0f,\"correlation\":%.3f,"
                    "\"spokenCorrelation\":%.3f,\"packetWaitMs\":%lld}\n",
                    setting.name, train, delayMs, heardCorrelation, spokenCorrelation, waitMs);
        std::fflush(stdout);
        // The first train meets a jitter buffer that has not settled yet.
        if (train > 0 && spokenCorrelation > 0.5 && heardCorrelation > 0.5)
        {
            delays.push_back(delayMs);
            waits.push_back(static_cast<double>(waitMs));
        }
    }
    for (auto& node : nodes)
        node->Quit();
    if (delays.empty())
    {
        std::printf("{\"setting\":\"%s\",\"measured\":0}\n", setting.name);
        return true;
    }
    std::sort(delays.begin(), delays.end());
    std::sort(waits.begin(), waits.end());
    std::printf("{\"setting\":\"%s\",\"measured\":%zu,\"minMs\":%.0f,\"medianMs\":%.0f,\"maxMs\":%.0f,"
                "\"medianPacketWaitMs\":%.0f}\n",
                setting.name, delays.size(), delays.front(), delays[delays.size() / 2], delays.back(),
                waits[waits.size() / 2]);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int trains = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
    if (std::getenv("VORLAN_BIN_DIR") == nullptr)
        setenv("VORLAN_BIN_DIR", VORLAN_BIN_DIR, 1);
    const Setting settings[] = {
        {"device defaults (capture 80 ms, playback 50 ms)", {}, {}},
        {"device buffers of 20 ms", {"--audio-latency-ms", "20"}, {}},
        {"device buffers of 10 ms, sound server 10 ms",
         {"--audio-latency-ms", "10"},
         {"PULSE_LATENCY_MSEC=10"}},
    };
    bool ok = true;
    for (const Setting& setting : settings)
        ok = Measure(setting, trains) && ok;
    return ok ? 0 : 1;
}
