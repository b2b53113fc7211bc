// What the network benchmarks share: the message they send and a pair of network modules on loopback.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/event/core_events.h"
#include "mods/network/network.h"
#include "mods/network/posix_udp_socket.h"

namespace bench
{

constexpr uint16_t kBenchModuleId = 0x10FD;
// The message adds its type word and a 32-bit length to the payload.
constexpr size_t kMessageOverhead = 8;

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

// Counts the messages a network module hands up.
class Counter : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override
    {
        seen_.fetch_add(1, std::memory_order_release);
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        last_ = std::chrono::steady_clock::now();
        // The waiter is woken when its target is reached, not for every message.
        if (count_ >= wakeAt_)
            changed_.notify_all();
    }
    bool WaitFor(long target, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        wakeAt_ = target;
        const bool reached =
            changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return count_ >= target; });
        wakeAt_ = 0;
        return reached;
    }
    // Waits until no message has come for quietMs (or target arrived); the count.
    long WaitQuiet(long target, int quietMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        wakeAt_ = target;
        while (count_ < target)
        {
            const long before = count_;
            changed_.wait_for(guard, std::chrono::milliseconds(quietMs));
            if (count_ == before)
                break;
        }
        wakeAt_ = 0;
        return count_;
    }
    // The count without the lock, for waiters that poll it as the plain pair's does.
    long Seen() const { return seen_.load(std::memory_order_acquire); }
    long Count()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return count_;
    }
    std::chrono::steady_clock::time_point Last()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    std::atomic<long> seen_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    long count_ = 0;
    long wakeAt_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// Waits for the socket results of the modules.
class SocketWatcher : public EventReceiver
{
public:
    SocketWatcher() { Connect(EventId::NetworkSocketResult); }
    ~SocketWatcher() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>&) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++results_;
        changed_.notify_all();
    }
    bool WaitFor(int target)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return results_ >= target; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int results_ = 0;
};

// A network module with an open socket on 127.0.0.1 (a free port) and, for a receiver,
// a counter above it.
class Module
{
public:
    explicit Module(bool receiving)
    {
        NetMessageRegistry::Register<BenchMessage>();
        if (receiving)
        {
            network.GetMessageFactory().AddModule(kBenchModuleId);
            network.SetReceiver(&counter, 0);
        }
        network.Run(receiving ? "bench receive" : "bench send", 80);
        SocketWatcher watcher;
        network.Receive(RefPtr<Event>(new OpenNetworkSocketEvent(MakeIPv4Address(INADDR_LOOPBACK, 0))));
        watcher.WaitFor(1);
        port = NetworkInfo::GetInstance()->GetPort();
    }
    ~Module()
    {
        network.Receive(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Network)));
        network.Wait(5000);
    }

    void Send(size_t size, uint16_t toPort)
    {
        auto* message = new BenchMessage();
        message->payload.assign(size > kMessageOverhead ? size - kMessageOverhead : 0, 0x5A);
        message->AddAddress(MakeIPv4Address(INADDR_LOOPBACK, toPort));
        network.SendNetMessage(RefPtr<NetMessage>(message));
    }

    Counter counter;
    Network network;
    uint16_t port = 0;
};

// A plain UDP socket on 127.0.0.1 with the buffers the module asks for.
inline int PlainSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int buffer = PosixUDPSocket::kBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address = MakeIPv4Address(INADDR_LOOPBACK, 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Datagrams a plain sender needs for a message of size bytes in the own format: one up to
// the fragment size, else one per fragment payload.
inline size_t PlainDatagrams(size_t size)
{
    return size > Datagram::kFragmentBytes
               ? (size + Datagram::kFragmentPayloadBytes - 1) / Datagram::kFragmentPayloadBytes
               : 1;
}

} // namespace bench
