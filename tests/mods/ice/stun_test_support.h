// Test support for the ICE tests: child processes (stund, coturn), free loopback ports,
// a scriptable in-process STUN server and waits with deadlines.
#pragma once

#include "mods/ice/ice_address.h"
#include "mods/ice/stun_message.h"

#include "support/net_namespaces.h"
#include "support/udp_port.h"
#include "tests/support/wait_until.h"
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Gives tests real STUN servers as child processes, raw UDP sockets to talk to them, and the
// output of commands that have ended. A server's Start supplies a command line for a port pair;
// Launch runs it and then asks for a binding answer, because a process that has started may not
// listen yet. Endpoints here carry address and port in host byte order, and FromStunEndpoint and
// ToStunEndpoint convert at the socket calls. Each process belongs to a ChildProcess whose
// destructor stops and reaps it, so the owning object must live as long as the server is needed.
extern char** environ;

namespace stun_test
{
constexpr uint32_t kLoopback1 = 0x7F000001; // 127.0.0.1
constexpr uint32_t kLoopback2 = 0x7F000002; // 127.0.0.2

// A UDP socket bound to address:port (port 0: any); -1 on failure.
inline int BindUdp(uint32_t address, uint16_t port)
{
    // SOCK_CLOEXEC keeps the socket out of the servers spawned later; an inherited copy would hold
    // the port after close here.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = FromStunEndpoint({address, port});
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

inline uint16_t BoundPort(int fd)
{
    // Zeroed first, so a failed getsockname (fd -1, for instance) yields port 0.
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// Two reserved ports (kept from every other test, see ReserveUdpPort), free on both
// 127.0.0.1 and 127.0.0.2: a port bound to 0 and released could be taken by another test
// before the server binds it.
inline bool FreePortPair(uint16_t& first, uint16_t& second)
{
    // Each attempt reserves a fresh pair, so a port that is busy on one of the two addresses is
    // dropped and not retried.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const uint16_t p = ReserveUdpPort(), q = ReserveUdpPort();
        if (p == 0 || q == 0)
            return false;
        bool ok = true;
        for (uint32_t address : {kLoopback1, kLoopback2})
            for (uint16_t port : {p, q})
            {
                // Tests the four combinations of address and port one by one, closing each socket
                // at once so that the server can bind the port later.
                int fd = BindUdp(address, port);
                if (fd < 0)
                    ok = false;
                else
                    close(fd);
            }
        if (ok)
        {
            first = p;
            second = q;
            return true;
        }
    }
    return false;
}

using test_netns::ExecutableExists;

// A child process with its output in a log file; stopped (SIGTERM, then SIGKILL) and reaped
// by Stop or the destructor.
class ChildProcess
{
public:
    ~ChildProcess() { Stop(); }

    bool Start(const std::vector<std::string>& argv, const std::string& logPath = "/dev/null")
    {
        // The pointers refer to the strings in argv, which must stay unchanged until posix_spawn
        // returns. The list ends with a null pointer, as exec requires.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Must follow the open of descriptor 1: standard error becomes a copy of the log
        // descriptor, so both streams share one file offset and do not overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn does not search PATH, so argv[0] has to be a path to the program. An empty
        // argv would pass a null path.
        int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The content of pid_ is unspecified after a failed spawn; -1 makes Running, Stop and Wait
        // treat it as no child.
        if (rc != 0)
            pid_ = -1;
        return pid_ > 0;
    }

    bool Running()
    {
        if (pid_ <= 0)
            return false;
        int status;
        // With WNOHANG, 0 means the child still runs. A child that has ended is reaped by this
        // very call, so pid_ is cleared: the number may soon belong to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_)
        {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void Stop()
    {
        // Besides making a second Stop harmless, this guard matters for -1: kill(-1, ...) would
        // signal every process the user may signal.
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        // Polls for 100 rounds of 20 ms, so the child has about 2 seconds to end after SIGTERM
        // before it is killed.
        for (int i = 0; i < 100; ++i)
        {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
            {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        int status;
        // Blocks, but not for long as a rule, since SIGKILL cannot be caught or ignored; without
        // this call the child would stay a zombie.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t Pid() const { return pid_; }

    // Waits for the child to end by itself; returns its wait status.
    int Wait()
    {
        // Without a child the result is 0, which reads like a normal exit with code 0, so check
        // Start first. The wait itself has no time limit.
        int status = 0;
        if (pid_ > 0)
            waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// Asks server with binding requests until one is answered or the deadline passes.
inline bool WaitForStunServer(const StunEndpoint& server, int timeoutMs)
{
    // Address 0 and port 0 bind to all interfaces with a port the system picks.
    int fd = BindUdp(0, 0);
    if (fd < 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    // Sends a request in each round because a datagram that arrives before the server has bound
    // its port is lost. A silent server gets about one every 100 ms, so some 30 within 3000 ms.
    // The deadline is checked between rounds, so the call may overrun it by up to one poll.
    while (!answered && std::chrono::steady_clock::now() < deadline)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, false, false);
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
        sockaddr_in to = FromStunEndpoint(server);
        sendto(fd, buffer, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 100) > 0)
        {
            uint8_t in[2048];
            ssize_t got = recv(fd, in, sizeof(in), 0);
            StunMessage answer;
            // Only an answer with the id of this round's request counts; other datagrams lead to
            // another round.
            answered = got > 0 && StunParseMessage(in, static_cast<size_t>(got), answer) &&
                       answer.transactionId == request.transactionId;
        }
    }
    close(fd);
    return answered;
}

// A STUN server process on a primary and a secondary loopback address with a port pair.
class StunServerProcess
{
public:
    void Stop() { process_.Stop(); }
    StunEndpoint Primary() const { return {primary_, port_}; }
    uint16_t Port() const { return port_; }

protected:
    using CommandLine = std::function<std::vector<std::string>(uint16_t port, uint16_t altPort)>;

    // port 0: two free ports; otherwise port and port + 1. A few port pairs are tried until
    // the server answers a binding request within readyMs.
    bool Launch(const char* path, uint16_t port, const std::string& primary, const CommandLine& commandLine,
                int readyMs, const std::string& logPath = "/dev/null")
    {
        // Lets a caller tell early, without trying ports, that the server is not installed.
        if (!ExecutableExists(path))
            return false;
        // inet_pton writes network byte order, while primary_ is kept in host order like
        // kLoopback1.
        in_addr a{};
        inet_pton(AF_INET, primary.c_str(), &a);
        primary_ = ntohl(a.s_addr);
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (port != 0)
            {
                // A fixed port is used again in all five attempts: 3478 gives 3478 and 3479 each
                // time. Only port 0 leads to a new pair per attempt.
                port_ = port;
                altPort_ = static_cast<uint16_t>(port + 1);
            }
            else if (!FreePortPair(port_, altPort_))
                return false;
            // A failed spawn ends the search at once, since other ports would not change it.
            // commandLine is called in each attempt because the ports may differ.
            if (!process_.Start(commandLine(port_, altPort_), logPath))
                return false;
            // The wait applies per attempt, so with a readyMs of 3000 five silent attempts take
            // about 15 seconds plus the stops.
            if (WaitForStunServer(Primary(), readyMs))
                return true;
            // The child must be gone before the next Start, which overwrites pid_, and before a
            // fixed port can be bound again.
            process_.Stop();
        }
        return false;
    }

    ChildProcess process_;

private:
    uint32_t primary_ = kLoopback1;
    uint16_t port_ = 0, altPort_ = 0;
};

// stund on 127.0.0.1 and 127.0.0.2 with two free ports.
class Stund : public StunServerProcess
{
public:
    static constexpr const char* kPath = "/usr/sbin/stund";

    // port 0: two free ports; otherwise port and port + 1 (the standard pair is 3478, 3479).
    bool Start(uint16_t port = 0, const std::string& primary = "127.0.0.1",
               const std::string& secondary = "127.0.0.2")
    {
        // The lambda may capture by reference because Launch calls it only before it returns and
        // does not store it.
        return Launch(
            kPath, port, primary,
            [&](uint16_t first, uint16_t alt)
            {
                return std::vector<std::string>{kPath,
                                                "-h",
                                                primary,
                                                "-a",
                                                secondary,
                                                "-p",
                                                std::to_string(first),
                                                "-o",
                                                std::to_string(alt)};
            },
            3000);
    }
};

// coturn as a plain STUN server on 127.0.0.1 and 127.0.0.2.
class Coturn : public StunServerProcess
{
public:
    static constexpr const char* kPath = "/usr/bin/turnserver";

    // port 0: two free ports; otherwise port and port + 1.
    bool Start(uint16_t port = 0, const std::string& primary = "127.0.0.1",
               const std::string& secondary = "127.0.0.2")
    {
        // Checked before mkdtemp so that no directory is left in /tmp on a machine without the
        // server; Launch checks again.
        if (!ExecutableExists(kPath))
            return false;
        // A writable array, because mkdtemp replaces the six X in place.
        char dir[] = "/tmp/vorlan-coturn-XXXXXX";
        if (!mkdtemp(dir))
            return false;
        // Set before Launch, whose command line and log path use it. It also makes the destructor
        // clean up when the server never gets ready.
        dir_ = dir;
        return Launch(
            kPath, port, primary,
            [&](uint16_t first, uint16_t alt)
            {
                return std::vector<std::string>{kPath,
                                                "-n",
                                                "--stun-only",
                                                "-L",
                                                primary,
                                                "-L",
                                                secondary,
                                                "-p",
                                                std::to_string(first),
                                                "--alt-listening-port",
                                                std::to_string(alt),
                                                "--no-cli",
                                                "--no-tls",
                                                "--no-dtls",
                                                "--no-tcp",
                                                "--log-file",
                                                "stdout",
                                                "--simple-log",
                                                "--pidfile",
                                                dir_ + "/turn.pid",
                                                "--db",
                                                dir_ + "/turndb",
                                                "--relay-threads",
                                                "1"};
            },
            5000, dir_ + "/turn.log");
    }
    ~Coturn()
    {
        // Stops the server before its files go. The base class would stop it too, but only after
        // this body, when the server could still write into the directory.
        process_.Stop();
        if (!dir_.empty())
        {
            unlink((dir_ + "/turn.pid").c_str());
            unlink((dir_ + "/turndb").c_str());
            unlink((dir_ + "/turn.log").c_str());
            // rmdir removes only an empty directory, so the three files have to be unlinked first.
            rmdir(dir_.c_str());
        }
    }

private:
    std::string dir_;
};

// A UDP socket on 127.0.0.1 that plays a peer or a server by hand.
class RawPeer
{
public:
    RawPeer() : fd_(BindUdp(kLoopback1, 0)) {}
    ~RawPeer()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // Useful only when Ok is true; without a socket the port is 0.
    StunEndpoint Endpoint() const { return {kLoopback1, BoundPort(fd_)}; }

    void Send(const uint8_t* data, size_t length, const StunEndpoint& to)
    {
        sockaddr_in address = FromStunEndpoint(to);
        sendto(fd_, data, length, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    void SendStun(const StunMessage& message, const StunEndpoint& to)
    {
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(message, buffer, sizeof(buffer));
        Send(buffer, length, to);
    }
    // The next datagram that satisfies accept, within timeoutMs.
    bool Receive(std::vector<uint8_t>& datagram, StunEndpoint& from, int timeoutMs,
                 const std::function<bool(const std::vector<uint8_t>&)>& accept = {})
    {
        // One deadline covers all rounds, so rejected datagrams do not extend the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            // Also keeps a negative value from poll, which would take it as a wait without limit.
            // A timeoutMs of 0 returns false without looking at the socket.
            if (left <= 0)
                return false;
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) <= 0)
                continue;
            // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut.
            uint8_t buffer[65536];
            sockaddr_in source{};
            socklen_t length = sizeof(source);
            ssize_t got =
                recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length);
            if (got < 0)
                continue;
            // Written before accept is asked, so after false both outputs may hold the last
            // rejected datagram.
            datagram.assign(buffer, buffer + got);
            from = ToStunEndpoint(source);
            if (!accept || accept(datagram))
                return true;
        }
    }
    // The next STUN message (own-protocol datagrams are skipped).
    bool ReceiveStun(StunMessage& message, StunEndpoint& from, int timeoutMs)
    {
        std::vector<uint8_t> datagram;
        // The parser serves as the filter and fills message as it goes, so message belongs to the
        // datagram that ended the wait.
        return Receive(datagram, from, timeoutMs,
                       [&](const std::vector<uint8_t>& d)
                       { return StunParseMessage(d.data(), d.size(), message); });
    }
    // The next own-protocol datagram ("VORLAN" prefix).
    bool ReceiveOwn(std::vector<uint8_t>& datagram, StunEndpoint& from, int timeoutMs)
    {
        return Receive(datagram, from, timeoutMs,
                       [](const std::vector<uint8_t>& d)
                       { return d.size() >= 6 && memcmp(d.data(), "VORLAN", 6) == 0; });
    }

private:
    int fd_;
};

// Runs a command and returns its standard output (at most 64 KiB).
inline std::string RunAndCapture(const std::vector<std::string>& argv, int* exitCode = nullptr)
{
    char path[] = "/tmp/vorlan-capture-XXXXXX";
    // Creates the file to reserve a unique name; the descriptor is closed because Start opens the
    // path itself and truncates it.
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    ChildProcess child;
    std::string output;
    if (child.Start(argv, path))
    {
        // The file is read only after the child has ended, so that its output is complete. Start
        // sends standard error to the same file, so the result contains both streams.
        int status = child.Wait();
        // A child ended by a signal gives -1. If the child cannot be started, exitCode keeps its
        // old value and the result is empty.
        if (exitCode)
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        FILE* f = fopen(path, "r");
        if (f)
        {
            char buffer[65536];
            size_t got = fread(buffer, 1, sizeof(buffer), f);
            output.assign(buffer, got);
            fclose(f);
        }
    }
    unlink(path);
    return output;
}

using ::WaitUntil;
} // namespace stun_test
