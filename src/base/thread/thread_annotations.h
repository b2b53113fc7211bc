// Lock annotations for clang's thread-safety analysis (-Wthread-safety); empty for other compilers.
#pragma once

#if defined(__clang__)
#define VORLAN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VORLAN_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are locks.
#define CAPABILITY(name) VORLAN_THREAD_ATTRIBUTE(capability(name))
// A class that holds a lock for its lifetime (a scope lock).
#define SCOPED_CAPABILITY VORLAN_THREAD_ATTRIBUTE(scoped_lockable)
// Data that is read and written only while the lock is held.
#define GUARDED_BY(lock) VORLAN_THREAD_ATTRIBUTE(guarded_by(lock))
// A function that the caller calls with the lock held.
#define REQUIRES(...) VORLAN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the lock (this object's lock without an argument) and returns holding it.
#define ACQUIRE(...) VORLAN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// A function that gives the lock up.
#define RELEASE(...) VORLAN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function the analysis does not follow (the lock's own implementation, or a lock that is
// taken in one function and given up in another on purpose).
#define NO_THREAD_SAFETY_ANALYSIS VORLAN_THREAD_ATTRIBUTE(no_thread_safety_analysis)
// A function that returns a reference to the lock given (an accessor of a lock member).
#define RETURN_CAPABILITY(x) VORLAN_THREAD_ATTRIBUTE(lock_returned(x))
// A function that the caller must not call with the lock held (it takes the lock itself).
#define EXCLUDES(...) VORLAN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

#include <chrono>
#include <condition_variable>
#include <mutex>

// A standard mutex the analysis knows as a lock (libstdc++'s std::mutex carries no
// capability attributes). Members guarded by it are declared GUARDED_BY(theMutex).
template <class Native> class CAPABILITY("mutex") BasicMutex
{
public:
    BasicMutex() = default;
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { native_.lock(); }
    void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { native_.unlock(); }

    // The wrapped mutex, for the scope lock below.
    Native& GetNative() RETURN_CAPABILITY(this) { return native_; }

private:
    Native native_;
};

using Mutex = BasicMutex<std::mutex>;
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds a BasicMutex for the length of a scope; may give it up and take it again, and
// waits on a condition variable with it (a plain std::mutex only). Waiting callers test
// their condition in a loop around Wait or WaitUntil, so that the analysis sees the
// guarded reads under the lock (a predicate lambda would be checked as unlocked code).
template <class Native> class SCOPED_CAPABILITY BasicMutexLock
{
public:
    explicit BasicMutexLock(BasicMutex<Native>& mutex) ACQUIRE(mutex) NO_THREAD_SAFETY_ANALYSIS
        : lock_(mutex.GetNative())
    {
    }
    ~BasicMutexLock() RELEASE() NO_THREAD_SAFETY_ANALYSIS = default;

    BasicMutexLock(const BasicMutexLock&) = delete;
    BasicMutexLock& operator=(const BasicMutexLock&) = delete;

    void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { lock_.unlock(); }
    void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { lock_.lock(); }

    // Gives the lock up until the condition is notified (or wakes spuriously), then holds
    // it again.
    void Wait(std::condition_variable& condition) { condition.wait(lock_); }

    // As Wait, but returns false once the deadline has passed.
    template <class Clock, class Duration>
    bool WaitUntil(std::condition_variable& condition,
                   const std::chrono::time_point<Clock, Duration>& deadline)
    {
        return condition.wait_until(lock_, deadline) == std::cv_status::no_timeout;
    }

    // The standard lock underneath, for interfaces that wait with it (TimerClock::WaitUntil);
    // they return with it held.
    std::unique_lock<Native>& GetNativeLock() { return lock_; }

private:
    std::unique_lock<Native> lock_;
};

using MutexLock = BasicMutexLock<std::mutex>;
using RecursiveMutexLock = BasicMutexLock<std::recursive_mutex>;
