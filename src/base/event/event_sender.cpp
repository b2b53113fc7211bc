// EventSender: checks the type id and hands the event to the distributor.
#include "base/debug/debug.h"
#include "base/event/event.h"

void EventSender::SendEvent(const RefPtr<Event>& event)
{
    if (event.Get() == nullptr)
    {
        DEBUG_ASSERT("send empty event");
        return;
    }
    const int32_t typeId = event->GetTypeId();
    if (typeId < EventId::FirstValid || typeId > EventId::LastValid)
    {
        DEBUG_ASSERT("send event type %i", static_cast<int>(typeId));
        return;
    }
    distributor_->Dispatch(event);
}
