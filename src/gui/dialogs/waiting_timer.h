// WaitingTimer: when the waiting dialog ends (minimum display time, an answer held back, time-out).
#pragma once

#include <cstdint>

// The timing of the waiting dialog without any window, on times the caller gives (ms on one
// clock). The time-out counts from construction; the earliest end (show time + minimum
// duration) is fixed by Start. An answer that comes before a tick has seen the earliest end
// passed is held back and ends the dialog on that tick. Every tick tests the time-out, also
// after the minimum has passed, so a dialog whose answer never comes always ends with
// kTimedOutResult.
class WaitingTimer
{
public:
    // The result of a dialog that ran out of time.
    static constexpr int kTimedOutResult = 1;

    enum class Action
    {
        None,  // already ended: nothing to do
        Pulse, // keep waiting: advance the animation
        End    // end the dialog now with GetResult()
    };

    explicit WaitingTimer(int64_t constructedMs) : constructedMs_(constructedMs) {}

    // Both before Start. A negative minimum counts as none.
    void SetMinimumDuration(int32_t durationMs) { minimumMs_ = durationMs > 0 ? durationMs : 0; }
    void SetTimeout(int32_t timeoutMs);

    // The dialog is shown now.
    void Start(int64_t nowMs);

    // The awaited answer: true when the dialog ends now with result; false when it is held back
    // until the minimum has passed (or the dialog has ended already).
    bool EndWaiting(int result);

    // One tick of the 100 ms timer.
    Action Tick(int64_t nowMs);

    bool IsEnded() const { return ended_; }
    bool IsMinimumPassed() const { return minimumPassed_; }
    bool IsEndPending() const { return endPending_; }
    int GetResult() const { return result_; }

private:
    Action Finish(int result);

    int64_t constructedMs_;
    int64_t earliestEndMs_ = 0;
    int32_t minimumMs_ = 0;
    int32_t timeoutMs_ = 0;
    bool timeoutArmed_ = false;
    bool started_ = false;
    bool minimumPassed_ = false;
    bool endPending_ = false;
    int pendingResult_ = 0;
    bool ended_ = false;
    int result_ = 0;
};
