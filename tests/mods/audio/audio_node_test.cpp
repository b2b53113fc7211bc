// Two and three vorlan-node processes in a group hear each other through sound devices of a
// private PulseAudio daemon: a click train fed into A's microphone arrives in every other
// member's speaker, in shape and in time; the test prints the delay and correlation it measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/child_wait.h"
#include "support/file_io.h"
#include "support/node_process.h"
#include "support/pulse_sound_devices.h"
#include "support/sound_samples.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

constexpr int kRate = PulseSoundDevices::kRate;
constexpr int kWindow = kRate / 200; // 5 ms envelope windows
// Lags up to 1.6 s are searched: the train's gaps almost repeat after seven clicks (1.9 s).
constexpr int kMaxLag = 320;
constexpr int kSpread = 8; // 40 ms, one packet at the usual rate

// RMS per 5 ms window.
std::vector<double> Envelope(const std::vector<int16_t>& samples)
{
    return RmsEnvelope(samples, kWindow);
}

// An envelope widened by spread windows to each side (its maximum there).
std::vector<double> Widened(const std::vector<double>& envelope, int spread)
{
    std::vector<double> wide(envelope.size());
    for (size_t i = 0; i < envelope.size(); ++i)
        for (size_t j = i >= static_cast<size_t>(spread) ? i - spread : 0;
             j <= i + spread && j < envelope.size(); ++j)
            wide[i] = std::max(wide[i], envelope[j]);
    return wide;
}

// The lag (in windows, below maxLag; 0 when none matches) where the recorded envelope matches
// the fed one best, and the normalised correlation there. Both envelopes are widened by spread
// windows to each side, so that a jitter buffer that moves by a packet during the train still
// matches at one lag.
void WidenedBestLag(const std::vector<double>& train, const std::vector<double>& recorded, int maxLag,
                    int spread, int* lag, double* correlation)
{
    *lag = std::max(BestLag(Widened(train, spread), Widened(recorded, spread), maxLag, 10, correlation), 0);
}

