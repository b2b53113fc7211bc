// Bursts of own messages from one process to another, beside a plain UDP socket pair of two processes.
//
// For each case a receiving process (this program again, started with --receive) opens a
// network module, or a plain socket, on 127.0.0.1 and counts what arrives until nothing
// has come for a second; the sending process sends the whole burst as fast as it can.
// Printed per case and kind: messages per second (received over the time from the first
// send to the last receipt), CPU time per message of the sender and of the receiver (user
// and system, all threads), and the share of messages lost. A plain pair sends one
// datagram per message, or the datagrams of the fragment size a split message needs.
// Usage: network_process_bench [repetitions]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench_support.h"

namespace
{

using namespace bench;

constexpr int kQuietMs = 1000;
constexpr int kFirstWaitMs = 10000;

int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now); // the same clock in both processes
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t CpuNs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t)
    { return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

struct Received
{
    long messages = 0;
    int64_t lastNs = 0;
    int64_t cpuNs = 0;
};

// The receiving process: prints "port N", counts until quiet, prints the result.
int Receive(bool modules, size_t size, long count)
{
    Received result;
    int64_t cpuStart = 0; // taken once the receiver is set up
    if (modules)
    {
        Module receiver(true);
        cpuStart = CpuNs();
        std::printf("port %u\n", receiver.port);
        std::fflush(stdout);
        receiver.counter.WaitFor(1, kFirstWaitMs);
        result.messages = receiver.counter.WaitQuiet(count, kQuietMs);
        result.lastNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(receiver.counter.Last().time_since_epoch())
                .count();
        result.cpuNs = CpuNs() - cpuStart;
    }
    else
    {
        uint16_t port = 0;
        const int rx = PlainSocket(port);
        cpuStart = CpuNs();
        std::printf("port %u\n", port);
        std::fflush(stdout);
        std::vector<uint8_t> data(65536);
        timeval wait{kFirstWaitMs / 1000, 0};
        ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const long datagrams = count * static_cast<long>(PlainDatagrams(size));
        long got = 0;
        while (got<datagrams&& ::recv(rx, data.data(), data.size(), 0)> 0)
        {
            ++got;
            result.lastNs = NowNs();
            if (got == 1)
            {
                timeval quiet{kQuietMs / 1000, 0};
                ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
            }
        }
        result.cpuNs = CpuNs() - cpuStart;
        result.messages = got / static_cast<long>(PlainDatagrams(size));
        ::close(rx);
    }
    std::printf("result %ld %lld %lld\n", result.messages, static_cast<long long>(result.lastNs),
                static_cast<long long>(result.cpuNs));
    std::fflush(stdout);
    return 0;
}

struct Figures
{
    double messagesPerS = 0;
    double senderCpuUs = 0;   // per message sent
    double receiverCpuUs = 0; // per message received
    double lossPct = 0;
};

// Starts the receiver, sends the burst, collects the figures.
bool Run(bool modules, size_t size, long count, Figures& figures)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const std::string sizeText = std::to_string(size);
    const std::string countText = std::to_string(count);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/proc/self/exe", "network_process_bench", "--receive", modules ? "modules" : "plain",
                sizeText.c_str(), countText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    FILE* child = ::fdopen(out[0], "r");
    unsigned port = 0;
    if (!child || std::fscanf(child, "port %u", &port) != 1 || port == 0)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }

    const int64_t cpuStart = CpuNs();
    int64_t firstNs = 0;
    if (modules)
    {
        Module sender(false);
        firstNs = NowNs();
        for (long i = 0; i < count; ++i)
            sender.Send(size, static_cast<uint16_t>(port));
        // The module is stopped once the receiver reports, so its sending is all counted.
        long messages = 0;
        long long lastNs = 0, cpuNs = 0;
        if (std::fscanf(child, " result %ld %lld %lld", &messages, &lastNs, &cpuNs) != 3)
            return false;
        figures.messagesPerS = lastNs > firstNs ? messages / ((lastNs - firstNs) / 1e9) : 0;
        figures.receiverCpuUs = messages ? cpuNs / 1e3 / messages : 0;
        figures.lossPct = 100.0 * (count - messages) / count;
    }
    else
    {
        uint16_t unused = 0;
        const int tx = PlainSocket(unused);
        const size_t perMessage = PlainDatagrams(size);
        const std::vector<uint8_t> datagram(perMessage > 1 ? Datagram::kFragmentBytes : size, 0x5A);
        const sockaddr_in to = MakeIPv4Address(INADDR_LOOPBACK, static_cast<uint16_t>(port));
        firstNs = NowNs();
        for (long i = 0; i < count; ++i)
        {
            for (size_t k = 0; k < perMessage; ++k)
                ::sendto(tx, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to);
        }
        long messages = 0;
        long long lastNs = 0, cpuNs = 0;
        if (std::fscanf(child, " result %ld %lld %lld", &messages, &lastNs, &cpuNs) != 3)
            return false;
        ::close(tx);
        figures.messagesPerS = lastNs > firstNs ? messages / ((lastNs - firstNs) / 1e9) : 0;
        figures.receiverCpuUs = messages ? cpuNs / 1e3 / messages : 0;
        figures.lossPct = 100.0 * (count - messages) / count;
    }
    figures.senderCpuUs = (CpuNs() - cpuStart) / 1e3 / count;
    std::fclose(child);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--receive") == 0)
        return Receive(std::strcmp(argv[2], "modules") == 0, std::strtoul(argv[3], nullptr, 10),
                       std::strtol(argv[4], nullptr, 10));
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;
    struct Case
    {
        size_t size;
        long count;
    };
    const Case cases[] = {{100, 10000}, {1400, 10000}, {60000, 200}};
    std::printf("%-6s %-6s %-8s %12s %12s %12s %8s\n", "size", "burst", "kind", "msg/s", "send us/msg",
                "recv us/msg", "loss %");
    for (const Case& c : cases)
    {
        for (int r = 0; r < repetitions; ++r)
        {
            for (bool modules : {false, true})
            {
                Figures f;
                if (!Run(modules, c.size, c.count, f))
                {
                    std::printf("%-6zu %-6ld %-8s failed\n", c.size, c.count, modules ? "modules" : "plain");
                    continue;
                }
                std::printf("%-6zu %-6ld %-8s %12.0f %12.2f %12.2f %8.2f\n", c.size, c.count,
                            modules ? "modules" : "plain", f.messagesPerS, f.senderCpuUs, f.receiverCpuUs,
                            f.lossPct);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
