// GcpTimer: the group protocol's deadline timer with a 20 ms tick.
#pragma once

#include "base/timer/deadline_timer.h"

// Fires a GcpTimerEvent into the group protocol module's queue at the first 20 ms
// tick after the deadline: a 200 ms deadline fires after more than 200 and at most
// about 220 ms. The module drops an event whose count differs from GetCount().
class GcpTimer : public DeadlineTimer
{
public:
    static constexpr int32_t TickMs = 20;

    explicit GcpTimer(EventReceiver* owner = nullptr, TimerClock* clock = nullptr);
    ~GcpTimer() override;

protected:
    RefPtr<Event> MakeEvent(int32_t count) override;
};
