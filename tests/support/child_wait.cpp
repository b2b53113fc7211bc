// WaitForChild: waitpid with WNOHANG in short polls until the deadline.
#include "support/child_wait.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

// Polls every 10 ms without blocking; success also reaps the child, so it can't be waited for
// again. ExitCodeOf turns the stored status into a number.
bool WaitForChild(pid_t child, int timeoutMs, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int got = 0;
        const pid_t done = ::waitpid(child, &got, WNOHANG);
        if (done == child)
        {
            if (status)
                *status = got;
            return true;
        }
        if (done < 0 && errno != EINTR)
            return false;
        // Tested after the poll, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    // Neither exited nor killed, such as a stopped child.
    return -1;
}
