// FakeTimerClock: a TimerClock whose time moves only when a test advances it, and that shows where its
// sleepers wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/timer/timer_clock.h"

// A timer thread sleeping on this clock wakes only when the test moves the time to
// its deadline (or it is told to stop). Tests wait, with a real-time limit, until a
// sleeper has seen the latest time, which makes "no tick yet" a firm statement.
class FakeTimerClock : public TimerClock
{
public:
    explicit FakeTimerClock(std::chrono::milliseconds start = std::chrono::milliseconds(1000000))
        : now_(TimePoint(start))
    {
    }

    TimePoint Now() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return now_;
    }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   const std::function<bool()>& stopRequested) override
    {
        const uint64_t id = Enter(deadline);
        while (!stopRequested())
        {
            if (Observe(id) >= deadline)
            {
                break;
            }
            wake.wait_for(lock, std::chrono::milliseconds(1));
        }
        Leave(id);
    }

    void Advance(std::chrono::milliseconds step)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        now_ += step;
        ++epoch_;
    }

    void AdvanceTo(TimePoint t)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        now_ = t;
        ++epoch_;
    }

    // Waits (real time, up to limitMs) until a sleeper with this deadline has seen the
    // present time and is still asleep.
    bool WaitForSleeper(TimePoint deadline, int limitMs = 5000)
    {
        return Poll(limitMs,
                    [&]
                    {
                        for (const auto& entry : sleepers_)
                        {
                            if (entry.second.deadline == deadline && entry.second.seenEpoch == epoch_ &&
                                now_ < deadline)
                            {
                                return true;
                            }
                        }
                        return false;
                    });
    }

    // Waits until every sleeper has seen the present time and sleeps on; true when
    // there is at least one.
    bool WaitForAllSleepersToSeeNow(int limitMs = 5000)
    {
        return Poll(limitMs,
                    [&]
                    {
                        if (sleepers_.empty())
                        {
                            return false;
                        }
                        for (const auto& entry : sleepers_)
                        {
                            if (entry.second.seenEpoch != epoch_ || now_ >= entry.second.deadline)
                            {
                                return false;
                            }
                        }
                        return true;
                    });
    }

    // Waits until nobody sleeps on this clock.
    bool WaitForNoSleeper(int limitMs = 5000)
    {
        return Poll(limitMs, [&] { return sleepers_.empty(); });
    }

    size_t GetSleeperCount()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return sleepers_.size();
    }

private:
    struct Sleeper
    {
        TimePoint deadline;
        uint64_t seenEpoch;
    };

    uint64_t Enter(TimePoint deadline)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const uint64_t id = nextId_++;
        sleepers_[id] = Sleeper{deadline, ~uint64_t(0)};
        return id;
    }

    TimePoint Observe(uint64_t id)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        sleepers_[id].seenEpoch = epoch_;
        return now_;
    }

    void Leave(uint64_t id)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        sleepers_.erase(id);
    }

    bool Poll(int limitMs, const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (condition())
                {
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() >= end)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::mutex mutex_;
    TimePoint now_;
    uint64_t epoch_ = 0;
    uint64_t nextId_ = 0;
    std::map<uint64_t, Sleeper> sleepers_;
};

// A test whose timers run on a FakeTimerClock that starts at start; At(ms) is the time ms after it.
class FakeClockTest : public ::testing::Test
{
protected:
    explicit FakeClockTest(std::chrono::milliseconds start = std::chrono::milliseconds(1000000))
        : start_(start), clock_(start)
    {
    }

    TimerClock::TimePoint At(int ms) const { return start_ + std::chrono::milliseconds(ms); }

    const TimerClock::TimePoint start_;
    FakeTimerClock clock_;
};
