// Helpers of the timer tests: a waitable counter and a gate that holds a tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A count that tests wait on with a real-time limit.
class WaitableCount
{
public:
    void Add()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }

    int Get()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return count_;
    }

    bool WaitFor(int atLeast, int limitMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return count_ >= atLeast; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Closed: Pass blocks until the test opens it.
class Gate
{
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};
