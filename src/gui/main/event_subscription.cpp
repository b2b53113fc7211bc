// EventSubscription and SubscriptionTable: the bridge's handlers per event type and their tokens.
#include "gui/main/event_subscription.h"

#include <algorithm>

uint64_t SubscriptionTable::Add(int32_t typeId, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->id = ++lastId_;
    entry->typeId = typeId;
    entry->handler = std::move(handler);
    byType_[typeId].push_back(entry);
    return entry->id;
}

void SubscriptionTable::Remove(uint64_t id)
{
    auto work = std::find_if(tickWork_.begin(), tickWork_.end(),
                             [id](const auto& entry) { return entry.first == id; });
    if (work != tickWork_.end())
    {
        tickWork_.erase(work);
        return;
    }
    for (auto& [typeId, entries] : byType_)
    {
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [id](const std::shared_ptr<Entry>& entry) { return entry->id == id; });
        if (found == entries.end())
            continue;
        // A delivery that runs now holds its own copy of the row: the mark keeps it from calling.
        (*found)->active = false;
        entries.erase(found);
        return;
    }
}

void SubscriptionTable::Deliver(const RefPtr<Event>& event)
{
    if (!event)
        return;
    auto row = byType_.find(event->GetTypeId());
    if (row == byType_.end())
        return;
    // A copy: handlers may subscribe and unsubscribe while the row is walked.
    const std::vector<std::shared_ptr<Entry>> entries = row->second;
    for (const std::shared_ptr<Entry>& entry : entries)
    {
        if (entry->active)
            entry->handler(event);
    }
}

size_t SubscriptionTable::CountOf(int32_t typeId) const
{
    auto row = byType_.find(typeId);
    return row == byType_.end() ? 0 : row->second.size();
}

EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : table_(std::move(other.table_)), id_(other.id_)
{
    other.id_ = 0;
}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept
{
    if (this == &other)
        return *this;
    Reset();
    table_ = std::move(other.table_);
    id_ = other.id_;
    other.id_ = 0;
    return *this;
}

void EventSubscription::Reset()
{
    if (id_ == 0)
        return;
    if (std::shared_ptr<SubscriptionTable> table = table_.lock())
        table->Remove(id_);
    table_.reset();
    id_ = 0;
}

uint64_t SubscriptionTable::AddTickWork(std::function<bool()> hasWork)
{
    tickWork_.emplace_back(++lastId_, std::move(hasWork));
    return lastId_;
}

bool SubscriptionTable::AnyTickWork() const
{
    // A copy: a question may end a subscription.
    const auto questions = tickWork_;
    return std::any_of(questions.begin(), questions.end(), [](const auto& entry) { return entry.second(); });
}
