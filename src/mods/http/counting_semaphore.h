// CountingSemaphore: a counter that Acquire waits on until it is above zero.
#pragma once

#include <condition_variable>
#include <mutex>

class CountingSemaphore
{
public:
    explicit CountingSemaphore(int initial) : count_(initial) {}

    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++count_;
        }
        available_.notify_one();
    }

    void Acquire()
    {
        std::unique_lock<std::mutex> guard(lock_);
        available_.wait(guard, [this] { return count_ > 0; });
        --count_;
    }

    // Takes one count without waiting; false when there was none.
    bool TryAcquire()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (count_ <= 0)
        {
            return false;
        }
        --count_;
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable available_;
    int count_;
};
