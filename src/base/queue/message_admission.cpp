// MessageAdmission: a bound on the received messages that may wait in a module's queue.
#include "base/queue/message_admission.h"

#include "base/debug/debug.h"

bool MessageAdmission::Admit()
{
    if (waiting_.fetch_add(1) >= limit_)
    {
        waiting_.fetch_sub(1);
        if (!refusing_.exchange(true))
        {
            DEBUG_ERROR("%s: dropping received messages, %d wait unhandled", moduleName_,
                        static_cast<int>(limit_));
        }
        return false;
    }
    return true;
}

void MessageAdmission::Release()
{
    if (waiting_.fetch_sub(1) - 1 < limit_ / 2)
    {
        refusing_ = false;
    }
}
