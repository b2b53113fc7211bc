// StunTimer: the Ice module's deadline timer with a 100 ms tick.
#pragma once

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
