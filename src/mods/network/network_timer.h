// NetworkTimer: hands the network module a MergeTimerEvent every 5 seconds.
#pragma once

#include <cstdint>

#include "base/event/event.h"
#include "base/timer/thread_timer.h"

// The one event object is made once and handed again at every tick, straight into the
// owner's Receive (not through the distributor).
class NetworkTimer : public ThreadTimer
{
public:
    static constexpr int32_t kPeriodMs = 5000;

    NetworkTimer();
    ~NetworkTimer() override;

    // Stores the owner and starts ticking every periodMs.
    void SetOwner(EventReceiver* owner, int32_t periodMs = kPeriodMs);
    void OnTimer() override;

private:
    EventReceiver* owner_ = nullptr;
    RefPtr<Event> mergeTimerEvent_;
};
