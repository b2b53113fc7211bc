// Thread: a joinable thread object with a name, a priority and a bounded wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>

#include "base/thread/thread_annotations.h"

// Derive, override Entry, call Run. The thread registers its name with the log while it
// runs. Priorities use the scale 0..100 (50 normal); they are applied as far as the
// system allows, and a refused change is logged once per process, never fatal.
// A derived class must make Entry end and Wait for it before its own destructor runs.
class Thread
{
public:
    static constexpr int DefaultPriority = 50;
    static constexpr int MaxNameBytes = 15; // longer names are cut for the system

    Thread() = default;
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread, which runs Entry. False (with one log line) when the thread
    // was already started or could not be created.
    bool Run(const std::string& name, int priority = DefaultPriority);

    // Waits up to timeoutMs for Entry to end; true when it has ended and the thread was
    // joined (also when it was never started).
    bool Wait(int timeoutMs);

    // True between Run and the end of Entry.
    bool IsRunning() const { return running_.load(); }

    const std::string& GetName() const { return name_; }

    // Applies a priority (0..100) to the calling thread; false when the system refused.
    static bool SetCurrentThreadPriority(int priority);

protected:
    virtual void Entry() = 0;

private:
    void Main();

    std::thread thread_;
    std::string name_;
    int priority_ = DefaultPriority;
    std::atomic<bool> running_{false};
    Mutex endLock_;
    std::condition_variable ended_;
    bool entryEnded_ GUARDED_BY(endLock_) = false;
};
