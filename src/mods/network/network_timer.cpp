// NetworkTimer: the merge timer tick.
#include "mods/network/network_timer.h"

#include "mods/network/network_events.h"

// Hands one reused event to the owner at each tick; the destructor stops the thread first, while
// the event and owner pointer still exist.
NetworkTimer::NetworkTimer() : ThreadTimer("network timer"), mergeTimerEvent_(new MergeTimerEvent()) {}

NetworkTimer::~NetworkTimer()
{
    StopThread();
}

void NetworkTimer::SetOwner(EventReceiver* receiver, int32_t periodMs)
{
    owner_ = receiver;
    Start(periodMs, false);
}

void NetworkTimer::OnTimer()
{
    if (owner_)
        owner_->Receive(mergeTimerEvent_);
}
