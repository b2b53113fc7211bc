// The process switch: an exclusive lock file held by the process that started the next one.
#include "app/process_switch.h"

#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/app_instance_checker.h"
#include "base/debug/debug.h"

extern char** environ;

namespace
{

const char kProcessSwitchName[] = "VORLAN_PROCESS_SWITCH-";
constexpr int kWaitStepMs = 20;

// The switch this process holds, -1 when none. Only the main thread uses it.
int heldSwitchFd = -1;

std::string SwitchName()
{
    return kProcessSwitchName + LoginName();
}

} // namespace

bool StartWithProcessSwitch(const std::vector<std::string>& argv)
{
    if (argv.empty() || heldSwitchFd >= 0)
        return false;
    const int fd = OpenLockFile(SwitchName());
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        DEBUG_ERROR("another update hand-over is under way");
        close(fd);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (result != 0)
    {
        DEBUG_ERROR("cannot start %s: %s", LogSafeText(argv[0]).c_str(), std::strerror(result));
        close(fd);
        return false;
    }
    heldSwitchFd = fd;
    return true;
}

bool WaitForProcessSwitch(uint32_t timeoutMs)
{
    const int fd = OpenLockFile(SwitchName());
    // Without a lock file nobody can hold the switch.
    if (fd < 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            flock(fd, LOCK_UN);
            close(fd);
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            DEBUG_ERROR("flock on the process switch failed: %s", std::strerror(errno));
            close(fd);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    close(fd);
    return false;
}

void ReleaseProcessSwitch()
{
    if (heldSwitchFd < 0)
        return;
    close(heldSwitchFd);
    heldSwitchFd = -1;
}
