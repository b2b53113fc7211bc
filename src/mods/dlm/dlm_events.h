// The list events: changes of one list posted by its observers, and whole lists created, deleted and
// synchronised.
#pragma once

#include <cstdint>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"

class DList;

// The own member has received the copies of all lists of the group it joined.
class DLMInitialisedEvent : public Event
{
public:
    DLMInitialisedEvent() : Event(EventId::DLMInitialised) {}
};

// A list became usable on this member.
class DLMDListCreatedEvent : public Event
{
public:
    explicit DLMDListCreatedEvent(const RefPtr<DList>& list) : Event(EventId::DLMDListCreated), list(list) {}
    RefPtr<DList> list;
};

// Lists were removed: listId 0 when every list of the kind went.
class DLMDListDeletedEvent : public Event
{
public:
    DLMDListDeletedEvent(int32_t kind, int32_t listId)
        : Event(EventId::DLMDListDeleted), kind(kind), listId(listId)
    {
    }
    int32_t kind;
    int32_t listId;
};

// A change requested by this member failed on application.
class DLMFailedEvent : public Event
{
public:
    DLMFailedEvent(int32_t listId, int32_t requestId)
        : Event(EventId::DLMFailed), listId(listId), requestId(requestId)
    {
    }
    int32_t listId;
    int32_t requestId;
};

// An item was added (71), removed (74) or put in place of another (79): a copy of its bytes.
class DLMItemEvent : public Event
{
public:
    DLMItemEvent(int32_t typeId, int32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                 int32_t requestId)
        : Event(typeId), listId(listId), bytes(bytes, bytes + size), size(static_cast<uint8_t>(size)),
          position(position), requestId(requestId)
    {
    }
    int32_t listId;
    std::vector<uint8_t> bytes;
    uint8_t size;
    int32_t position;
    int32_t requestId;
    // The member whose group message made the change (0: the list manager itself, as when
    // a leaving member's items are removed, or a list that is not registered).
    uint32_t sender = 0;
};

class DLMAddAtEvent : public DLMItemEvent
{
public:
    DLMAddAtEvent(int32_t listId, const uint8_t* bytes, uint32_t size, int32_t position, int32_t requestId)
        : DLMItemEvent(EventId::DLMAddAt, listId, bytes, size, position, requestId)
    {
    }
};

class DLMDeleteEvent : public DLMItemEvent
{
public:
    DLMDeleteEvent(int32_t listId, const uint8_t* bytes, uint32_t size, int32_t position, int32_t requestId)
        : DLMItemEvent(EventId::DLMDelete, listId, bytes, size, position, requestId)
    {
    }
};

class DLMReplaceWithNewMemberEvent : public DLMItemEvent
{
public:
    DLMReplaceWithNewMemberEvent(int32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                                 int32_t requestId)
        : DLMItemEvent(EventId::DLMReplaceWithNewMember, listId, bytes, size, position, requestId)
    {
    }
};

// An item moved (75), or took the place of another that was removed (78).
class DLMPositionEvent : public Event
{
public:
    DLMPositionEvent(int32_t typeId, int32_t listId, int32_t oldPosition, int32_t newPosition,
                     int32_t requestId)
        : Event(typeId), listId(listId), oldPosition(oldPosition), newPosition(newPosition),
          requestId(requestId)
    {
    }
    int32_t listId;
    int32_t oldPosition;
    int32_t newPosition;
    int32_t requestId;
    uint32_t sender = 0; // as in DLMItemEvent
};

class DLMMoveToEvent : public DLMPositionEvent
{
public:
    DLMMoveToEvent(int32_t listId, int32_t oldPosition, int32_t newPosition, int32_t requestId)
        : DLMPositionEvent(EventId::DLMMoveTo, listId, oldPosition, newPosition, requestId)
    {
    }
};

class DLMReplaceEvent : public DLMPositionEvent
{
public:
    DLMReplaceEvent(int32_t listId, int32_t oldPosition, int32_t newPosition, int32_t requestId)
        : DLMPositionEvent(EventId::DLMReplace, listId, oldPosition, newPosition, requestId)
    {
    }
};

// The whole list changed (its items were replaced, or a safe observer reports any change so).
class DLMSetDListEvent : public Event
{
public:
    DLMSetDListEvent(int32_t listId, int32_t requestId)
        : Event(EventId::DLMSetDList), listId(listId), requestId(requestId)
    {
    }
    int32_t listId;
    int32_t requestId;
    uint32_t sender = 0; // as in DLMItemEvent
};
