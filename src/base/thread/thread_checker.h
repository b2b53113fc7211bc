// ThreadChecker: a debug check that an object without a lock is used on its one thread.
#pragma once

#include <atomic>
#include <thread>

#include "base/debug/debug.h"

// An object that belongs to one thread holds a ThreadChecker and checks it where it is
// used (DEBUG_CHECK_THREAD). The checker belongs to the first thread that checks it, so
// that an object may be made on one thread and handed to the thread that uses it; Detach
// hands it over again. Checks cost nothing in a build with NDEBUG.
class ThreadChecker
{
public:
    ThreadChecker() = default;
    ThreadChecker(const ThreadChecker&) = delete;
    ThreadChecker& operator=(const ThreadChecker&) = delete;

    // True on the thread the checker belongs to (which the first call decides).
    bool IsCurrent()
    {
        const std::thread::id current = std::this_thread::get_id();
        std::thread::id expected{};
        if (owner_.compare_exchange_strong(expected, current))
            return true;
        return expected == current;
    }

    // The next check decides the thread again.
    void Detach() { owner_.store(std::thread::id{}); }

private:
    std::atomic<std::thread::id> owner_{};
};

#ifdef NDEBUG
#define DEBUG_CHECK_THREAD(checker, what)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
    } while (0)
#else
// A use of an object on a thread it does not belong to is a failed expectation: logged as
// "Assert: <what> used on a thread it does not belong to" (with the critical-error notice).
#define DEBUG_CHECK_THREAD(checker, what)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(checker).IsCurrent())                                                                          \
            DEBUG_ASSERT("%s used on a thread it does not belong to", what);                                 \
    } while (0)
#endif
