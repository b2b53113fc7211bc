// StunKeepAliveTimer: the ICE module's countdown timer in steps of 500 ms.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/timer/thread_timer.h"

class EventReceiver;

// Start arms a countdown of ms / 500 ticks of 500 ms (at least 1); when it runs out, one
// StunKeepAliveTimerEvent carrying the arming count goes straight to the owner's Receive. Every
// Start and Stop raises the count. The thread runs only while the timer is armed and sleeps
// until the countdown's end, so an idle program is not woken for keep-alives it does not send.
// Start and Stop are called from the owner's thread, never from its Receive.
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
    bool armed_ = false;
};