TEST(AudioNode, AClickTrainIntoAsMicrophoneArrivesInEveryOtherMembersSpeaker)
{
    for (int members : {2, 3})
    {
        SCOPED_TRACE(members);
        TempDir dir;
        std::vector<std::string> sinks;
        for (int i = 0; i < members; ++i)
        {
            sinks.push_back("mic" + std::to_string(i));
            sinks.push_back("spk" + std::to_string(i));
        }
        PulseSoundDevices devices(dir.Path(), sinks);
        ASSERT_TRUE(devices.Start());
        std::vector<std::unique_ptr<NodeProcess>> nodes;
        for (int i = 0; i < members; ++i)
        {
            NodeProcess::Options options;
            options.args = {"--audio-in",    "mic" + std::to_string(i) + "_in",
                            "--audio-out",   "spk" + std::to_string(i) + "_out",
                            "--auto-answer", "accept"};
            nodes.push_back(std::make_unique<NodeProcess>());
            ASSERT_TRUE(nodes.back()->Start(options)) << nodes.back()->LastError();
        }
        for (auto& node : nodes)
        {
            auto result = node->WaitForEvent("AudioRunResultEvent", 20000);
            ASSERT_TRUE(result) << node->LogText();
            ASSERT_EQ(result->Get("code").AsInt(), 0) << result->Get("device").AsString();
        }
        NodeProcess& a = *nodes[0];
        std::string invitees;
        for (int i = 1; i < members; ++i)
            invitees += (i > 1 ? "," : "") + nodes[static_cast<size_t>(i)]->Address();
        a.Send("invite " + invitees);
        for (int i = 1; i < members; ++i)
            ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
        // QoS has chosen every other member as a receiver of A's audio.
        ASSERT_TRUE(a.WaitFor(
            [members](const JsonValue& line)
            {
                return line.Get("event").AsString() == "AudioBandWidthUpdateEvent" &&
                       line.Get("receivers").AsInt() >= members - 1;
            },
            30000));
        // QoS grants the own voice a rate inside the audio limits the module declares, and the
        // packets carry as many frames as that rate allows.
        int64_t grantedBps = -1, sentBps = -1, framesPerPacket = -1;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                a.Send("qos-status");
                auto qos = a.WaitForEvent("QosStatus", 5000);
                a.Send("audio-status");
                auto audio = a.WaitForEvent("AudioStatus", 5000);
                grantedBps = qos ? qos->Get("audioBps").AsInt() : -1;
                sentBps = audio ? audio->Get("bitRate").AsInt() : -1;
                framesPerPacket = audio ? audio->Get("framesPerPacket").AsInt() : -1;
                return grantedBps == sentBps && grantedBps >= 10000 && grantedBps <= 20000;
            },
            10000))
            << "QoS grants " << grantedBps << " bit/s, the voice is sent with " << sentBps;
        EXPECT_EQ(framesPerPacket, grantedBps <= 10000  ? 4
                                   : grantedBps < 18000 ? 3
                                                        : 2)
            << "at " << grantedBps << " bit/s";

        int clickCount = 0;
        const std::vector<int16_t> clicks = ClickTrain(kRate, 4000, &clickCount);
        const std::string fedFile = dir.File("clicks.raw");
        ASSERT_TRUE(WriteTextFile(fedFile, RawSampleBytes(clicks)));
        // A first half train settles the listeners' jitter buffers (their first packets
        // lengthen them by a packet or two), so that the measured train keeps one delay.
        const std::string warmUpFile = dir.File("warm-up.raw");
        ASSERT_TRUE(WriteTextFile(warmUpFile,
                                  std::string(reinterpret_cast<const char*>(clicks.data()), clicks.size())));
        ASSERT_TRUE(WaitForChild(devices.Feed("mic0", warmUpFile), 20000));
        // A's microphone and the speakers are recorded alike, so the delay between them is the
        // nodes' path alone.
        const std::string spokenFile = dir.File("spoken.raw");
        std::vector<pid_t> recorders;
        for (int i = 1; i < members; ++i)
            recorders.push_back(
                devices.Record("spk" + std::to_string(i), dir.File("heard" + std::to_string(i))));
        const pid_t mouth = devices.Record("mic0", spokenFile);
        // Every recorder takes sound before the train starts (a recorder that connects late
        // would see the clicks early and the lags would not compare).
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                for (int i = 1; i < members; ++i)
                    if (ReadTextFile(dir.File("heard" + std::to_string(i))).empty())
                        return false;
                return !ReadTextFile(spokenFile).empty();
            },
            10000));
        devices.Feed("mic0", fedFile);
        // While the train plays, every listener's module reports A's voice: its level, its time
        // code for lip sync and the rate it arrives with.
        a.Send("members");
        auto own = a.WaitForEvent("Members", 5000);
        ASSERT_TRUE(own);
        const int64_t speaker = own->Get("ownId").AsInt();
        auto entryOf = [speaker](const JsonValue& report) -> const JsonValue*
        {
            for (const JsonValue& entry : report.Get("members").Items())
                if (entry.Get("id").AsInt() == speaker)
                    return &entry;
            return nullptr;
        };
        for (int i = 1; i < members; ++i)
        {
            SCOPED_TRACE(i);
            NodeProcess& listener = *nodes[static_cast<size_t>(i)];
            listener.Send("audio-reports 1");
            auto levels = listener.WaitForEvent("AudioLevelUpdateEvent", 5000);
            auto codes = listener.WaitForEvent("AudioTimeCodeUpdateEvent", 5000);
            auto rates = listener.WaitFor(
                [&](const JsonValue& line) {
                    return line.Get("event").AsString() == "AudioBandWidthUpdateEvent" &&
                           entryOf(line) != nullptr;
                },
                5000);
            ASSERT_TRUE(levels && codes && rates) << listener.LogText();
            ASSERT_TRUE(entryOf(*levels)) << "no level of the speaker";
            EXPECT_GT(entryOf(*levels)->Get("level").AsNumber(), -144.0) << "the speaker is heard";
            EXPECT_GT(levels->Get("voicePlayback").AsNumber(), -144.0);
            EXPECT_TRUE(entryOf(*codes)) << "no time code of the speaker";
            EXPECT_GT(entryOf(*rates)->Get("bitRate").AsInt(), 0);
        }
        // Until the whole train and two seconds more have been recorded.
        ASSERT_TRUE(WaitUntil([&] { return Envelope(ReadRawSamples(spokenFile)).size() > 200u * 6; }, 20000));
        for (pid_t recorder : recorders)
            PulseSoundDevices::StopChild(recorder);
        PulseSoundDevices::StopChild(mouth);
        const std::vector<double> fed = Envelope(clicks);
        int spokenLag = 0;
        double spokenCorrelation = 0.0;
        WidenedBestLag(fed, Envelope(ReadRawSamples(spokenFile)), kMaxLag, 0, &spokenLag, &spokenCorrelation);
        ASSERT_GE(spokenCorrelation, 0.9) << "the microphone recording itself";
        for (int i = 1; i < members; ++i)
        {
            SCOPED_TRACE(i);
            const std::vector<double> heard = Envelope(ReadRawSamples(dir.File("heard" + std::to_string(i))));
            int lag = 0;
            double correlation = 0.0;
            WidenedBestLag(fed, heard, kMaxLag, kSpread, &lag, &correlation);
            const double delayMs = (lag - spokenLag) * 5.0;
            std::printf("{\"members\":%d,\"listener\":%d,\"delayMs\":%.1f,\"correlation\":%.3f}\n", members,
                        i, delayMs, correlation);
            // The delay is measured, not held to a target here (that is a benchmark's job):
            // the clicks must arrive later than they were spoken and well within the train.
            EXPECT_GE(correlation, 0.5) << "the clicks do not arrive as they were fed";
            EXPECT_GT(delayMs, 0.0);
            EXPECT_LT(delayMs, 1500.0);
            double peak = 0;
            for (double value : heard)
                peak = std::max(peak, value);
            int onsets = 0;
            for (size_t j = 1; j < heard.size(); ++j)
                onsets += heard[j] > peak / 4 && heard[j - 1] <= peak / 4;
            EXPECT_GE(onsets, clickCount * 3 / 4) << "of the clicks fed";
        }
        for (auto& node : nodes)
            EXPECT_EQ(node->Quit(), 0);
    }
}

