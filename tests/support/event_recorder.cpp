// EventRecorder: a locked deque of events and a condition variable for the waits.
#include "support/event_recorder.h"

#include <chrono>

// Collects events as they are delivered and lets a test thread wait for the one it wants. Receive
// appends under lock_ and wakes the waiters; Next removes the oldest match and leaves the rest in
// order. The other methods look at or empty the same deque under the same lock.
EventRecorder::EventRecorder(std::vector<int32_t> types)
{
    for (int32_t type : types)
        Connect(type);
}

EventRecorder::~EventRecorder()
{
    distributor_->Disconnect(this);
}

void EventRecorder::Receive(const RefPtr<Event>& event)
{
    if (!event)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    kept_.push_back(event);
    // Wakes all, since waiters may want different types and a single wake could reach the wrong
    // one.
    arrived_.notify_all();
}

RefPtr<Event> EventRecorder::Next(int32_t type, int timeoutMs, const std::function<bool(const Event&)>& match)
{
    // Fixed once, so events that don't match can't lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;)
    {
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
        {
            // match runs with lock_ held and must not call the recorder, whose mutex is not
            // recursive.
            if ((*it)->GetTypeId() == type && (!match || match(**it)))
            {
                RefPtr<Event> found = *it;
                kept_.erase(it);
                return found;
            }
        }
        // The lock is released while waiting, so the search starts again from the front
        // afterwards.
        if (arrived_.wait_until(guard, deadline) == std::cv_status::timeout)
        {
            // One last look at what came with the deadline.
            for (auto it = kept_.begin(); it != kept_.end(); ++it)
            {
                if ((*it)->GetTypeId() == type && (!match || match(**it)))
                {
                    RefPtr<Event> found = *it;
                    kept_.erase(it);
                    return found;
                }
            }
            return RefPtr<Event>();
        }
    }
}

size_t EventRecorder::Count(int32_t type)
{
    std::lock_guard<std::mutex> guard(lock_);
    size_t count = 0;
    for (const RefPtr<Event>& event : kept_)
        count += event->GetTypeId() == type;
    return count;
}

size_t EventRecorder::Count()
{
    std::lock_guard<std::mutex> guard(lock_);
    return kept_.size();
}

std::vector<RefPtr<Event>> EventRecorder::Kept()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Copies the references; the events stay available to Next.
    return std::vector<RefPtr<Event>>(kept_.begin(), kept_.end());
}

std::vector<int32_t> EventRecorder::Types()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<int32_t> types;
    for (const RefPtr<Event>& event : kept_)
        types.push_back(event->GetTypeId());
    return types;
}

void EventRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    kept_.clear();
}
