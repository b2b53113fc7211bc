// DeferredWriter: a thread of its own that runs a file write a moment after it was asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include "base/thread/thread_annotations.h"

// Runs write on its own thread delay after the first Schedule since the last run, so that
// changes coming close together reach the disk in one write, and the thread that changes a
// setting (the GUI thread) never waits on a disk sync. Schedule is cheap and may be called
// with any lock held: the thread takes the writer's own lock only, never while write runs.
// write takes the owner's locks itself.
class DeferredWriter
{
public:
    DeferredWriter(std::function<void()> write, std::chrono::milliseconds delay);
    // Stop.
    ~DeferredWriter();

    DeferredWriter(const DeferredWriter&) = delete;
    DeferredWriter& operator=(const DeferredWriter&) = delete;

    // Asks for a write; the thread is started at the first call.
    void Schedule();
    // Runs a pending write now on the calling thread (at once when none is pending) and waits
    // for one that runs on the thread. Call it without the locks write takes.
    void Flush();
    // Ends the thread; a write still pending is run first (when runPending) or dropped. A
    // write running meanwhile ends first. Call it without the locks write takes. Later
    // Schedule calls do nothing.
    void Stop(bool runPending);

private:
    void Run();

    const std::function<void()> write_;
    const std::chrono::milliseconds delay_;
    Mutex lock_;
    std::condition_variable changed_;
    bool pending_ GUARDED_BY(lock_) = false;
    bool running_ GUARDED_BY(lock_) = false;
    bool stopping_ GUARDED_BY(lock_) = false;
    std::chrono::steady_clock::time_point due_ GUARDED_BY(lock_);
    std::thread thread_ GUARDED_BY(lock_);
};
