// Throughput of own messages between two network modules on loopback, beside a plain UDP socket pair.
//
// For each size (100 B, 1400 B, 60 KB) one module sends messages to the other in windows
// (the sender waits for a window to arrive before it sends the next, so the socket
// buffers never overflow); a plain socket pair sends the same bytes the same way, once as
// one datagram per message and once cut into datagrams of the own fragment size (the limit
// for split messages). Prints messages/s and MB/s of each and the modules' ratio to each.
// Usage: network_bench [seconds per run]
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/event/core_events.h"
#include "mods/network/network.h"
#include "mods/network/posix_udp_socket.h"

namespace
{

using Clock = std::chrono::steady_clock;
constexpr uint16_t kBenchModuleId = 0x10FD;

// type word, u32 length, payload
class BenchMessage : public NetMessage
{
public:
    BenchMessage() : NetMessage(MakeMessageType(1, kBenchModuleId)) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        uint32_t length = static_cast<uint32_t>(payload.size());
        SerializeU32(length);
        if (IsReading())
        {
            if (!CheckCount(length, 1))
                return;
            payload.resize(length);
        }
        SerializeBytes(payload.data(), static_cast<int32_t>(payload.size()), 1 << 20);
    }
    std::vector<uint8_t> payload;
};

class Counter : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++count;
        changed.notify_all();
    }
    bool WaitFor(long target, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return count >= target; });
    }
    long Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return count;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    long count = 0;
};

class SocketWatcher : public EventReceiver
{
public:
    SocketWatcher() { Connect(EventId::NetworkSocketResult); }
    ~SocketWatcher() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>&) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++results;
        changed.notify_all();
    }
    bool WaitFor(int target)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return results >= target; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int results = 0;
};

struct Result
{
    double messagesPerS;
    double megabytesPerS;
};

int WindowFor(size_t size)
{
    return size > 10000 ? 8 : 64;
}

// Two network modules in one process, each with its own socket on 127.0.0.1.
Result RunModules(size_t size, double seconds)
{
    NetMessageRegistry::Register<BenchMessage>();
    SocketWatcher watcher;
    Counter counter;
    Network sender;
    Network receiver;
    receiver.GetMessageFactory().AddModule(kBenchModuleId);
    receiver.SetReceiver(&counter, 0);
    sender.Run("bench send", 80);
    receiver.Run("bench receive", 80);

    // Both open on free ports; the receiver's port is taken from its socket events.
    sockaddr_in loopback = MakeAddress(INADDR_LOOPBACK, 0);
    receiver.Receive(RefPtr<Event>(new OpenNetworkSocketEvent(loopback)));
    watcher.WaitFor(1);
    const uint16_t port = NetworkInfo::GetInstance()->GetPort();
    sender.Receive(RefPtr<Event>(new OpenNetworkSocketEvent(loopback)));
    watcher.WaitFor(2);

    const int window = WindowFor(size);
    long sent = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        for (int k = 0; k < window; ++k)
        {
            auto* message = new BenchMessage();
            message->payload.assign(size - 8, 0x5A);
            message->AddAddress(MakeAddress(INADDR_LOOPBACK, port));
            sender.SendNetMessage(RefPtr<NetMessage>(message));
            ++sent;
        }
        if (!counter.WaitFor(sent, 2000))
        {
            std::fprintf(stderr, "lost messages at %zu bytes: %ld of %ld\n", size, counter.Count(), sent);
            sent = counter.Count();
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long received = counter.Count();

    EventSender stopper;
    stopper.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Network)));
    sender.Wait(5000);
    receiver.Wait(5000);
    return {received / elapsed, received * static_cast<double>(size) / elapsed / 1e6};
}

// A plain socket pair, same windows: with split false one datagram of the same size per
// message; with split true the datagrams of the own format's fragment size (1400 bytes)
// that the message would need.
Result RunPlain(size_t size, double seconds, bool split)
{
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    int buffer = PosixUDPSocket::kBufferBytes;
    for (int fd : {tx, rx})
    {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    sockaddr_in address = MakeAddress(INADDR_LOOPBACK, 0);
    ::bind(rx, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&address), &length);

    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    std::thread reader(
        [&]
        {
            std::vector<uint8_t> data(65536);
            while (!stop)
            {
                pollfd p = {rx, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                if (::recv(rx, data.data(), data.size(), 0) > 0)
                    ++received;
            }
        });

    const size_t perMessage =
        split && size > Datagram::kFragmentBytes
            ? (size + Datagram::kFragmentPayloadBytes - 1) / Datagram::kFragmentPayloadBytes
            : 1;
    const std::vector<uint8_t> datagram(perMessage > 1 ? Datagram::kFragmentBytes : size, 0x5A);
    const int window = WindowFor(size) * static_cast<int>(perMessage);
    long sent = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        for (int k = 0; k < window; ++k)
        {
            ::sendto(tx, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address);
            ++sent;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (received < sent && Clock::now() < deadline)
            std::this_thread::yield();
        if (received < sent)
            sent = received;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    reader.join();
    ::close(tx);
    ::close(rx);
    const double messages = static_cast<double>(received) / static_cast<double>(perMessage);
    return {messages / elapsed, messages * static_cast<double>(size) / elapsed / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const size_t sizes[] = {100, 1400, 60000};
    std::printf("plain: one datagram per message; plain 1400: datagrams of the fragment size\n");
    std::printf("%-7s %13s %8s %13s %8s %6s %13s %8s %6s\n", "size", "modules msg/s", "MB/s", "plain msg/s",
                "MB/s", "ratio", "p1400 msg/s", "MB/s", "ratio");
    for (size_t size : sizes)
    {
        const Result modules = RunModules(size, seconds);
        const Result plain = RunPlain(size, seconds, false);
        const Result split = RunPlain(size, seconds, true);
        auto ratio = [&](const Result& limit)
        { return limit.megabytesPerS > 0 ? modules.megabytesPerS / limit.megabytesPerS : 0.0; };
        std::printf("%-7zu %13.0f %8.1f %13.0f %8.1f %6.2f %13.0f %8.1f %6.2f\n", size, modules.messagesPerS,
                    modules.megabytesPerS, plain.messagesPerS, plain.megabytesPerS, ratio(plain),
                    split.messagesPerS, split.megabytesPerS, ratio(split));
    }
    return 0;
}
