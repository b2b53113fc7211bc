// Own messages between two network modules in one process, beside a plain UDP socket pair.
//
// For each size (100 B, 1400 B, 60 KB) the sender sends a window of messages and waits for
// all of them to arrive before the next window, so the socket buffers never overflow. The
// plain pair sends the same bytes the same way: one datagram per message up to the fragment
// size, the datagrams of the fragment size that the message needs above it. Each run is
// repeated; "vsPlain" is the modules' message rate over the plain pair's of the same size.
// BM_SideBySide alternates one window of the plain pair and one of the modules in every
// iteration, both waited for in the same way, so that a machine whose load changes during
// the run weighs on both alike; its "vsPlain" is the ratio of the two rates.
// Usage: network_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <thread>

#include "bench_support.h"

namespace
{

using namespace bench;

constexpr int kWaitMs = 2000;
std::map<size_t, double> plainRates; // messages/s of the plain pair by size

int WindowFor(size_t size)
{
    return size > 10000 ? 8 : 64;
}

void PlainPair(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    uint16_t port = 0;
    const int rx = PlainSocket(port);
    uint16_t unused = 0;
    const int tx = PlainSocket(unused);
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    std::thread reader(
        [&]
        {
            std::vector<uint8_t> data(65536);
            timeval tick{0, 50000};
            ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
            while (!stop)
            {
                if (::recv(rx, data.data(), data.size(), 0) > 0)
                    ++received;
            }
        });
    const size_t perMessage = PlainDatagrams(size);
    const std::vector<uint8_t> datagram(perMessage > 1 ? Datagram::kFragmentBytes : size, 0x5A);
    const sockaddr_in to = MakeIPv4Address(INADDR_LOOPBACK, port);
    const long window = WindowFor(size) * static_cast<long>(perMessage);
    long sent = 0;
    long lost = 0;
    for (auto _ : state)
    {
        for (long k = 0; k < window; ++k)
            ::sendto(tx, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
        sent += window;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (received < sent && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (received < sent)
        {
            lost += sent - received;
            sent = received;
        }
    }
    stop = true;
    reader.join();
    ::close(tx);
    ::close(rx);
    const double messages = static_cast<double>(received) / static_cast<double>(perMessage);
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.SetBytesProcessed(static_cast<int64_t>(messages * static_cast<double>(size)));
    state.counters["lostDatagrams"] = static_cast<double>(lost);
    state.counters["msgPerS"] = benchmark::Counter(messages, benchmark::Counter::kIsRate);
}

void Modules(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    Module receiver(true);
    Module sender(false);
    const long window = WindowFor(size);
    long sent = 0;
    long lost = 0;
    for (auto _ : state)
    {
        for (long k = 0; k < window; ++k)
            sender.Send(size, receiver.port);
        sent += window;
        if (!receiver.counter.WaitFor(sent, kWaitMs))
        {
            lost += sent - receiver.counter.Count();
            sent = receiver.counter.Count();
        }
    }
    const long received = receiver.counter.Count();
    state.SetItemsProcessed(received);
    state.SetBytesProcessed(received * static_cast<int64_t>(size));
    state.counters["lostMessages"] = static_cast<double>(lost);
    state.counters["msgPerS"] =
        benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
}

// A plain socket pair whose reader counts the datagrams that arrive.
class PlainPairOnLoopback
{
public:
    PlainPairOnLoopback()
    {
        rx_ = PlainSocket(port_);
        uint16_t unused = 0;
        tx_ = PlainSocket(unused);
        to_ = MakeIPv4Address(INADDR_LOOPBACK, port_);
        reader_ = std::thread(
            [this]
            {
                std::vector<uint8_t> data(65536);
                timeval tick{0, 50000};
                ::setsockopt(rx_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
                while (!stop_)
                {
                    if (::recv(rx_, data.data(), data.size(), 0) > 0)
                        received_.fetch_add(1, std::memory_order_release);
                }
            });
    }
    ~PlainPairOnLoopback()
    {
        stop_ = true;
        reader_.join();
        ::close(tx_);
        ::close(rx_);
    }
    void Send(const std::vector<uint8_t>& datagram, long count)
    {
        for (long k = 0; k < count; ++k)
            ::sendto(tx_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                     sizeof to_);
    }
    long Received() const { return received_.load(std::memory_order_acquire); }

private:
    int rx_ = -1;
    int tx_ = -1;
    uint16_t port_ = 0;
    sockaddr_in to_{};
    std::atomic<long> received_{0};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Polls count until it reaches target or kWaitMs pass, as the plain pair's waiter does.
template <class Count> bool SpinUntil(Count count, long target)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (count() < target)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void SideBySide(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const size_t size = static_cast<size_t>(state.range(0));
    PlainPairOnLoopback plain;
    Module receiver(true);
    Module sender(false);
    const size_t perMessage = PlainDatagrams(size);
    const std::vector<uint8_t> datagram(perMessage > 1 ? Datagram::kFragmentBytes : size, 0x5A);
    const long window = WindowFor(size);
    long plainSent = 0;
    long modulesSent = 0;
    long lost = 0;
    double plainS = 0;
    double modulesS = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        plain.Send(datagram, window * static_cast<long>(perMessage));
        plainSent += window * static_cast<long>(perMessage);
        if (!SpinUntil([&] { return plain.Received(); }, plainSent))
        {
            lost += plainSent - plain.Received();
            plainSent = plain.Received();
        }
        const auto t1 = Clock::now();
        for (long k = 0; k < window; ++k)
            sender.Send(size, receiver.port);
        modulesSent += window;
        if (!SpinUntil([&] { return receiver.counter.Seen(); }, modulesSent))
        {
            lost += modulesSent - receiver.counter.Seen();
            modulesSent = receiver.counter.Seen();
        }
        const auto t2 = Clock::now();
        plainS += std::chrono::duration<double>(t1 - t0).count();
        modulesS += std::chrono::duration<double>(t2 - t1).count();
    }
    const double plainMessages = static_cast<double>(plain.Received()) / static_cast<double>(perMessage);
    const double modulesMessages = static_cast<double>(receiver.counter.Seen());
    state.SetItemsProcessed(static_cast<int64_t>(modulesMessages));
    state.counters["lost"] = static_cast<double>(lost);
    if (plainS > 0 && modulesS > 0)
    {
        state.counters["plainMsgPerS"] = plainMessages / plainS;
        state.counters["modulesMsgPerS"] = modulesMessages / modulesS;
        state.counters["vsPlain"] = (modulesMessages / modulesS) / (plainMessages / plainS);
    }
}

} // namespace

// The plain pair's rate per size is kept for the modules' "vsPlain" counter.
static void BM_PlainPair(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    PlainPair(state);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > 0)
        plainRates[static_cast<size_t>(state.range(0))] =
            static_cast<double>(state.items_processed()) / elapsed;
}

static void BM_Modules(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    Modules(state);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double plain = plainRates[static_cast<size_t>(state.range(0))];
    if (elapsed > 0 && plain > 0)
        state.counters["vsPlain"] = static_cast<double>(state.items_processed()) / elapsed / plain;
}

BENCHMARK(BM_PlainPair)->Arg(100)->Arg(1400)->Arg(60000)->Repetitions(3)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Modules)->Arg(100)->Arg(1400)->Arg(60000)->Repetitions(3)->UseRealTime()->MinTime(1.0);

static void BM_SideBySide(benchmark::State& state)
{
    SideBySide(state);
}

BENCHMARK(BM_SideBySide)->Arg(100)->Arg(1400)->Arg(60000)->Repetitions(5)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
