// SafeQueue: a module's input queue, pushed by any thread and popped by its owner,
// plus the queue objects, the FiFo and the module loop that runs on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/queue/fifo.h"
#include "base/queue/queue.h"
#include "base/queue/queue_object.h"
#include "base/queue/shared_object.h"

// Push from any number of threads; Pop (owning thread) blocks while the queue is empty.
// Objects still queued when the queue is destroyed are deleted with it.
template <class T = QueueObject> class SafeQueue : public Queue<T>
{
public:
    SafeQueue() = default;

    ~SafeQueue() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        while (Elem* object = this->fifo_.PopFront())
        {
            delete static_cast<T*>(object);
        }
    }

    void Push(T* object) override
    {
        if (object == nullptr)
        {
            return;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            this->fifo_.PushBack(object);
        }
        available_.notify_one();
    }

    // Waits without time-out until an object is queued, then returns the front object.
    T* Pop() override
    {
        std::unique_lock<std::mutex> guard(lock_);
        available_.wait(guard, [this] { return !this->fifo_.IsEmpty(); });
        return static_cast<T*>(this->fifo_.PopFront());
    }

    // The front object, or null at once when the queue is empty.
    T* TryPop()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<T*>(this->fifo_.PopFront());
    }

    // Waits up to timeoutMs for an object; null when none came.
    T* PopFor(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!available_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                 [this] { return !this->fifo_.IsEmpty(); }))
        {
            return nullptr;
        }
        return static_cast<T*>(this->fifo_.PopFront());
    }

    bool IsEmpty() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        return this->fifo_.IsEmpty();
    }

    uint32_t GetCount()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return this->fifo_.GetCount();
    }

private:
    // Guards the base class's fifo_ on every path above. It stays a plain std::mutex without
    // GUARDED_BY: the annotation goes on a member's declaration, and fifo_ is declared in
    // Queue, which has no lock (the unlocked Queue uses it too), so clang cannot check this.
    std::mutex lock_;
    std::condition_variable available_;
};

class EventReceiver;

// Handles one popped object the way every module loop does: an event goes to the
// receiver's handler table, a network message to onNetMessage, any other kind is
// reported. The object is deleted afterwards.
void HandleQueueObject(QueueObject* object, EventReceiver& receiver,
                       const std::function<void(const RefPtr<NetMessage>&)>& onNetMessage);

// The module loop: pops and handles objects until stopRequested() is true after one
// (the module's own stop-event handler sets the flag that it reads).
void RunModuleLoop(SafeQueue<QueueObject>& queue, EventReceiver& receiver,
                   const std::function<bool()>& stopRequested,
                   const std::function<void(const RefPtr<NetMessage>&)>& onNetMessage);
