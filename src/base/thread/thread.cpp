// Thread: start, naming, priority and the bounded wait for the end.
#include "base/thread/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>

#include "base/debug/debug.h"

namespace
{

// Runs Entry on a std::thread and lets other threads wait for its end with a time limit, which
// join alone cannot do. Run resets the state and starts Main, which sets name and priority, calls
// Entry, then sets entryEnded_ under endLock_ and signals ended_. Wait sleeps on that flag and
// joins only once it is set.
std::atomic<bool> priorityFailureLogged{false};

// The 0..100 scale in five bands (lowest, below normal, normal, above normal, highest),
// mapped to the thread's nice value.
int NiceValueFor(int priority)
{
    // Upper bounds are inclusive: 40 gives nice 5, 41 gives 0, and 81 or more gives -10.
    if (priority <= 20)
    {
        return 10;
    }
    if (priority <= 40)
    {
        return 5;
    }
    if (priority <= 60)
    {
        return 0;
    }
    if (priority <= 80)
    {
        return -5;
    }
    return -10;
}

} // namespace

Thread::~Thread()
{
    if (!thread_.joinable())
    {
        return;
    }
    if (running_.load())
    {
        DEBUG_ERROR("thread %s destroyed while running; waiting for it", name_.c_str());
    }
    thread_.join();
}

bool Thread::Run(const std::string& name, int priority)
{
    if (thread_.joinable() || running_.load())
    {
        DEBUG_ERROR("thread %s started twice", name.c_str());
        return false;
    }
    name_ = name;
    priority_ = priority;
    {
        MutexLock guard(endLock_);
        // Must come before the thread is created: a quick Entry could otherwise end first, and
        // this reset would wipe its flag and leave Wait to time out.
        entryEnded_ = false;
    }
    running_.store(true);
    try
    {
        thread_ = std::thread(&Thread::Main, this);
    }
    catch (const std::system_error& failure)
    {
        running_.store(false);
        {
            MutexLock guard(endLock_);
            entryEnded_ = true;
        }
        DEBUG_ERROR("could not create thread %s: %s", name.c_str(), failure.what());
        return false;
    }
    return true;
}

void Thread::Main()
{
    std::string systemName = name_.substr(0, MaxNameBytes);
    pthread_setname_np(pthread_self(), systemName.c_str());
    Debug::RegisterThreadName(std::this_thread::get_id(), name_);
    if (priority_ != DefaultPriority)
    {
        SetCurrentThreadPriority(priority_);
    }
    Entry();
    Debug::UnregisterThreadName(std::this_thread::get_id());
    {
        MutexLock guard(endLock_);
        entryEnded_ = true;
        running_.store(false);
    }
    ended_.notify_all();
}

bool Thread::Wait(int timeoutMs)
{
    if (!thread_.joinable())
    {
        return true;
    }
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        MutexLock guard(endLock_);
        while (!entryEnded_)
        {
            // The deadline is fixed, so early wake-ups do not lengthen the wait; the flag is
            // checked again because Entry may end just as time runs out.
            if (!guard.WaitUntil(ended_, deadline) && !entryEnded_)
            {
                return false;
            }
        }
    }
    thread_.join();
    return true;
}

bool Thread::SetCurrentThreadPriority(int priority)
{
    const int nice = NiceValueFor(priority);
    // On Linux the nice value belongs to the single thread, so the kernel thread id is passed
    // rather than the process id.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0)
    {
        return true;
    }
    if (!priorityFailureLogged.exchange(true))
    {
        DEBUG_INFO("thread priority %d (nice %d) not granted by the system; running at normal priority",
                   priority, nice);
    }
    return false;
}
