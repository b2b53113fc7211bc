// Events and their process-wide distribution: Event, EventDistributor, EventSender,
// EventReceiver and EventHandler.
#pragma once

#include <cstdint>

#include "base/event/event_ids.h"
#include "base/event/ref_ptr.h"
#include "base/thread/thread_annotations.h"

// An event: a fixed type id and the payload of the concrete class. Concrete events
// derive from Event, pass their id to this constructor and add payload fields only.
class Event
{
public:
    explicit Event(int32_t typeId) : typeId_(typeId) {}
    virtual ~Event() = default;

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    int32_t GetTypeId() const { return typeId_; }

private:
    const int32_t typeId_;
};

class EventReceiver;

// The process-wide table of receivers per event type. Delivery happens in the sender's
// thread under one lock that the holding thread may take again (a receiver's report may
// send the critical-error event while a connect holds the lock).
class EventDistributor
{
public:
    static constexpr int MaxReceiversPerType = 13;

    // The single instance, created on first use. It is never destroyed, so threads
    // that outlive the application object still find a valid table.
    static EventDistributor* GetInstance();

    // Appends the receiver to the row of typeId. A full row or an invalid id is
    // reported and the receiver is not added. No duplicate check: a receiver connected
    // twice is called twice.
    void Connect(int32_t typeId, EventReceiver* receiver);

    // Removes every registration of the receiver; the last receiver of a row moves
    // into the freed slot.
    void Disconnect(EventReceiver* receiver);

    // Calls Receive of every receiver of the event's type, in row order, before it
    // returns. Ids outside the table are ignored.
    void Dispatch(const RefPtr<Event>& event);

    // Number of receivers connected for typeId (0 for an invalid id).
    int GetReceiverCount(int32_t typeId);

private:
    EventDistributor() = default;

    RecursiveMutex lock_;
    int32_t counts_[EventId::TableSize] GUARDED_BY(lock_) = {};
    EventReceiver* receivers_[EventId::TableSize][MaxReceiversPerType] GUARDED_BY(lock_) = {};
};

// Something that sends events by type through the distributor.
class EventSender
{
public:
    EventSender() : distributor_(EventDistributor::GetInstance()) {}
    virtual ~EventSender() = default;

    // Delivers the event to every receiver of its type; an id outside 1..151 (or an
    // empty handle) is reported and not delivered.
    void SendEvent(const RefPtr<Event>& event);

protected:
    EventDistributor* distributor_;
};

// Something that receives events. Receive runs in the sender's thread and must only
// queue the event; the owning thread later calls HandleEvent, which runs the handler
// stored for the event's type.
class EventReceiver
{
public:
    using Handler = void (EventReceiver::*)(RefPtr<Event>);

    EventReceiver() : distributor_(EventDistributor::GetInstance()) {}
    virtual ~EventReceiver();

    EventReceiver(const EventReceiver&) = delete;
    EventReceiver& operator=(const EventReceiver&) = delete;

    // Called by the distributor in the sender's thread, with its lock held.
    virtual void Receive(const RefPtr<Event>& event) = 0;

    // Registers this receiver for typeId with the distributor.
    void Connect(int32_t typeId) { distributor_->Connect(typeId, this); }

    // Stores a member function of the derived class as the handler of typeId.
    template <class Derived> void SetHandler(int32_t typeId, void (Derived::*handler)(RefPtr<Event>))
    {
        StoreHandler(typeId, static_cast<Handler>(handler));
    }

    // Stores the handler and connects the type in one step.
    template <class Derived> void Connect(int32_t typeId, void (Derived::*handler)(RefPtr<Event>))
    {
        SetHandler(typeId, handler);
        Connect(typeId);
    }

    // Runs the handler stored for the event's type with a copy of the handle; an event
    // without a handler is ignored.
    void HandleEvent(const RefPtr<Event>& event);

protected:
    EventDistributor* distributor_;

private:
    void StoreHandler(int32_t typeId, Handler handler);

    Handler handlers_[EventId::TableSize] = {};
};

// A receiver and a sender in one: the base of every module. The receiver part is
// built first and torn down last, so it disconnects after everything else is gone.
class EventHandler : public EventReceiver, public EventSender
{
public:
    EventHandler() = default;
    ~EventHandler() override = default;
};
