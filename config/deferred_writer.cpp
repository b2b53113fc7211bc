// DeferredWriter: the write of a moment later, on a thread of its own.
#include "config/deferred_writer.h"

#include <pthread.h>

#include <utility>

#include "base/debug/debug.h"

// Coalesces requests into one delayed call of write_, made by a thread that the first Schedule
// starts. Schedule, Flush, Stop and Run share their state under lock_, released while write_ runs;
// running_ keeps Flush and the thread from writing at once.
DeferredWriter::DeferredWriter(std::function<void()> write, std::chrono::milliseconds delay)
    : write_(std::move(write)), delay_(delay)
{
}

DeferredWriter::~DeferredWriter()
{
    Stop(false);
}

void DeferredWriter::Schedule()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_)
    {
        return;
    }
    // A pending request keeps its first deadline: with a 500 ms delay, calls at 0 and 400 ms share
    // the write due at 500.
    if (!pending_)
    {
        pending_ = true;
        due_ = std::chrono::steady_clock::now() + delay_;
    }
    if (!thread_.joinable())
    {
        thread_ = std::thread(&DeferredWriter::Run, this);
    }
    changed_.notify_all();
}

void DeferredWriter::Flush()
{
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return !running_; });
    if (!pending_)
    {
        return;
    }
    pending_ = false;
    running_ = true;
    guard.unlock();
    write_();
    guard.lock();
    running_ = false;
    changed_.notify_all();
}

void DeferredWriter::Stop(bool runPending)
{
    if (runPending)
    {
        Flush();
    }
    std::thread ending;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        pending_ = false;
        // Moved out under the lock but joined after its release, because Run needs lock_ to see
        // stopping_ and leave.
        ending = std::move(thread_);
        changed_.notify_all();
    }
    if (ending.joinable())
    {
        ending.join();
    }
}

void DeferredWriter::Run()
{
    pthread_setname_np(pthread_self(), "settings writer");
    Debug::RegisterThreadName(std::this_thread::get_id(), "settings writer");
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_)
    {
        if (!pending_ || running_)
        {
            changed_.wait(guard);
            continue;
        }
        if (std::chrono::steady_clock::now() < due_)
        {
            changed_.wait_until(guard, due_);
            continue;
        }
        // Cleared before the write, so a Schedule arriving during write_ sets it again and gets a
        // write of its own.
        pending_ = false;
        running_ = true;
        guard.unlock();
        write_();
        guard.lock();
        running_ = false;
        changed_.notify_all();
    }
    guard.unlock();
    Debug::UnregisterThreadName(std::this_thread::get_id());
}
