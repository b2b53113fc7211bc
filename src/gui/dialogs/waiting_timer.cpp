// WaitingTimer: the waiting dialog's minimum display time, held-back answer and time-out.
#include "gui/dialogs/waiting_timer.h"

// Decides from times passed in by the caller when a wait ends. An answer and the time-out both end
// in Finish, and the first to get there fixes the result.
void WaitingTimer::SetTimeout(int32_t timeoutMs)
{
    timeoutMs_ = timeoutMs > 0 ? timeoutMs : 0;
    timeoutArmed_ = true;
}

void WaitingTimer::Start(int64_t nowMs)
{
    started_ = true;
    earliestEndMs_ = nowMs + minimumMs_;
}

bool WaitingTimer::EndWaiting(int result)
{
    if (ended_)
        return false;
    if (!minimumPassed_)
    {
        // A second early answer replaces the first.
        endPending_ = true;
        pendingResult_ = result;
        return false;
    }
    Finish(result);
    return true;
}

WaitingTimer::Action WaitingTimer::Tick(int64_t nowMs)
{
    if (ended_ || !started_)
        return ended_ ? Action::None : Action::Pulse;
    // Strictly later: after Start(1000) with a minimum of 500, the tick at 1500 still pulses and
    // one at 1501 releases a held answer, ahead of the time-out test.
    if (!minimumPassed_ && nowMs > earliestEndMs_)
    {
        minimumPassed_ = true;
        if (endPending_)
            return Finish(pendingResult_);
    }
    if (timeoutArmed_ && nowMs - constructedMs_ >= timeoutMs_)
        return Finish(kTimedOutResult);
    return Action::Pulse;
}

WaitingTimer::Action WaitingTimer::Finish(int result)
{
    ended_ = true;
    endPending_ = false;
    result_ = result;
    return Action::End;
}
