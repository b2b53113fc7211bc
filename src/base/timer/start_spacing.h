// StartSpacing: keeps the starts of a device at least a spacing apart; a start asked for
// sooner is held until a tick performs it or a stop drops it.
#pragma once

#include <cstdint>

#include "base/timer/timer_clock.h"

// Instants are GetTimeMs values (or a test clock's). Held requests merge: the start that is
// finally made reports its errors when any of the held requests asked for it. One thread.
class StartSpacing
{
public:
    explicit StartSpacing(int32_t spacingMs) : spacingMs_(spacingMs) {}

    // The spacing counts from ms (the last start, or the instant before the first).
    void CountFrom(uint32_t ms) { lastStartMs_ = ms; }

    // A start asked for at now. False when the last start is too recent: the request is held
    // then, its reportErrors merged into the held one. False too when the device is not ready
    // (what was held stays held). Else true: the start is to be made now, the spacing counts
    // from now and nothing is held any more.
    bool Begin(uint32_t now, bool reportErrors, bool ready)
    {
        if (TimeDiffMs(now, lastStartMs_) < spacingMs_)
        {
            heldReport_ = held_ ? (heldReport_ || reportErrors) : reportErrors;
            held_ = true;
            return false;
        }
        if (!ready)
            return false;
        lastStartMs_ = now;
        held_ = false;
        return true;
    }
    // Forgets a held request (a stop, or nobody wants the device any more).
    void Drop()
    {
        held_ = false;
        heldReport_ = false;
    }

    bool IsHeld() const { return held_; }
    // Whether the held start is to report its errors.
    bool HeldReport() const { return heldReport_; }
    int32_t MsSinceStart(uint32_t now) const { return TimeDiffMs(now, lastStartMs_); }

private:
    int32_t spacingMs_;
    uint32_t lastStartMs_ = 0;
    bool held_ = false;
    bool heldReport_ = false;
};
