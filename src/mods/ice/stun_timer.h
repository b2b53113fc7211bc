// StunTimer: the Ice module's deadline timer with a 100 ms tick.
#pragma once

#include <cstdint>

#include "base/event/event.h"
#include "base/timer/deadline_timer.h"

// Fires a StunTimerEvent into the Ice module's queue at the first 100 ms tick after
// the deadline: a 100 ms deadline fires after more than 100 and at most about 200 ms.
class StunTimer : public DeadlineTimer
{
public:
    static constexpr int32_t TickMs = 100;

    explicit StunTimer(EventReceiver* owner = nullptr, TimerClock* clock = nullptr);
    ~StunTimer() override;

protected:
    RefPtr<Event> MakeEvent(int32_t count) override;
};

// Handed straight to the Ice module when its StunTimer's deadline passed. count is the timer's
// arming count when the event was made: when it differs from timer->GetCount(), a Start or Stop
// came in between and the event is stale.
class StunTimerEvent : public Event
{
public:
    StunTimerEvent(StunTimer* t, int32_t c) : Event(EventId::StunTimer), timer(t), count(c) {}

    StunTimer* const timer;
    const int32_t count;
};
