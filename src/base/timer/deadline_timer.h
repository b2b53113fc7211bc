// DeadlineTimer: a one-event deadline checked on every tick of a timer thread, the common part of GcpTimer
// and StunTimer.
#pragma once

#include <cstdint>

#include "base/event/event.h"
#include "base/queue/shared_object.h"
#include "base/timer/thread_timer.h"

// The timer thread ticks from construction to destruction; Start arms a deadline
// and Stop disarms it. At the first tick strictly after the deadline the timer
// disarms itself and hands one event, carrying the arming count, straight to the
// owner's Receive (not through the EventDistributor).
//
// A timer left disarmed for kIdleMs stops ticking until the next Start, which takes the
// ticks up again on their grid, so an idle owner costs no wake-ups.
//
// Every Start and Stop raises the count. An event made before the latest Start or
// Stop carries an older count, which is how the owner recognises it as stale when
// it pops it later. After Stop returns, no further event is made until the next Start.
class DeadlineTimer : public ThreadTimer, public SharedObject
{
public:
    static constexpr int32_t kIdleMs = 1000;

    ~DeadlineTimer() override;

    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Arms the deadline ms milliseconds from now, replacing any earlier one. The
    // second argument is accepted for the ThreadTimer signature and ignored.
    bool Start(int32_t ms, bool oneShot = false) override;
    // Disarms the deadline.
    void Stop() override;
    // One tick: fires the event when the armed deadline has passed.
    void OnTimer() override;

    // The receiver of the events; the owning module stores itself right after
    // constructing the timer. Until it is set, a passed deadline stays armed.
    void SetOwner(EventReceiver* owner);

    // The present arming count; an event whose count differs is stale.
    int32_t GetCount();
    bool IsArmed();
    // Whether the ticks pause, the timer having been disarmed for kIdleMs.
    bool IsPaused();

protected:
    // tickMs: the period of the underlying thread.
    DeadlineTimer(int32_t tickMs, const char* threadName, EventReceiver* owner, TimerClock* clock);

    // Starts the ticks; the most derived constructor calls it as its last step, so
    // the thread never sees a half-built object, and its destructor calls StopThread
    // as its first.
    void StartTicks();

    // Makes the concrete event for (this timer, count). Called with the lock held.
    virtual RefPtr<Event> MakeEvent(int32_t count) = 0;

private:
    const int32_t tickMs_;
    EventReceiver* owner_;
    int32_t count_ = 0;
    uint32_t deadlineMs_ = 0; // GetTimeMs scale, low 32 bits
    bool armed_ = false;
    int32_t idleTicks_ = 0;
    bool paused_ = false;
};