// Device buffers of 10 ms, less than the sound server gives at its default latency: each
// device takes the nearest buffer it can give, keeps running, and the call goes on being heard.
TEST(AudioNode, BuffersTheSoundServerCannotGiveAreTakenAsTheNearestAndTheCallGoesOn)
{
    TempDir dir;
    PulseSoundDevices devices(dir.Path(), {"mic0", "spk0", "mic1", "spk1"});
    ASSERT_TRUE(devices.Start());
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < 2; ++i)
    {
        NodeProcess::Options options;
        options.args = {"--audio-in",         "mic" + std::to_string(i) + "_in",
                        "--audio-out",        "spk" + std::to_string(i) + "_out",
                        "--audio-latency-ms", "10",
                        "--auto-answer",      "accept"};
        nodes.push_back(std::make_unique<NodeProcess>());
        ASSERT_TRUE(nodes.back()->Start(options)) << nodes.back()->LastError();
    }
    for (auto& node : nodes)
    {
        auto result = node->WaitForEvent("AudioRunResultEvent", 20000);
        ASSERT_TRUE(result) << node->LogText();
        ASSERT_EQ(result->Get("code").AsInt(), 0) << result->Get("device").AsString();
    }
    NodeProcess& a = *nodes[0];
    NodeProcess& b = *nodes[1];
    a.Send("invite " + b.Address());
    ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
    ASSERT_TRUE(a.WaitFor(
        [](const JsonValue& line) {
            return line.Get("event").AsString() == "AudioBandWidthUpdateEvent" &&
                   line.Get("receivers").AsInt() >= 1;
        },
        30000));
    auto running = [](NodeProcess& node)
    {
        node.Send("audio-status");
        auto status = node.WaitForEvent("AudioStatus", 5000);
        return status && status->Get("running").AsBool();
    };
    // Several seconds of the call, as B's speaker records them in real time.
    const std::string heardFile = dir.File("heard.raw");
    const pid_t recorder = devices.Record("spk1", heardFile);
    const size_t kSecond = 2 * kRate;
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(heardFile).size() > 12 * kSecond; }, 60000));
    for (auto& node : nodes)
        EXPECT_TRUE(running(*node)) << node->LogText();
    EXPECT_FALSE(a.WaitForEvent("AudioRunResultEvent", 0)) << "a device failed during the call";
    EXPECT_FALSE(b.WaitForEvent("AudioRunResultEvent", 0)) << "a device failed during the call";

    // A click train spoken into A's microphone now is heard at B.
    int clickCount = 0;
    const std::vector<int16_t> clicks = ClickTrain(kRate, 4000, &clickCount);
    const std::string fedFile = dir.File("clicks.raw");
    ASSERT_TRUE(WriteTextFile(fedFile, RawSampleBytes(clicks)));
    const size_t fedFrom = ReadTextFile(heardFile).size() / 2;
    ASSERT_TRUE(WaitForChild(devices.Feed("mic0", fedFile), 20000));
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(heardFile).size() / 2 > fedFrom + 6 * kRate; }, 30000));
    PulseSoundDevices::StopChild(recorder);
    std::vector<int16_t> heard = ReadRawSamples(heardFile);
    heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(std::min(fedFrom, heard.size())));
    const std::vector<double> envelope = Envelope(heard);
    double peak = 0;
    for (double value : envelope)
        peak = std::max(peak, value);
    int onsets = 0;
    for (size_t j = 1; j < envelope.size(); ++j)
        onsets += envelope[j] > peak / 4 && envelope[j - 1] <= peak / 4;
    EXPECT_GT(peak, 1000.0) << "nothing heard";
    EXPECT_GE(onsets, clickCount * 3 / 4) << "of the clicks fed";
    for (auto& node : nodes)
    {
        EXPECT_TRUE(running(*node)) << node->LogText();
        EXPECT_EQ(node->Quit(), 0);
    }
}

} // namespace

TEST(AudioNode, ReportCountsThatAreNotWholeNumbersFromOneToAHundredAreRefused)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start(NodeProcess::Options())) << node.LastError();
    for (const char* count : {"5x", "0", "101", "-1"})
    {
        SCOPED_TRACE(count);
        node.Send(std::string("audio-reports ") + count);
        auto error = node.WaitForError(5000);
        ASSERT_TRUE(error);
        EXPECT_NE(error->Get("error").AsString().find("bad count"), std::string::npos)
            << error->Get("error").AsString();
    }
    EXPECT_EQ(node.Quit(), 0);
}
