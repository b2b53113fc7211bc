// EventDistributor: receivers per event type and synchronous delivery.
#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/event/event.h"

namespace
{

bool IsTableId(int32_t typeId)
{
    return typeId >= 0 && typeId < EventId::TableSize;
}

void SendCriticalErrorEvent()
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new AppCriticalErrorEvent()));
}

// The log's first critical report of a run becomes an AppCriticalErrorEvent in every program
// that has an event distributor (this file is linked wherever one is used).
[[maybe_unused]] const bool criticalErrorHookInstalled =
    (Debug::SetCriticalErrorHook(&SendCriticalErrorEvent), true);

} // namespace

EventDistributor* EventDistributor::GetInstance()
{
    static EventDistributor* instance = new EventDistributor();
    return instance;
}

void EventDistributor::Connect(int32_t typeId, EventReceiver* receiver)
{
    RecursiveMutexLock guard(lock_);
    if (!IsTableId(typeId))
    {
        DEBUG_ASSERT("connect event type %i", static_cast<int>(typeId));
        return;
    }
    if (receiver == nullptr)
    {
        DEBUG_ASSERT("receiver == 0");
        return;
    }
    if (counts_[typeId] >= MaxReceiversPerType)
    {
        DEBUG_ASSERT("Too many receivers for event.");
        return;
    }
    receivers_[typeId][counts_[typeId]] = receiver;
    counts_[typeId]++;
}

void EventDistributor::Disconnect(EventReceiver* receiver)
{
    RecursiveMutexLock guard(lock_);
    for (int32_t typeId = 0; typeId < EventId::TableSize; typeId++)
    {
        EventReceiver** row = receivers_[typeId];
        int32_t& count = counts_[typeId];
        for (int32_t slot = 0; slot < count;)
        {
            if (row[slot] != receiver)
            {
                slot++;
                continue;
            }
            count--;
            row[slot] = row[count]; // the last receiver fills the gap
            row[count] = nullptr;
        }
    }
}

void EventDistributor::Dispatch(const RefPtr<Event>& event)
{
    Event* object = event.Get();
    if (object == nullptr)
    {
        return;
    }
    const int32_t typeId = object->GetTypeId();
    if (!IsTableId(typeId))
    {
        return;
    }
    RecursiveMutexLock guard(lock_);
    // A receiver may connect or disconnect (on this thread) during the walk; the count
    // is read again before every step so no freed slot is called.
    for (int32_t slot = 0; slot < counts_[typeId]; slot++)
    {
        receivers_[typeId][slot]->Receive(event);
    }
}

int EventDistributor::GetReceiverCount(int32_t typeId)
{
    if (!IsTableId(typeId))
    {
        return 0;
    }
    RecursiveMutexLock guard(lock_);
    return counts_[typeId];
}
