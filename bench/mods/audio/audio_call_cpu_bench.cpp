// CPU of a two-member audio call: two vorlan-node processes in a group, each capturing from a
// null sink's monitor and playing into another null sink of a private PulseAudio daemon (through
// ALSA's pulse plugin). It waits until the call runs, reads utime + stime of both processes from
// /proc/PID/stat over the measuring time and prints the per cent of one core per process, and
// of the sound server (and how often its threads wake), beside whether the devices still run at the
// end and how often the device threads wake.
//
// Beside them, on the same kind of daemon, it measures the program a user would pick instead:
// two baresip processes (each with its own config folder) in a direct SIP call on loopback with
// G.722 and auto answer, no registrar, their audio through the same ALSA PCMs at 48 kHz mono.
// The two calls take turns, baresip's then ours with the devices' default buffers, for several
// rounds; each round prints both and the ratios of ours against theirs, and the median ratios
// are compared with the goal of at most 1.5. Last, ours with 10 ms buffers, shown beside the
// last baresip turn.
//
//   audio_call_cpu_bench [seconds per turn, default 10] [rounds, default 3]
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_wait.h"
#include "support/file_io.h"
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

// Context switches (voluntary and not) of the process's threads with the given name (of all its
// threads for an empty name).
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
        if (name.empty() || threadName == name)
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
    double serverWakeups = -1.0;              // its threads' context switches per second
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
    const long long serverSwitchesBefore = ThreadSwitches(devices.DaemonPid(), "");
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
    figures.serverWakeups =
        static_cast<double>(ThreadSwitches(devices.DaemonPid(), "") - serverSwitchesBefore) / elapsed;
    for (auto& node : nodes)
        node->Quit();
    figures.ok = true;
    return figures;
}

// True when a socket of the given type binds to 127.0.0.1:port.
bool PortFree(int type, int port)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A SIP port for baresip: free for UDP and TCP, and the next one free for TLS (baresip
// listens on port + 1 for it). Starts from a port the system hands out, so that runs on a
// shared machine do not meet on 5060.
int FreeSipPort(int after)
{
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = -1;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        if (port > 0 && port < 65534 && std::abs(port - after) > 1 && PortFree(SOCK_DGRAM, port) &&
            PortFree(SOCK_STREAM, port) && PortFree(SOCK_DGRAM, port + 1) && PortFree(SOCK_STREAM, port + 1))
            return port;
    }
    return -1;
}

// One baresip of the comparison call: its config folder, SIP port and process.
struct Baresip
{
    std::string folder;
    std::string log;
    int port = -1;
    pid_t pid = -1;

    ~Baresip() { PulseSoundDevices::StopChild(pid); }

    std::string Log() const { return ReadTextFile(log); }
};

// Writes a config folder for baresip number `index`: its own SIP port on loopback, the ALSA
// PCMs of mic<index>/spk<index> at 48 kHz mono (baresip resamples to G.722's 16 kHz itself,
// as ours does to its own rate), G.722 only, an account with auto answer that never registers.
bool WriteBaresipConfig(Baresip& party, const std::string& root, int index)
{
    const std::string n = std::to_string(index);
    party.folder = root + "/baresip" + n;
    party.log = root + "/baresip" + n + ".log";
    if (::mkdir(party.folder.c_str(), 0700) != 0)
        return false;
    std::ofstream config(party.folder + "/config");
    config << "poll_method epoll\n"
           << "sip_listen 127.0.0.1:" << party.port << "\n"
           << "audio_player alsa,spk" << n << "_out\n"
           << "audio_source alsa,mic" << n << "_in\n"
           << "audio_alert alsa,spk" << n << "_out\n"
           << "ausrc_srate 48000\nauplay_srate 48000\nausrc_channels 1\nauplay_channels 1\n"
           << "audio_buffer 20-160\njitter_buffer_delay 5-10\nrtp_stats no\n"
           << "module_path /usr/lib/baresip/modules\n"
           // The menu's call status line (rewritten several times a second) stays off, as
           // for a user without a terminal.
           << "statmode_default off\n"
           << "module g722.so\nmodule alsa.so\nmodule_tmp account.so\nmodule_app menu.so\n";
    std::ofstream accounts(party.folder + "/accounts");
    accounts << "<sip:party" << n << "@127.0.0.1:" << party.port
             << ">;regint=0;answermode=auto;audio_codecs=G722/16000/1\n";
    return config.good() && accounts.good();
}

