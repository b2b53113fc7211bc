// DListObserver and DListSafeObserver: posting list events to the owner.
#include "mods/dlm/dlist_observer.h"

#include "base/event/event.h"
#include "mods/dlm/dlm_events.h"

namespace
{

// One value per thread: a change applied on one thread does not mark the events that another
// thread posts meanwhile.
thread_local uint32_t currentSender = 0;

template <class ListEvent> void Post(EventReceiver* owner, ListEvent* event)
{
    // The sender is written before Receive, because the owner may read the event on another thread
    // once it is queued.
    event->sender = currentSender;
    // The handle takes the new event before the owner is tested, so with a null owner the event is
    // released here.
    RefPtr<Event> handle(event);
    if (owner != nullptr)
        owner->Receive(handle);
}

// Events carry signed ids while lists use unsigned ones; an id above 0x7FFFFFFF therefore shows up
// negative in the event.
int32_t Id(uint32_t value)
{
    return static_cast<int32_t>(value);
}

// DLMFailedEvent has no sender field, so the template could not compile for it; overload
// resolution prefers this non-template at an equal match.
void Post(EventReceiver* owner, DLMFailedEvent* event)
{
    RefPtr<Event> handle(event);
    if (owner != nullptr)
        owner->Receive(handle);
}

} // namespace

// The initialiser saves the old value before the body overwrites it, so scopes nest: with 7 set
// inside a scope for 5, leaving the inner one brings back 5.
DListChangeSender::DListChangeSender(uint32_t sender) : previous_(currentSender)
{
    currentSender = sender;
}

DListChangeSender::~DListChangeSender()
{
    currentSender = previous_;
}

uint32_t DListChangeSender::Current()
{
    return currentSender;
}

// The event copies the bytes, so the pointer has to stay valid just for the duration of this call.
void DListObserver::OnAddAt(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                            uint32_t requestId)
{
    Post(owner_, new DLMAddAtEvent(Id(listId), bytes, size, position, Id(requestId)));
}

void DListObserver::OnDelete(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                             uint32_t requestId)
{
    Post(owner_, new DLMDeleteEvent(Id(listId), bytes, size, position, Id(requestId)));
}

void DListObserver::OnMoveTo(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId)
{
    Post(owner_, new DLMMoveToEvent(Id(listId), oldPosition, newPosition, Id(requestId)));
}

void DListObserver::OnReplace(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId)
{
    Post(owner_, new DLMReplaceEvent(Id(listId), oldPosition, newPosition, Id(requestId)));
}

void DListObserver::OnReplaceWithNewMember(uint32_t listId, const uint8_t* bytes, uint32_t size,
                                           int32_t position, uint32_t requestId)
{
    Post(owner_, new DLMReplaceWithNewMemberEvent(Id(listId), bytes, size, position, Id(requestId)));
}

void DListObserver::OnSetDList(uint32_t listId, uint32_t requestId)
{
    Post(owner_, new DLMSetDListEvent(Id(listId), Id(requestId)));
}

void DListObserver::OnFailed(uint32_t listId, uint32_t requestId)
{
    Post(owner_, new DLMFailedEvent(Id(listId), Id(requestId)));
}

// An unselected kind falls back to the class's own OnSetDList, which tests the mask again. With
// mask 0x21 a delete is posted as a list change; with mask 0x01 it posts nothing.
void DListSafeObserver::OnAddAt(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                                uint32_t requestId)
{
    if (mask_ & kAdd)
    {
        // The qualified name calls the base version directly; an unqualified call would dispatch
        // back to this override and recurse without end.
        DListObserver::OnAddAt(listId, bytes, size, position, requestId);
    }
    else
    {
        OnSetDList(listId, requestId);
    }
}

void DListSafeObserver::OnDelete(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                                 uint32_t requestId)
{
    if (mask_ & kDelete)
    {
        DListObserver::OnDelete(listId, bytes, size, position, requestId);
    }
    else
    {
        OnSetDList(listId, requestId);
    }
}

void DListSafeObserver::OnMoveTo(uint32_t listId, int32_t oldPosition, int32_t newPosition,
                                 uint32_t requestId)
{
    if (mask_ & kMove)
    {
        DListObserver::OnMoveTo(listId, oldPosition, newPosition, requestId);
    }
    else
    {
        OnSetDList(listId, requestId);
    }
}

void DListSafeObserver::OnReplace(uint32_t listId, int32_t oldPosition, int32_t newPosition,
                                  uint32_t requestId)
{
    if (mask_ & kReplace)
    {
        DListObserver::OnReplace(listId, oldPosition, newPosition, requestId);
    }
    else
    {
        OnSetDList(listId, requestId);
    }
}

void DListSafeObserver::OnReplaceWithNewMember(uint32_t listId, const uint8_t* bytes, uint32_t size,
                                               int32_t position, uint32_t requestId)
{
    if (mask_ & kReplaceWithNewMember)
    {
        DListObserver::OnReplaceWithNewMember(listId, bytes, size, position, requestId);
    }
    else
    {
        OnSetDList(listId, requestId);
    }
}

void DListSafeObserver::OnSetDList(uint32_t listId, uint32_t requestId)
{
    if (mask_ & kSetDList)
        DListObserver::OnSetDList(listId, requestId);
}

// A failure has no fallback: without bit 0x40 it is dropped, not reported as a list change.
void DListSafeObserver::OnFailed(uint32_t listId, uint32_t requestId)
{
    if (mask_ & kFailed)
        DListObserver::OnFailed(listId, requestId);
}
