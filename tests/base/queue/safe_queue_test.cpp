// Guards the module input queue: Pop blocks until a push and keeps push order, pushes
// from many threads lose nothing, IsEmpty leaves the object in place, and a destroyed
// queue deletes what it still holds and releases the events in it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "base/queue/safe_queue.h"

namespace
{

// Feeds numbered events through the queues and reads the numbers back to check order, blocking and
// ownership. Numbered wraps a fresh event in a queue object, the queue carries the raw pointer,
// and ValueOf unwraps and deletes it, so whoever pops an object has to free it. Objects left
// unpopped fall to the queue's destructor. An event may carry a pointer to a shared counter that
// its destructor raises, which shows when its last reference has gone.
class NumberedEvent : public Event
{
public:
    NumberedEvent(int value, std::atomic<int>* deletions = nullptr)
        : Event(EventId::SetPerformanceLevel), value(value), deletions_(deletions)
    {
    }
    ~NumberedEvent() override
    {
        if (deletions_ != nullptr)
        {
            deletions_->fetch_add(1);
        }
    }
    const int value;

private:
    std::atomic<int>* deletions_;
};

QueueObject* Numbered(int value)
{
    return new EventQueueObject(RefPtr<Event>(new NumberedEvent(value)));
}

int ValueOf(QueueObject* object)
{
    // The casts are unchecked, so only objects holding a NumberedEvent may come here. The number
    // is copied out before the delete, which may release the last reference to the event.
    int value = static_cast<NumberedEvent*>(static_cast<EventQueueObject*>(object)->GetEvent().Get())->value;
    delete object;
    return value;
}

TEST(SafeQueueTest, PopWaitsForPushesAndReturnsThemInOrder)
{
    SafeQueue<QueueObject> queue;
    std::vector<int> popped;
    // The consumer starts on an empty queue: a Pop that did not wait would return null.
    std::thread consumer(
        [&]
        {
            for (int i = 0; i < 2; i++)
            {
                QueueObject* object = queue.Pop();
                // ValueOf would dereference a null pointer, so a missing object is noted as -1 and
                // shows up in the comparison after the join.
                popped.push_back(object != nullptr ? ValueOf(object) : -1);
            }
        });
    queue.Push(Numbered(10));
    queue.Push(Numbered(20));
    // popped has no lock of its own; the join makes it readable here.
    consumer.join();
    EXPECT_EQ(popped, (std::vector<int>{10, 20}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(SafeQueueTest, PushesFromManyThreadsKeepEachThreadsOrder)
{
    SafeQueue<QueueObject> queue;
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; p++)
    {
        producers.emplace_back(
            [&queue, p]
            {
                for (int i = 0; i < kPerProducer; i++)
                {
                    // Producer p pushes p * 2000 up to p * 2000 + 1999, so a division gives the
                    // producer back: 4001 / 2000 is producer 2.
                    queue.Push(Numbered(p * kPerProducer + i));
                }
            });
    }
    // -1 lies below every first value, including the 0 of producer 0.
    std::vector<int> last(kProducers, -1);
    bool ordered = true;
    for (int n = 0; n < kProducers * kPerProducer; n++)
    {
        // Popping runs alongside the producers. As Pop blocks, a lost push would leave this loop
        // waiting rather than fail an expectation.
        int value = ValueOf(queue.Pop());
        int producer = value / kPerProducer;
        // Only the order within one producer is checked; how the producers interleave is left
        // open.
        ordered = ordered && value > last[producer];
        last[producer] = value;
    }
    for (auto& producer : producers)
    {
        producer.join();
    }
    EXPECT_TRUE(ordered);
    for (int p = 0; p < kProducers; p++)
    {
        EXPECT_EQ(last[p], p * kPerProducer + kPerProducer - 1);
    }
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(SafeQueueTest, IsEmptyLeavesTheObjectPoppable)
{
    SafeQueue<QueueObject> queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.TryPop(), nullptr);
    queue.Push(Numbered(5));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(ValueOf(queue.Pop()), 5);
    EXPECT_EQ(queue.PopFor(0), nullptr);
}

TEST(SafeQueueTest, PopForReturnsAnObjectPushedWhileWaiting)
{
    SafeQueue<QueueObject> queue;
    std::thread producer([&] { queue.Push(Numbered(3)); });
    // Either order passes: the object may be queued before the wait starts or arrive during it.
    QueueObject* object = queue.PopFor(10000);
    producer.join();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ValueOf(object), 3);
}

TEST(SafeQueueTest, DestructionDeletesQueuedObjectsAndReleasesTheirEvents)
{
    std::atomic<int> deletions{0};
    RefPtr<Event> kept(new NumberedEvent(1, &deletions));
    {
        SafeQueue<QueueObject> queue;
        queue.Push(new EventQueueObject(kept));
        queue.Push(new EventQueueObject(kept));
        queue.Push(new EventQueueObject(RefPtr<Event>(new NumberedEvent(2, &deletions))));
        queue.Push(new NetMessageQueueObject(RefPtr<NetMessage>()));
        // One reference is kept's own, the other two belong to the first two queue objects.
        EXPECT_EQ(kept.GetCount(), 3);
    }
    EXPECT_EQ(kept.GetCount(), 1);
    EXPECT_EQ(deletions.load(), 1); // the event only the queue held
}

TEST(SimpleQueueTest, PopsInOrderAndReturnsNullWhenEmpty)
{
    SimpleQueue<QueueObject> queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    queue.Push(Numbered(1));
    queue.Push(Numbered(2));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(ValueOf(queue.Pop()), 1);
    EXPECT_EQ(ValueOf(queue.Pop()), 2);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    queue.Push(Numbered(3)); // deleted with the queue
}

} // namespace