pid_t StartBaresip(const Baresip& party, const std::vector<std::string>& commands)
{
    std::vector<std::string> arguments = {"baresip", "-f", party.folder};
    for (const std::string& command : commands)
    {
        arguments.push_back("-e");
        arguments.push_back(command);
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(party.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

bool BaresipInstalled()
{
    return std::system("command -v baresip >/dev/null 2>&1") == 0;
}

// The same call between two baresip processes: party 1 starts and waits; party 0 dials it
// directly (no registrar); both have answered, send and receive G.722 before the measuring.
Figures MeasureBaresipCall(int seconds)
{
    Figures figures;
    TempDir dir;
    PulseSoundDevices devices(dir.Path(), {"mic0", "spk0", "mic1", "spk1"});
    if (!devices.Start())
        return figures;
    Baresip parties[2];
    parties[1].port = FreeSipPort(-10);
    parties[0].port = FreeSipPort(parties[1].port);
    for (int i = 0; i < 2; ++i)
    {
        if (parties[i].port < 0 || !WriteBaresipConfig(parties[i], dir.Path(), i))
        {
            std::fprintf(stderr, "no config for baresip %d\n", i);
            return figures;
        }
    }
    const auto logHas = [](const Baresip& party, const char* text)
    { return party.Log().find(text) != std::string::npos; };
    parties[1].pid = StartBaresip(parties[1], {});
    if (!WaitUntil([&] { return logHas(parties[1], "baresip is ready"); }, 20000))
    {
        std::fprintf(stderr, "baresip does not start; see %s\n", parties[1].log.c_str());
        return figures;
    }
    parties[0].pid =
        StartBaresip(parties[0], {"/dial sip:party1@127.0.0.1:" + std::to_string(parties[1].port)});
    for (const Baresip& party : parties)
    {
        if (!WaitUntil(
                [&]
                {
                    return logHas(party, "Call established") &&
                           logHas(party, "incoming rtp for 'audio' established") &&
                           logHas(party, "source started") && logHas(party, "player started");
                },
                30000))
        {
            std::fprintf(stderr, "the baresip call does not form; see %s\n", party.log.c_str());
            return figures;
        }
    }
    for (const Baresip& party : parties)
    {
        if (!logHas(party, "G722"))
        {
            std::fprintf(stderr, "baresip does not use G.722; see %s\n", party.log.c_str());
            return figures;
        }
    }
    const double serverBefore = CpuSeconds(devices.DaemonPid());
    const long long serverSwitchesBefore = ThreadSwitches(devices.DaemonPid(), "");
    double before[2];
    for (int i = 0; i < 2; ++i)
        before[i] = CpuSeconds(parties[i].pid);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int i = 0; i < 2; ++i)
    {
        figures.cpuPct[i] = 100.0 * (CpuSeconds(parties[i].pid) - before[i]) / elapsed;
        // Still in the call: the process runs and has not hung up.
        figures.running[i] = ::kill(parties[i].pid, 0) == 0 && !logHas(parties[i], "terminated");
    }
    figures.serverCpuPct = 100.0 * (CpuSeconds(devices.DaemonPid()) - serverBefore) / elapsed;
    figures.serverWakeups =
        static_cast<double>(ThreadSwitches(devices.DaemonPid(), "") - serverSwitchesBefore) / elapsed;
    figures.ok = true;
    return figures;
}

double Mean(const double (&values)[2])
{
    return (values[0] + values[1]) / 2.0;
}

constexpr double kGoal = 1.5;

// "cpuPct":[..],"serverCpuPct":..,"running":[..] of one measuring.
std::string FiguresJson(const Figures& figures)
{
    char part[200];
    std::snprintf(part, sizeof part,
                  "\"cpuPct\":[%.1f,%.1f],\"serverCpuPct\":%.1f,\"serverWakeups\":%.0f,\"running\":[%s,%s]",
                  figures.cpuPct[0], figures.cpuPct[1], figures.serverCpuPct, figures.serverWakeups,
                  figures.running[0] ? "true" : "false", figures.running[1] ? "true" : "false");
    return part;
}

void PrintBaresip(const Figures& figures, int seconds)
{
    std::printf("%-15s CPU per process %.1f %% and %.1f %% of a core over %d s, the sound server %.1f %% "
                "(%.0f wake-ups a second); %s, %s in the call at the end (G.722, 48 kHz mono devices)\n",
                "baresip", figures.cpuPct[0], figures.cpuPct[1], seconds, figures.serverCpuPct,
                figures.serverWakeups, figures.running[0] ? "still" : "no longer",
                figures.running[1] ? "still" : "no longer");
}

void PrintOurs(const char* label, const Figures& figures, int seconds)
{
    std::printf("%-15s CPU per process %.1f %% and %.1f %% of a core over %d s, the sound server %.1f %% "
                "(%.0f wake-ups a second); devices %s, %s at the end; device threads wake %.0f/%.0f "
                "(playback) and %.0f/%.0f (capture) times a second\n",
                label, figures.cpuPct[0], figures.cpuPct[1], seconds, figures.serverCpuPct,
                figures.serverWakeups, figures.running[0] ? "run" : "stopped",
                figures.running[1] ? "run" : "stopped", figures.playbackWakeups[0],
                figures.playbackWakeups[1], figures.captureWakeups[0], figures.captureWakeups[1]);
}

// Our mean per process against baresip's mean, and the sound server against the sound server;
// both 0 without baresip's figures.
struct Ratios
{
    double perProcess = 0.0;
    double server = 0.0;
};

Ratios RatiosOf(const Figures& ours, const Figures& baresip)
{
    Ratios ratios;
    if (!baresip.ok || Mean(baresip.cpuPct) <= 0.0 || baresip.serverCpuPct <= 0.0)
        return ratios;
    ratios.perProcess = Mean(ours.cpuPct) / Mean(baresip.cpuPct);
    ratios.server = ours.serverCpuPct / baresip.serverCpuPct;
    return ratios;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void PrintRatios(const char* label, const Ratios& ratios, bool goal)
{
    std::printf("%-15s against baresip: %.2fx per process, %.2fx the sound server", label, ratios.perProcess,
                ratios.server);
    if (goal)
    {
        const bool met = ratios.perProcess <= kGoal && ratios.server <= kGoal;
        std::printf(" (goal at most %.1fx each): %s", kGoal, met ? "within the goal" : "over the goal");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (seconds <= 0 || rounds <= 0)
    {
        std::fprintf(stderr, "usage: audio_call_cpu_bench [seconds per turn] [rounds]\n");
        return 2;
    }
    const bool haveBaresip = BaresipInstalled();
    if (!haveBaresip)
        std::printf("baresip is not installed (scripts/test installs it): no comparison\n");
    // Rounds of two turns, baresip's call and ours with the devices' default buffers, each on a
    // daemon of its own: a change in the machine's load between turns then shows in one round's
    // ratio, not in all of them, and the median ratio is the figure.
    std::vector<double> perProcess, server;
    std::string json = "{\"rounds\":[";
    Figures baresip;
    for (int round = 0; round < rounds; ++round)
    {
        if (haveBaresip)
        {
            baresip = MeasureBaresipCall(seconds);
            if (!baresip.ok)
            {
                std::printf("baresip: the call did not run\n");
                return 1;
            }
            PrintBaresip(baresip, seconds);
        }
        const Figures ours = MeasureCall(0, seconds);
        if (!ours.ok)
        {
            std::printf("defaultBuffers: the call did not run\n");
            return 1;
        }
        PrintOurs("defaultBuffers", ours, seconds);
        const Ratios ratios = RatiosOf(ours, baresip);
        char part[100] = "";
        if (haveBaresip)
        {
            PrintRatios("defaultBuffers", ratios, false);
            perProcess.push_back(ratios.perProcess);
            server.push_back(ratios.server);
            std::snprintf(part, sizeof part, ",\"perProcessRatio\":%.2f,\"serverRatio\":%.2f",
                          ratios.perProcess, ratios.server);
        }
        json += std::string(round > 0 ? "," : "") + "{" +
                (haveBaresip ? "\"baresip\":{" + FiguresJson(baresip) + "}," : "") + "\"defaultBuffers\":{" +
                FiguresJson(ours) + part + "}}";
    }
    json += "]";
    const Ratios median{Median(perProcess), Median(server)};
    if (haveBaresip)
    {
        std::printf("median of %d rounds:\n", rounds);
        PrintRatios("defaultBuffers", median, true);
    }
    // A user who asks for 10 ms buffers asks for the sound server to be woken every few
    // milliseconds; baresip has no such setting. Its cost is shown beside the last baresip turn
    // and is not part of the goal.
    const Figures small = MeasureCall(10, seconds);
    if (!small.ok)
    {
        std::printf("buffers10ms: the call did not run\n");
        return 1;
    }
    PrintOurs("buffers10ms", small, seconds);
    if (haveBaresip)
        PrintRatios("buffers10ms", RatiosOf(small, baresip), false);
    json += ",\"buffers10ms\":{" + FiguresJson(small) + "}";
    const bool within = median.perProcess <= kGoal && median.server <= kGoal;
    std::printf("%s,\"medianPerProcessRatio\":%.2f,\"medianServerRatio\":%.2f,\"goal\":%.1f,"
                "\"withinGoal\":%s,\"seconds\":%d}\n",
                json.c_str(), median.perProcess, median.server, kGoal,
                haveBaresip ? (within ? "true" : "false") : "null", seconds);
    return 0;
}
