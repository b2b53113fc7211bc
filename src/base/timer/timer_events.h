// The events of the global tick: the 20 ms, 100 ms and 1 s ticks.
#pragma once

#include <cstdint>

#include "base/event/event.h"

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
