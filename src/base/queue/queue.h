// Queue and SimpleQueue: the queue interface over a FiFo, and its single-thread form.
#pragma once

#include "base/queue/fifo.h"
#include "base/queue/queue_object.h"

// A queue of objects derived from Elem. Push hands the object to the queue; Pop hands it
// to the caller, who deletes it after handling.
template <class T = QueueObject> class Queue
{
public:
    Queue() = default;
    virtual ~Queue() = default;

    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    virtual void Push(T* object) = 0;
    virtual T* Pop() = 0;
    virtual bool IsEmpty() { return fifo_.IsEmpty(); }

protected:
    FiFo fifo_;
};

// A queue without lock or wait, for one thread; Pop returns null when empty. Objects
// still queued are deleted with the queue.
template <class T = QueueObject> class SimpleQueue : public Queue<T>
{
public:
    ~SimpleQueue() override
    {
        while (Elem* object = this->fifo_.PopFront())
        {
            delete static_cast<T*>(object);
        }
    }

    void Push(T* object) override { this->fifo_.PushBack(object); }
    T* Pop() override { return static_cast<T*>(this->fifo_.PopFront()); }

    uint32_t GetCount() const { return this->fifo_.GetCount(); }

    // Moves every object of this queue in front of target's objects (they are popped
    // first there); returns how many were moved.
    uint32_t MoveInFrontOf(FiFo& target) { return target.Prepend(this->fifo_); }

    FiFo& GetFiFo() { return this->fifo_; }
};
