// The events of the timers: the 20 ms, 100 ms and 1 s ticks and the deadline events.
#pragma once

#include <cstdint>

#include "base/event/event.h"

class GcpTimer;
class StunTimer;

// Broadcast by GlobalTimer every tick; no payload. One object is sent again and
// again: receivers treat it as read-only.
class Timer20msEvent : public Event
{
public:
    Timer20msEvent() : Event(EventId::Timer20ms) {}
};

// Broadcast by GlobalTimer every 5th tick; no payload.
class Timer100msEvent : public Event
{
public:
    Timer100msEvent() : Event(EventId::Timer100ms) {}
};

// Broadcast by GlobalTimer every 50th tick; no payload.
class Timer1sEvent : public Event
{
public:
    Timer1sEvent() : Event(EventId::Timer1s) {}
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

// Handed straight to the Ice module when its StunTimer's deadline passed; count as above.
class StunTimerEvent : public Event
{
public:
    StunTimerEvent(StunTimer* t, int32_t c) : Event(EventId::StunTimer), timer(t), count(c) {}

    StunTimer* const timer;
    const int32_t count;
};
