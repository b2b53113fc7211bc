// VorlanDns: resolves STUN server host names on short-lived threads of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Each Resolve runs one thread that looks the host up (port 3478 normally) and broadcasts
// a VorlanDnsResultEvent. Close ends the pool: no event is sent once it has returned, and
// threads still inside a look-up are left to end on their own without touching anything
// but their own shared state.
class VorlanDns
{
public:
    VorlanDns();
    ~VorlanDns();

    VorlanDns(const VorlanDns&) = delete;
    VorlanDns& operator=(const VorlanDns&) = delete;

    // Starts the look-up of host; false when the pool is closed or no thread could start.
    bool Resolve(const std::string& host, uint16_t port);
    void Close();

    // Whether a text may be looked up at all: a host name or dotted address of ASCII
    // letters, digits, dots and hyphens (a name with a port, spaces or other characters
    // is refused without a look-up).
    static bool IsResolvableName(const std::string& host);

private:
    struct Shared
    {
        std::mutex lock;
        bool closed = false;
    };
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    static void Entry(std::shared_ptr<Shared> shared, std::shared_ptr<std::atomic<bool>> done,
                      std::string host, uint16_t port);
    void JoinFinished();

    std::shared_ptr<Shared> shared_;
    std::mutex workersLock_;
    std::vector<Worker> workers_;
};
