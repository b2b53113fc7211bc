// Aborts the fuzz target at the first assertion or critical error: what a peer sends must never
// reach one.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "base/event/core_events.h"
#include "base/event/event.h"

// Every assertion and critical error raises AppCriticalErrorEvent (the first of a run only,
// which is enough: the run ends there). Create one, once, before the first input.
class FuzzCriticalErrorTrap : public EventReceiver
{
public:
    FuzzCriticalErrorTrap() { Connect(EventId::AppCriticalError); }
    void Receive(const RefPtr<Event>&) override
    {
        fprintf(stderr, "the input raised an assertion or a critical error\n");
        abort();
    }
};
