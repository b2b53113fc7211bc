// CountingSemaphore: a counter that Acquire waits on until it is above zero.
#pragma once

#include <condition_variable>

#include "base/thread/thread_annotations.h"

class CountingSemaphore
{
public:
    explicit CountingSemaphore(int initial) : count_(initial) {}

    void Release()
    {
        {
            MutexLock guard(lock_);
            ++count_;
        }
        available_.notify_one();
    }

    void Acquire()
    {
        MutexLock guard(lock_);
        while (count_ <= 0)
        {
            guard.Wait(available_);
        }
        --count_;
    }

    // Takes one count without waiting; false when there was none.
    bool TryAcquire()
    {
        MutexLock guard(lock_);
        if (count_ <= 0)
        {
            return false;
        }
        --count_;
        return true;
    }

private:
    Mutex lock_;
    std::condition_variable available_;
    int count_ GUARDED_BY(lock_);
};
