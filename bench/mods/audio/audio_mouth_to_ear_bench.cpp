// Mouth-to-ear delay between two vorlan-node processes through a private PulseAudio daemon: a
// click train fed into A's microphone is recorded at A's microphone and at B's speaker; the
// delay between the two recordings is the whole path (capture device, input chain, packets,
// loopback network, jitter buffer, mixing, playback device). Runs the path with the devices'
// default buffers and with small ones, as an ordinary member and as the main speaker, several
// click trains each, and prints one JSON line per train, a summary per setting and, from the
// nodes' traces, the median share of each stage of the path.
//
//   audio_mouth_to_ear_bench [trains]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/node_process.h"
#include "support/pulse_sound_devices.h"
#include "support/sound_samples.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

constexpr int kRate = PulseSoundDevices::kRate;
constexpr int kWindow = kRate / 1000; // 1 ms envelope windows
constexpr int kTrainMs = 4000;

// The RMS per 1 ms window.
std::vector<double> Envelope(const std::vector<int16_t>& samples)
{
    return RmsEnvelope(samples, kWindow);
}

// The lag in milliseconds where heard matches fed best (-1: none); the normalised correlation
// there. Lags up to 1.6 s: the train's gaps almost repeat after seven clicks (1.9 s).
int BestLagMs(const std::vector<double>& fed, const std::vector<double>& heard, double* correlation)
{
    return BestLag(fed, heard, 1600, 100, correlation);
}

// The trace lines of one node (see AudioPathTrace): stage, microseconds, three values.
struct TraceLine
{
    std::string stage;
    long long us = 0, a = 0, b = 0, c = 0;
};

