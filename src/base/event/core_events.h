// The application's own events (stop, critical error, module start reports) and the
// module numbers they carry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/event/event.h"

// Module numbers carried by AppTerminateEvent, ModuleInitializedEvent and
// ModuleInitFailedEvent (a numbering of their own, unlike the message module ids).
namespace ModuleNumber
{
constexpr int32_t Audio = 1;
constexpr int32_t Video = 2;
constexpr int32_t Gcp = 3;
constexpr int32_t Chat = 5;
constexpr int32_t Network = 6;
constexpr int32_t Ice = 7;
constexpr int32_t DListManager = 8;
constexpr int32_t Sip = 9;
constexpr int32_t Qos = 10;
constexpr int32_t Ftm = 11;
constexpr int32_t Http = 15;
} // namespace ModuleNumber

// Tells the module with this number to end its thread loop; every module sees it.
class AppTerminateEvent : public Event
{
public:
    explicit AppTerminateEvent(int32_t moduleNumber)
        : Event(EventId::AppTerminate), moduleNumber(moduleNumber)
    {
    }
    const int32_t moduleNumber;
};

// Sent once per run by the log at the first failed expectation; the GUI shows it.
class AppCriticalErrorEvent : public Event
{
public:
    AppCriticalErrorEvent() : Event(EventId::AppCriticalError) {}
};

// A module thread has started.
class ModuleInitializedEvent : public Event
{
public:
    explicit ModuleInitializedEvent(int32_t moduleNumber)
        : Event(EventId::ModuleInitialized), moduleNumber(moduleNumber)
    {
    }
    const int32_t moduleNumber;
};

// A module thread could not start; the text says why (may be empty).
class ModuleInitFailedEvent : public Event
{
public:
    ModuleInitFailedEvent(int32_t moduleNumber, std::string text)
        : Event(EventId::ModuleInitFailed), moduleNumber(moduleNumber), text(std::move(text))
    {
    }
    const int32_t moduleNumber;
    const std::string text;
};
