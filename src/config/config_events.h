// The events of a profile switch: the old profile ends, the new one starts, its performance level.
#pragma once

#include <cstdint>

#include "base/event/event.h"

// The active profile is about to end (sent before its settings are replaced). No payload.
class ProfileShutdownEvent : public Event
{
public:
    ProfileShutdownEvent() : Event(EventId::ProfileShutdown) {}
};

// A profile's settings have been loaded and it is now active. No payload.
class ProfileStartupEvent : public Event
{
public:
    ProfileStartupEvent() : Event(EventId::ProfileStartup) {}
};

// The CPU performance level for the video module: 0 slow, 1 medium, 2 fast, 3 very fast.
class SetPerformanceLevelEvent : public Event
{
public:
    explicit SetPerformanceLevelEvent(int32_t level) : Event(EventId::SetPerformanceLevel), level(level) {}
    const int32_t level;
};

// The own bandwidth capabilities changed; QoS recomputes its distribution. No payload.
class UpdateQosBandWidthEvent : public Event
{
public:
    UpdateQosBandWidthEvent() : Event(EventId::UpdateQosBandWidth) {}
};

// The own media capabilities changed; QoS tells the group. No payload.
class UpdateQosMediaCapsEvent : public Event
{
public:
    UpdateQosMediaCapsEvent() : Event(EventId::UpdateQosMediaCaps) {}
};

// Send the two QoS update events through the event distributor.
void SendUpdateQosBandWidthEvent();
void SendUpdateQosMediaCapsEvent();
