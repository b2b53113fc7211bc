// StunKeepAliveTimer: the ICE module's countdown timer in steps of 500 ms.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/timer/thread_timer.h"

class EventReceiver;

// Ticks every 500 ms on a thread of its own for its whole life. Start arms a countdown of
// ms / 500 ticks (at least 1); when it runs out, one StunKeepAliveTimerEvent carrying the
// arming count goes straight to the owner's Receive. Every Start and Stop raises the count.
class StunKeepAliveTimer : public ThreadTimer
{
public:
    static constexpr int32_t TickMs = 500;

    explicit StunKeepAliveTimer(EventReceiver* owner = nullptr, TimerClock* clock = nullptr);
    ~StunKeepAliveTimer() override;

    void SetOwner(EventReceiver* owner);
    bool Start(int32_t ms, bool oneShot = false) override;
    void Stop() override;
    void OnTimer() override;

    int32_t GetCount();
    bool IsArmed();

private:
    std::mutex lock_;
    EventReceiver* owner_;
    int32_t count_ = 0;
    int32_t countdown_ = 0;
    bool armed_ = false;
};
