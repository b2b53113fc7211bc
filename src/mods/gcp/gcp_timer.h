// GcpTimer: the group protocol's deadline timer with a 20 ms tick.
#pragma once

#include <cstdint>

#include "base/event/event.h"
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

// Handed straight to the group protocol module when its GcpTimer's deadline passed.
// count is the timer's arming count when the event was made: when it differs from
// timer->GetCount(), a Start or Stop came in between and the event is stale.
class GcpTimerEvent : public Event
{
public:
    GcpTimerEvent(GcpTimer* t, int32_t c) : Event(EventId::GcpTimer), timer(t), count(c) {}

    GcpTimer* const timer;
    const int32_t count;
};
