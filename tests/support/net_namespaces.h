// Named network namespaces made by a test (ip netns): building and removing them, starting
// children inside one, and nftables rule sets and counters in them. Needs root (or the
// rights to make namespaces) and Debian's iproute2 and nftables.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace test_netns
{
constexpr const char* kIp = "/usr/sbin/ip";
constexpr const char* kNft = "/usr/sbin/nft";

using Command = std::vector<std::string>;

// Runs a program named by its path, its input and output on /dev/null; true when it exits
// with 0.
inline bool RunQuietly(const Command& argv)
{
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool ExecutableExists(const char* path)
{
    struct stat st = {};
    return stat(path, &st) == 0 && (st.st_mode & S_IXUSR);
}

// The step that lets a router namespace forward between its links.
inline Command ForwardingOn(const std::string& router)
{
    return {kIp, "netns", "exec", router, "/bin/sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"};
}

// The steps that put a member namespace behind a router namespace on a /24 of their own: a
// veth pair (m0 in the member, routerLink in the router) with the two addresses, both ends
// and the member's loopback up, and the member's default route through the router.
inline std::vector<Command> MemberBehind(const std::string& router, const std::string& routerLink,
                                         const std::string& routerAddress, const std::string& member,
                                         const std::string& memberAddress)
{
    return {
        {kIp, "-n", router, "link", "add", "m0", "type", "veth", "peer", "name", routerLink},
        {kIp, "-n", router, "link", "set", "m0", "netns", member},
        {kIp, "-n", member, "addr", "add", memberAddress + "/24", "dev", "m0"},
        {kIp, "-n", router, "addr", "add", routerAddress + "/24", "dev", routerLink},
        {kIp, "-n", member, "link", "set", "m0", "up"},
        {kIp, "-n", member, "link", "set", "lo", "up"},
        {kIp, "-n", router, "link", "set", routerLink, "up"},
        {kIp, "-n", member, "route", "add", "default", "via", routerAddress},
    };
}

// Runs of steps one after the other.
inline std::vector<Command> Join(std::initializer_list<std::vector<Command>> runs)
{
    std::vector<Command> all;
    for (const std::vector<Command>& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

// Makes the named namespaces, then runs the steps that wire them in order. False with the
// reason where ip or nft is missing or a step fails; what was made stays for
// RemoveNamespaces.
inline bool BuildNamespaces(const std::vector<std::string>& names, const std::vector<Command>& steps,
                            std::string& why)
{
    if (!ExecutableExists(kIp) || !ExecutableExists(kNft))
    {
        why = "ip or nft (Debian packages iproute2, nftables) is missing";
        return false;
    }
    std::vector<Command> all;
    for (const std::string& name : names)
        all.push_back({kIp, "netns", "add", name});
    all.insert(all.end(), steps.begin(), steps.end());
    for (const Command& step : all)
    {
        if (!RunQuietly(step))
        {
            why = "network namespace set-up failed at:";
            for (const std::string& word : step)
                why += " " + word;
            return false;
        }
    }
    return true;
}

inline void RemoveNamespaces(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        RunQuietly({kIp, "netns", "del", name});
}

// Moves the calling thread into the named namespace (threads and children it makes later
// start there).
inline bool EnterNamespace(const std::string& name)
{
    const std::string path = "/run/netns/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return entered;
}

// The calling thread in the named namespace while this lives, so that a child started from
// it meanwhile lives there; the thread then returns to the namespace it came from.
class NamespaceVisit
{
public:
    explicit NamespaceVisit(const std::string& name)
        : own_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        entered_ = own_ >= 0 && EnterNamespace(name);
    }
    ~NamespaceVisit()
    {
        if (entered_)
            setns(own_, CLONE_NEWNET);
        if (own_ >= 0)
            close(own_);
    }
    NamespaceVisit(const NamespaceVisit&) = delete;
    NamespaceVisit& operator=(const NamespaceVisit&) = delete;

    bool Entered() const { return entered_; }

private:
    int own_;
    bool entered_ = false;
};

// Loads an nftables rule set (nft -f) in the namespace.
inline bool LoadRules(const std::string& name, const std::string& rules)
{
    char path[] = "/tmp/vorlan-nft-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    {
        std::ofstream file(path);
        file << rules;
    }
    const bool ok = RunQuietly({kIp, "netns", "exec", name, kNft, "-f", path});
    unlink(path);
    return ok;
}

// Packets a named nftables counter of the namespace's table saw; -1 when it cannot be read.
inline long long CounterPackets(const std::string& name, const std::string& table, const std::string& counter)
{
    const std::string command = std::string(kIp) + " netns exec " + name + " " + kNft + " list counter ip " +
                                table + " " + counter + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    pclose(pipe);
    const size_t at = text.find("packets ");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + 8);
}
} // namespace test_netns
