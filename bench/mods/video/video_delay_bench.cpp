// Glass-to-glass delay of video between two vorlan-node processes on loopback: A captures the
// test camera, B decodes A's pictures and writes them to its Y4M file. Each picture carries the
// camera's frame counter; both nodes print, per picture, the counter with the shared monotonic
// clock (A: the capture time, B: the time the decoded picture was written), so the delay of
// every picture is B's time minus A's time for the same counter. The first seconds (the first
// key frame, the receive stream's clock sync) are left out. Prints the figures (and how much
// of the delay the receive side's fixed playout delay makes), then one JSON line. Needs vorlan-node built
// with -DVORLAN_TEST_HOOKS=ON (the per-picture trace). Usage: video_delay_bench [seconds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "mods/video/processor/video_client_stream.h"
#include "support/node_process.h"
#include "support/temp_dir.h"

namespace
{

constexpr int kGoalMs = 150;
constexpr int kTickMs = 20;
constexpr int kWarmUpPictures = 30; // two seconds at 15 frames/s

bool StartNode(NodeProcess& node, const std::vector<std::string>& args)
{
    NodeProcess::Options options;
    options.args = args;
    options.env = {"VORLAN_TEST_VIDEO_TRACE=1"};
    if (node.Start(options))
        return true;
    std::fprintf(stderr, "node did not start: %s\n", node.LastError().c_str());
    return false;
}

bool IsTrace(const JsonValue& line, bool own)
{
    return line.Get("event").AsString() == "VideoFrameTrace" && (line.Get("member").AsInt() == 0) == own &&
           line.Get("counter").AsInt() >= 0;
}

double Percentile(const std::vector<int64_t>& sorted, double share)
{
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(share * (sorted.size() - 1) + 0.5));
    return static_cast<double>(sorted[at]);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 12;
    const int linkKbps = argc > 2 ? std::atoi(argv[2]) : 0;
    TempDir folder;
    std::vector<std::string> profile;
    if (linkKbps > 0)
    {
        const std::string path = folder.File("link.ini");
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr)
            return 1;
        std::fprintf(file, "[gui/network]\nuser_upload=%d\nuser_download=%d\n", linkKbps, linkKbps);
        std::fclose(file);
        profile = {"--profile", path};
    }
    auto with = [&](std::vector<std::string> args)
    {
        args.insert(args.end(), profile.begin(), profile.end());
        return args;
    };
    NodeProcess a, b;
    if (!StartNode(a, with({"--video-in", "test", "--auto-answer", "accept"})) ||
        !StartNode(b, with({"--video-out", folder.File("video"), "--auto-answer", "accept"})))
        return 1;
    if (!a.WaitForEvent("VideoRunResultEvent", 15000))
    {
        std::fprintf(stderr, "A's test camera did not start\n");
        return 1;
    }
    if (!a.WaitFor([](const JsonValue& line) { return IsTrace(line, true); }, 5000))
    {
        std::fprintf(stderr, "no picture trace: build vorlan-node with -DVORLAN_TEST_HOOKS=ON\n");
        return 1;
    }
    a.Send("invite " + b.Address());
    if (!a.WaitForEvent("GcpJoinConfirmEvent", 20000))
    {
        std::fprintf(stderr, "B did not join\n");
        return 1;
    }
    // Every picture B writes, as it comes.
    std::vector<std::pair<int64_t, uint32_t>> written;
    const int wanted = kWarmUpPictures + seconds * 15;
    while (static_cast<int>(written.size()) < wanted)
    {
        a.OutputLines(); // keeps A's output flowing while B is read
        auto line = b.WaitFor([](const JsonValue& l) { return IsTrace(l, false); }, 10000);
        if (!line)
            break;
        written.emplace_back(line->Get("counter").AsInt(),
                             static_cast<uint32_t>(line->Get("timeMs").AsInt()));
    }
    std::map<int64_t, uint32_t> captured;
    for (const std::string& text : a.OutputLines())
    {
        auto line = JsonValue::Parse(text);
        if (line && IsTrace(*line, true))
            captured[line->Get("counter").AsInt()] = static_cast<uint32_t>(line->Get("timeMs").AsInt());
    }
    std::string rate = "unknown";
    a.Send("video-status");
    if (auto status = a.WaitForEvent("VideoStatus", 5000))
        rate = std::to_string(status->Get("encoderBitRate").AsInt()) + " bit/s at " +
               std::to_string(status->Get("encoderFrameRate").AsInt()) + " frames/s, box " +
               std::to_string(status->Get("boxWidth").AsInt()) + "x" +
               std::to_string(status->Get("boxHeight").AsInt());
    const int quitA = a.Quit(), quitB = b.Quit();
    if (static_cast<int>(written.size()) <= kWarmUpPictures)
    {
        std::fprintf(stderr, "only %zu pictures reached B\n", written.size());
        return 1;
    }

    std::vector<int64_t> delays;
    int unmatched = 0;
    for (size_t i = kWarmUpPictures; i < written.size(); ++i)
    {
        auto found = captured.find(written[i].first);
        if (found == captured.end())
        {
            ++unmatched;
            continue;
        }
        delays.push_back(static_cast<int32_t>(written[i].second - found->second));
    }
    if (delays.empty())
    {
        std::fprintf(stderr, "no picture of B matches a captured one\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    double sum = 0;
    for (int64_t d : delays)
        sum += static_cast<double>(d);
    const double mean = sum / static_cast<double>(delays.size());
    const double median = Percentile(delays, 0.5), p95 = Percentile(delays, 0.95);
    const int64_t span = written.back().first - written[kWarmUpPictures].first;
    std::printf("glass-to-glass delay of the test camera's pictures from node A to node B on loopback (%s)\n",
                linkKbps > 0 ? ("link " + std::to_string(linkKbps) + " kbit/s").c_str()
                             : "default network settings");
    std::printf("  video rate          %s\n", rate.c_str());
    std::printf("  pictures measured   %zu (of %lld captured in that span; %d without a capture record)\n",
                delays.size(), static_cast<long long>(span + 1), unmatched);
    std::printf("  delay ms            min %lld  median %.0f  mean %.1f  p95 %.0f  max %lld\n",
                static_cast<long long>(delays.front()), median, mean, p95,
                static_cast<long long>(delays.back()));
    // What the receive side holds back by design: the stream's fixed playout delay after the
    // clock sync, then the wait for the next 20 ms output tick.
    const int playoutMs = VideoClientStream::kPlayoutDelayMs;
    std::printf(
        "  by design           playout delay %d ms + up to one %d ms output tick; above the playout delay: "
        "min %lld  median %.0f  p95 %.0f\n",
        playoutMs, kTickMs, static_cast<long long>(delays.front() - playoutMs), median - playoutMs,
        p95 - playoutMs);
    std::printf("  goal                under %d ms (p95): %s\n", kGoalMs, p95 < kGoalMs ? "met" : "NOT met");
    std::printf(
        "{\"pictures\":%zu,\"minMs\":%lld,\"medianMs\":%.0f,\"meanMs\":%.1f,\"p95Ms\":%.0f,\"maxMs\":%lld,"
        "\"goalMs\":%d,\"met\":%s}\n",
        delays.size(), static_cast<long long>(delays.front()), median, mean, p95,
        static_cast<long long>(delays.back()), kGoalMs, p95 < kGoalMs ? "true" : "false");
    return quitA == 0 && quitB == 0 ? 0 : 1;
}
