// DeferredWriter: the write of a moment later, on a thread of its own.
#include "config/deferred_writer.h"

#include <pthread.h>

#include <utility>

#include "base/debug/debug.h"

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
    MutexLock guard(lock_);
    if (stopping_)
    {
        return;
    }
    // The first request fixes the due time and later ones join it: with a delay of 500 ms,
    // requests at 0 and 300 ms give one write at 500 ms, so steady changes cannot postpone it
    // forever.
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
    MutexLock guard(lock_);
    // A write already running may have missed the latest change, so wait for it and then check
    // pending_.
    while (running_)
    {
        guard.Wait(changed_);
    }
    if (!pending_)
    {
        return;
    }
    // Cleared before the write, so a Schedule during it asks for another. The lock is released so
    // that write_ can call Schedule; it must not call Flush, which would wait for itself.
    pending_ = false;
    running_ = true;
    guard.Unlock();
    write_();
    guard.Lock();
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
        MutexLock guard(lock_);
        stopping_ = true;
        pending_ = false;
        // The thread is moved out under the lock but joined after its release, because Run needs
        // the lock to finish.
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
    MutexLock guard(lock_);
    while (!stopping_)
    {
        if (!pending_ || running_)
        {
            guard.Wait(changed_);
            continue;
        }
        if (std::chrono::steady_clock::now() < due_)
        {
            const std::chrono::steady_clock::time_point due = due_; // read under the lock
            guard.WaitUntil(changed_, due);
            continue;
        }
        pending_ = false;
        running_ = true;
        guard.Unlock();
        write_();
        guard.Lock();
        running_ = false;
        changed_.notify_all();
    }
    guard.Unlock();
    Debug::UnregisterThreadName(std::this_thread::get_id());
}
