// CPU of a two-member audio call: two vorlan-node processes in a group, each capturing from a
// null sink's monitor and playing into another null sink of a private PulseAudio daemon (through
// ALSA's pulse plugin). For each setting of the device buffers (the devices' defaults, then
// 10 ms) it waits until the call runs, reads utime + stime of both processes from
// /proc/PID/stat over the measuring time and prints the per cent of one core per process,
// and of the sound server, beside whether the devices still run at the end and how often the
// device threads wake.
//
//   audio_call_cpu_bench [seconds per setting, default 10]
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/node_process.h"
#include "support/pulse_sound_devices.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

// utime + stime of a process in seconds (-1 when it cannot be read).
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
        {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches (voluntary and not) of the process's threads with the given name.
long long ThreadSwitches(pid_t pid, const std::string& name)
{
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line, threadName;
        long long count = 0;
        while (std::getline(status, line))
        {
            if (line.rfind("Name:", 0) == 0)
                threadName = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                     line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                count += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
        if (threadName == name)
            total += count;
    }
    closedir(dir);
    return total;
}

bool DevicesRun(NodeProcess& node)
{
    node.Send("audio-status");
    auto status = node.WaitForEvent("AudioStatus", 5000);
    return status && status->Get("running").AsBool();
}

struct Figures
{
    bool ok = false;
    double cpuPct[2] = {-1.0, -1.0};
    double serverCpuPct = -1.0;               // the sound server carrying both members' devices
    double playbackWakeups[2] = {-1.0, -1.0}; // per second
    double captureWakeups[2] = {-1.0, -1.0};
    bool running[2] = {false, false};
};

Figures MeasureCall(int latencyMs, int seconds)
{
    Figures figures;
    TempDir dir;
    PulseSoundDevices devices(dir.Path(), {"mic0", "spk0", "mic1", "spk1"});
    if (!devices.Start())
        return figures;
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < 2; ++i)
    {
        NodeProcess::Options options;
        options.args = {"--audio-in",    "mic" + std::to_string(i) + "_in",
                        "--audio-out",   "spk" + std::to_string(i) + "_out",
                        "--auto-answer", "accept"};
        if (latencyMs > 0)
        {
            options.args.push_back("--audio-latency-ms");
            options.args.push_back(std::to_string(latencyMs));
        }
        nodes.push_back(std::make_unique<NodeProcess>());
        if (!nodes.back()->Start(options))
        {
            std::fprintf(stderr, "node does not start: %s\n", nodes.back()->LastError().c_str());
            return figures;
        }
    }
    for (auto& node : nodes)
    {
        auto result = node->WaitForEvent("AudioRunResultEvent", 20000);
        if (!result || result->Get("code").AsInt() != 0)
        {
            std::fprintf(stderr, "the audio devices do not start\n");
            return figures;
        }
    }
    nodes[0]->Send("invite " + nodes[1]->Address());
    if (!nodes[0]->WaitForEvent("GcpJoinConfirmEvent", 20000) ||
        !nodes[1]->WaitForEvent("GcpJoinConfirmEvent", 20000))
    {
        std::fprintf(stderr, "the call does not form\n");
        return figures;
    }
    // Each hears the other: QoS chose the other as a receiver of its voice.
    for (auto& node : nodes)
    {
        if (!node->WaitFor(
                [](const JsonValue& line) {
                    return line.Get("event").AsString() == "AudioBandWidthUpdateEvent" &&
                           line.Get("receivers").AsInt() >= 1;
                },
                30000))
        {
            std::fprintf(stderr, "no voice is sent\n");
            return figures;
        }
    }
    const double serverBefore = CpuSeconds(devices.DaemonPid());
    double before[2];
    long long playbackBefore[2], captureBefore[2];
    for (int i = 0; i < 2; ++i)
    {
        const pid_t pid = nodes[static_cast<size_t>(i)]->Pid();
        before[i] = CpuSeconds(pid);
        playbackBefore[i] = ThreadSwitches(pid, "audio-playback");
        captureBefore[i] = ThreadSwitches(pid, "audio-capture");
    }
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int i = 0; i < 2; ++i)
    {
        const pid_t pid = nodes[static_cast<size_t>(i)]->Pid();
        figures.cpuPct[i] = 100.0 * (CpuSeconds(pid) - before[i]) / elapsed;
        figures.playbackWakeups[i] =
            static_cast<double>(ThreadSwitches(pid, "audio-playback") - playbackBefore[i]) / elapsed;
        figures.captureWakeups[i] =
            static_cast<double>(ThreadSwitches(pid, "audio-capture") - captureBefore[i]) / elapsed;
        figures.running[i] = DevicesRun(*nodes[static_cast<size_t>(i)]);
    }
    figures.serverCpuPct = 100.0 * (CpuSeconds(devices.DaemonPid()) - serverBefore) / elapsed;
    for (auto& node : nodes)
        node->Quit();
    figures.ok = true;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
    {
        std::fprintf(stderr, "usage: audio_call_cpu_bench [seconds per setting]\n");
        return 2;
    }
    std::string json = "{";
    for (int latencyMs : {0, 10})
    {
        const Figures figures = MeasureCall(latencyMs, seconds);
        const char* label = latencyMs == 0 ? "defaultBuffers" : "buffers10ms";
        if (!figures.ok)
        {
            std::printf("%s: the call did not run\n", label);
            return 1;
        }
        std::printf(
            "%-15s CPU per process %.1f %% and %.1f %% of a core over %d s, the sound server %.1f %%; "
            "devices "
            "%s, %s at the end; device threads wake %.0f/%.0f (playback) and %.0f/%.0f (capture) times a "
            "second\n",
            label, figures.cpuPct[0], figures.cpuPct[1], seconds, figures.serverCpuPct,
            figures.running[0] ? "run" : "stopped", figures.running[1] ? "run" : "stopped",
            figures.playbackWakeups[0], figures.playbackWakeups[1], figures.captureWakeups[0],
            figures.captureWakeups[1]);
        char part[200];
        std::snprintf(
            part, sizeof part, "%s\"%s\":{\"cpuPct\":[%.1f,%.1f],\"serverCpuPct\":%.1f,\"running\":[%s,%s]}",
            latencyMs == 0 ? "" : ",", label, figures.cpuPct[0], figures.cpuPct[1], figures.serverCpuPct,
            figures.running[0] ? "true" : "false", figures.running[1] ? "true" : "false");
        json += part;
    }
    std::printf("%s,\"seconds\":%d}\n", json.c_str(), seconds);
    return 0;
}
