// Guards the module loop: events pushed from other threads are handled one at a time in
// the module's thread, messages go to the message callback, an unknown kind is reported
// and dropped, and the module's own stop event ends the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/event/core_events.h"
#include "base/event/event.h"
#include "base/queue/safe_queue.h"
#include "support/log_capture.h"

namespace
{

// An existing event id is borrowed; it must differ from AppTerminate, since the module connects a
// separate handler to each.
constexpr int32_t kWorkEvent = EventId::ProfileStartup;
constexpr int32_t kOwnNumber = ModuleNumber::Chat;

class WorkEvent : public Event
{
public:
    explicit WorkEvent(int value) : Event(kWorkEvent), value(value) {}
    const int value;
};

class StrangeObject : public QueueObject
{
public:
    // Type 7 stands for a kind the loop does not know. The counter outlives the object and shows
    // whether the loop deleted it.
    explicit StrangeObject(std::atomic<int>* deletions) : QueueObject(7), deletions_(deletions) {}
    ~StrangeObject() override { deletions_->fetch_add(1); }

private:
    std::atomic<int>* deletions_;
};

class LoopModule : public EventHandler
{
public:
    LoopModule()
    {
        Connect(EventId::AppTerminate, &LoopModule::OnTerminate);
        Connect(kWorkEvent, &LoopModule::OnWork);
    }

    // Runs in the sender's thread, so it only queues the event; the handlers run later, when the
    // loop takes it out.
    void Receive(const RefPtr<Event>& event) override { queue.Push(new EventQueueObject(event)); }

    void Run()
    {
        thread = std::this_thread::get_id();
        // The predicate lets the loop see the flag that OnTerminate sets. The second callback
        // notes just whether each message reference was empty.
        RunModuleLoop(
            queue, *this, [this] { return stop; },
            [this](const RefPtr<NetMessage>& message) { messages.push_back(message.IsEmpty()); });
    }

    void OnTerminate(RefPtr<Event> event)
    {
        // Stop events for other modules arrive here as well, so the number decides.
        if (static_cast<AppTerminateEvent*>(event.Get())->moduleNumber == kOwnNumber)
        {
            stop = true;
        }
    }

    void OnWork(RefPtr<Event> event)
    {
        values.push_back(static_cast<WorkEvent*>(event.Get())->value);
        handlerThreads.push_back(std::this_thread::get_id());
    }

    SafeQueue<QueueObject> queue;
    // A plain bool is enough: it is set by a handler and read by the loop, both in the module's
    // thread. The test reads the other results after the join.
    bool stop = false;
    std::thread::id thread;
    std::vector<int> values;
    std::vector<std::thread::id> handlerThreads;
    std::vector<bool> messages;
};

TEST(ModuleLoopTest, HandlesObjectsInTheModuleThreadUntilItsOwnStopEvent)
{
    LogCapture log;
    std::atomic<int> deletions{0};
    LoopModule module;
    // Events may arrive before the loop is running; they wait in the queue.
    std::thread moduleThread([&] { module.Run(); });

    EventSender sender;
    sender.SendEvent(RefPtr<Event>(new WorkEvent(1)));
    module.queue.Push(new StrangeObject(&deletions));
    module.queue.Push(new NetMessageQueueObject(RefPtr<NetMessage>()));
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Video))); // not ours
    sender.SendEvent(RefPtr<Event>(new WorkEvent(2)));
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(kOwnNumber)));
    sender.SendEvent(RefPtr<Event>(new WorkEvent(3))); // after the stop: stays queued
    moduleThread.join();

    // All pushes come from one thread, so the order is fixed: 1, then 2, with the foreign stop
    // event between them ignored.
    EXPECT_EQ(module.values, (std::vector<int>{1, 2}));
    for (std::thread::id id : module.handlerThreads)
    {
        EXPECT_EQ(id, module.thread);
    }
    EXPECT_EQ(module.messages, (std::vector<bool>{true}));
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(log.Count("\"Assert: Unknown queue object type: 7.\"\n"), 1u);
    // The one object left is event 3, since the loop takes nothing more once stop is set.
    EXPECT_EQ(module.queue.GetCount(), 1u);
}

} // namespace
