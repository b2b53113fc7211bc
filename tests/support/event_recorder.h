// EventRecorder: keeps the events of the types it listens to and hands out "the next one of this type".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "base/event/event.h"

// Connects to the distributor for the given types at construction and disconnects at the
// end. Next takes the oldest event of that type not taken yet (optionally the oldest that
// also matches), waiting up to timeoutMs; events of other types do not get in the way.
class EventRecorder : public EventReceiver
{
public:
    // No types: connect later (Connect) or hand the recorder to a sender as its receiver.
    explicit EventRecorder(std::vector<int32_t> types = {});
    ~EventRecorder() override;

    void Receive(const RefPtr<Event>& event) override;

    // Null when none came within timeoutMs.
    RefPtr<Event> Next(int32_t type, int timeoutMs, const std::function<bool(const Event&)>& match = {});
    // Number of events of the type kept and not taken yet.
    size_t Count(int32_t type);
    // Number of events of every type kept and not taken yet.
    size_t Count();
    // The events kept and not taken yet, and their types, in the order they came.
    std::vector<RefPtr<Event>> Kept();
    std::vector<int32_t> Types();
    // Forgets every event kept.
    void Clear();

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<RefPtr<Event>> kept_;
};