std::vector<TraceLine> ReadTrace(const std::string& path)
{
    std::vector<TraceLine> lines;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return lines;
    char stage[16];
    TraceLine line;
    while (std::fscanf(file, "%15s %lld %lld %lld %lld", stage, &line.us, &line.a, &line.b, &line.c) == 5)
    {
        line.stage = stage;
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

// Where the time of each click goes, from the traces of the speaking node A and the listening
// node B: A's capture device, A's capture callback to the packet handed to the network, the
// network modules and the loopback, B's jitter buffer, B's decoding and mixing up to the
// block that holds the click, and B's playback device.
struct Budget
{
    static constexpr int kStages = 6;
    static constexpr const char* kNames[kStages] = {"captureDevice", "captureToSend", "sendToReceive",
                                                    "jitterBuffer",  "playToWrite",   "playbackDevice"};
    std::vector<double> stages[kStages];
    std::vector<double> totals;
};

void AddBudget(const std::vector<TraceLine>& a, const std::vector<TraceLine>& b, long long fromUs,
               Budget* budget)
{
    std::map<long long, long long> sent, received;
    std::vector<TraceLine> captures, plays;
    for (const TraceLine& line : a)
    {
        if (line.stage == "send")
            sent[line.a] = line.us;
        else if (line.stage == "capture")
            captures.push_back(line);
    }
    for (const TraceLine& line : b)
    {
        if (line.stage == "receive")
            received[line.b] = line.us;
        else if (line.stage == "play")
            plays.push_back(line);
    }
    for (const TraceLine& write : b)
    {
        if (write.stage != "write" || write.us < fromUs || write.b <= 0)
            continue;
        const TraceLine* play = nullptr;
        for (const TraceLine& line : plays)
            if (line.us <= write.us)
                play = &line;
        if (play == nullptr || !sent.count(play->b) || !received.count(play->b))
            continue;
        const long long sendUs = sent[play->b], receiveUs = received[play->b];
        const TraceLine* capture = nullptr;
        for (const TraceLine& line : captures)
            if (line.us <= sendUs)
                capture = &line;
        if (capture == nullptr || capture->b <= 0 || sendUs - capture->us > 200000)
            continue;
        const double stages[Budget::kStages] = {(std::max(0ll, capture->c) + 127 - capture->a) * 1000.0 /
                                                    capture->b,
                                                (sendUs - capture->us) / 1000.0,
                                                (receiveUs - sendUs) / 1000.0,
                                                (play->us - receiveUs) / 1000.0,
                                                (write.us - play->us) / 1000.0,
                                                (std::max(0ll, write.c) + write.a) * 1000.0 / write.b};
        double total = 0.0;
        for (int i = 0; i < Budget::kStages; ++i)
        {
            budget->stages[i].push_back(stages[i]);
            total += stages[i];
        }
        budget->totals.push_back(total);
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Setting
{
    const char* name;
    std::vector<std::string> nodeArgs;
    std::vector<std::string> nodeEnv;
    // A is the main speaker (the first of the speaker list): QoS grants it the main speaker's
    // audio rate, up to 40 kbit/s, and its packets carry one frame.
    bool mainSpeaker = false;
};

// Makes A the main speaker and waits until its voice goes out with the rate of one.
bool MakeMainSpeaker(NodeProcess& a)
{
    a.Send("members");
    auto members = a.WaitForEvent("Members", 5000);
    a.Send("list-create 4 speakers");
    auto created = a.WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "DLMDListCreatedEvent" && line.Get("kind").AsInt() == 4; },
        10000);
    if (!members || !created)
        return false;
    a.Send("list-insert-id " + std::to_string(created->Get("listId").AsInt()) + " 0 " +
           std::to_string(members->Get("ownId").AsInt()));
    return WaitUntil(
        [&]
        {
            a.Send("audio-status");
            auto status = a.WaitForEvent("AudioStatus", 5000);
            return status && status->Get("framesPerPacket").AsInt() == 1;
        },
        20000);
}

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
        options.env.push_back("VORLAN_AUDIO_TRACE=" + dir.File("trace" + std::to_string(i)));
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
    if (setting.mainSpeaker && !MakeMainSpeaker(a))
    {
        std::fprintf(stderr, "A does not become the main speaker\n");
        return false;
    }
    a.Send("audio-status");
    auto sending = a.WaitForEvent("AudioStatus", 5000);
    std::printf("{\"setting\":\"%s\",\"bitRate\":%lld,\"framesPerPacket\":%lld}\n", setting.name,
                sending ? static_cast<long long>(sending->Get("bitRate").AsInt()) : -1ll,
                sending ? static_cast<long long>(sending->Get("framesPerPacket").AsInt()) : -1ll);
    const std::vector<int16_t> clicks = ClickTrain(kRate, kTrainMs);
    const std::string fedFile = dir.File("clicks.raw");
    WriteTextFile(fedFile, RawSampleBytes(clicks));
    const std::vector<double> fed = Envelope(clicks);
    std::vector<double> delays, waits;
    long long settledUs = 0;
    for (int train = 0; train < trains; ++train)
    {
        if (train == 1)
            settledUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        const std::string spoken = dir.File("spoken" + std::to_string(train));
        const std::string heard = dir.File("heard" + std::to_string(train));
        const pid_t mouth = devices.Record("mic0", spoken);
        const pid_t ear = devices.Record("spk1", heard);
        // Both recorders take sound before the train starts, so their lags compare.
        WaitUntil([&] { return !ReadTextFile(spoken).empty() && !ReadTextFile(heard).empty(); }, 10000);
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
        const int spokenLag = BestLagMs(fed, Envelope(ReadRawSamples(spoken)), &spokenCorrelation);
        const int heardLag = BestLagMs(fed, Envelope(ReadRawSamples(heard)), &heardCorrelation);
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
    // The clicks of the settled trains, stage by stage (medians over the clicks).
    Budget budget;
    AddBudget(ReadTrace(dir.File("trace0")), ReadTrace(dir.File("trace1")), settledUs, &budget);
    std::string stages;
    for (int i = 0; i < Budget::kStages; ++i)
    {
        char field[80];
        std::snprintf(field, sizeof field, ",\"%s\":%.1f", Budget::kNames[i], Median(budget.stages[i]));
        stages += field;
    }
    std::printf("{\"setting\":\"%s\",\"tracedClicks\":%zu%s,\"tracedTotalMs\":%.1f}\n", setting.name,
                budget.totals.size(), stages.c_str(), Median(budget.totals));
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
        {"main speaker, device defaults", {}, {}, true},
        {"main speaker, device buffers of 10 ms, sound server 10 ms",
         {"--audio-latency-ms", "10"},
         {"PULSE_LATENCY_MSEC=10"},
         true},
    };
    bool ok = true;
    for (const Setting& setting : settings)
        ok = Measure(setting, trains) && ok;
    return ok ? 0 : 1;
}
