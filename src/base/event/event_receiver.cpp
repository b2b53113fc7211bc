// EventReceiver: the handler table and its removal from the distributor.
#include "base/debug/debug.h"
#include "base/event/event.h"

// Ties a receiver's lifetime to its registrations and keeps its table of handlers by type id.
// StoreHandler fills a slot; HandleEvent later looks it up and calls the member function on this
// object.
EventReceiver::~EventReceiver()
{
    distributor_->Disconnect(this);
}

void EventReceiver::StoreHandler(int32_t typeId, Handler handler)
{
    if (typeId < 0 || typeId >= EventId::TableSize)
    {
        DEBUG_ASSERT("handler for event type %i", static_cast<int>(typeId));
        return;
    }
    // A later handler for the same id replaces the earlier one.
    handlers_[typeId] = handler;
}

void EventReceiver::HandleEvent(const RefPtr<Event>& event)
{
    if (event.Get() == nullptr)
    {
        return;
    }
    const int32_t typeId = event->GetTypeId();
    if (typeId < 0 || typeId >= EventId::TableSize)
    {
        return;
    }
    Handler handler = handlers_[typeId];
    if (handler == nullptr)
    {
        return;
    }
    (this->*handler)(RefPtr<Event>(event));
}
