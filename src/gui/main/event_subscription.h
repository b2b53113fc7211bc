// EventSubscription: a handler's place in the event bridge's table; it leaves the table when the token goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/event/event.h"

// The bridge's handlers per event type, in subscription order. GUI thread only.
class SubscriptionTable
{
public:
    using Handler = std::function<void(const RefPtr<Event>&)>;

    // Adds a handler for the type; returns its id (never 0).
    uint64_t Add(int32_t typeId, Handler handler);
    // Takes the handler out; one not yet called in a delivery that runs now is not called.
    void Remove(uint64_t id);
    // Runs every handler of the event's type in subscription order. A handler subscribed while
    // the delivery runs sees the next event of the type, not this one.
    void Deliver(const RefPtr<Event>& event);
    // Number of handlers of the type now.
    size_t CountOf(int32_t typeId) const;

    // A question whether the 100 ms tick has work now; its id shares the handlers' numbering.
    uint64_t AddTickWork(std::function<bool()> hasWork);
    // Whether any of the questions says yes.
    bool AnyTickWork() const;

private:
    struct Entry
    {
        uint64_t id = 0;
        int32_t typeId = 0;
        Handler handler;
        bool active = true;
    };
    std::map<int32_t, std::vector<std::shared_ptr<Entry>>> byType_;
    std::vector<std::pair<uint64_t, std::function<bool()>>> tickWork_;
    uint64_t lastId_ = 0;
};

// Held by whoever subscribed: destroying it (or Reset) takes the handler out of the table. A
// token that outlives its bridge does nothing on destruction.
class EventSubscription
{
public:
    EventSubscription() = default;
    EventSubscription(std::weak_ptr<SubscriptionTable> table, uint64_t id) : table_(std::move(table)), id_(id)
    {
    }
    ~EventSubscription() { Reset(); }

    EventSubscription(EventSubscription&& other) noexcept;
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    void Reset();
    // Whether the handler is in a table that still exists.
    bool IsActive() const { return id_ != 0 && !table_.expired(); }
    // Whether the handler is in this table.
    bool IsIn(const std::shared_ptr<SubscriptionTable>& table) const
    {
        return id_ != 0 && table != nullptr && table_.lock() == table;
    }

private:
    std::weak_ptr<SubscriptionTable> table_;
    uint64_t id_ = 0;
};
