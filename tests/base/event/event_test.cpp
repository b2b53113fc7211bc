// Guards event delivery: every receiver of a type is called in the sender's thread, in
// row order; full rows and invalid ids are refused with a log line; receivers leave the
// table when destroyed; handler tables run the right member function.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/event/core_events.h"
#include "base/event/event.h"
#include "support/log_capture.h"

namespace
{

// Ids used only by these tests, so rows start empty in every test.
constexpr int32_t kTypeA = EventId::SetPerformanceLevel;
constexpr int32_t kTypeB = EventId::ProfileShutdown;

class TestEvent : public Event
{
public:
    TestEvent(int32_t typeId, int value) : Event(typeId), value(value) {}
    const int value;
};

struct Call
{
    int receiver;
    int32_t typeId;
    std::thread::id thread;
};

// Records each delivery (who, which type, which thread) into a shared list.
class RecordingReceiver : public EventReceiver
{
public:
    RecordingReceiver(int id, std::vector<Call>* calls, std::mutex* lock)
        : id_(id), calls_(calls), lock_(lock)
    {
    }

    void Receive(const RefPtr<Event>& event) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        calls_->push_back({id_, event->GetTypeId(), std::this_thread::get_id()});
    }

private:
    int id_;
    std::vector<Call>* calls_;
    std::mutex* lock_;
};

class EventDistributionTest : public ::testing::Test
{
protected:
    std::vector<int> ReceiverOrder()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<int> order;
        for (const Call& call : calls_)
        {
            order.push_back(call.receiver);
        }
        return order;
    }

    void Send(int32_t typeId) { sender_.SendEvent(RefPtr<Event>(new TestEvent(typeId, 0))); }

    std::mutex lock_;
    std::vector<Call> calls_;
    EventSender sender_;
};

TEST_F(EventDistributionTest, EveryReceiverIsCalledInTheSendersThread)
{
    RecordingReceiver first(1, &calls_, &lock_);
    RecordingReceiver second(2, &calls_, &lock_);
    RecordingReceiver third(3, &calls_, &lock_);
    RecordingReceiver other(4, &calls_, &lock_);
    first.Connect(kTypeA);
    second.Connect(kTypeA);
    third.Connect(kTypeA);
    other.Connect(kTypeB);

    std::thread::id senderThread;
    std::thread sending(
        [&]
        {
            senderThread = std::this_thread::get_id();
            Send(kTypeA);
        });
    sending.join();

    ASSERT_EQ(calls_.size(), 3u);
    EXPECT_EQ(ReceiverOrder(), (std::vector<int>{1, 2, 3}));
    for (const Call& call : calls_)
    {
        EXPECT_EQ(call.typeId, kTypeA);
        EXPECT_EQ(call.thread, senderThread);
    }
}

TEST_F(EventDistributionTest, ThirteenReceiversFitAndAFourteenthIsRefused)
{
    LogCapture log;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    for (int i = 0; i < EventDistributor::MaxReceiversPerType + 1; i++)
    {
        receivers.push_back(std::make_unique<RecordingReceiver>(i, &calls_, &lock_));
    }
    RecordingReceiver other(100, &calls_, &lock_);
    other.Connect(kTypeB);
    for (int i = 0; i < EventDistributor::MaxReceiversPerType; i++)
    {
        receivers[i]->Connect(kTypeA);
    }
    EXPECT_EQ(log.Count("Too many receivers for event."), 0u);

    receivers.back()->Connect(kTypeA);

    EXPECT_EQ(log.Count("\"Assert: Too many receivers for event.\"\n"), 1u);
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(kTypeA), 13);
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(kTypeB), 1);
    Send(kTypeA);
    std::vector<int> expected;
    for (int i = 0; i < 13; i++)
    {
        expected.push_back(i);
    }
    EXPECT_EQ(ReceiverOrder(), expected);
}

class BadIdTest : public EventDistributionTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(BadIdTest, EventWithInvalidIdIsReportedAndNotDelivered)
{
    LogCapture log;
    RecordingReceiver row0(1, &calls_, &lock_);
    row0.Connect(0); // row 0 exists in the table but no event may use it
    const int32_t typeId = GetParam();

    Send(typeId);

    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(log.Count("\"Assert: send event type " + std::to_string(typeId) + "\"\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ids, BadIdTest, ::testing::Values(0, 152, -1, 100000, INT32_MIN));

TEST_F(EventDistributionTest, ConnectingAnIdOutsideTheTableIsRefused)
{
    LogCapture log;
    RecordingReceiver receiver(1, &calls_, &lock_);
    receiver.Connect(152);
    receiver.Connect(-3);
    EXPECT_EQ(log.Count("Assert: connect event type 152"), 1u);
    EXPECT_EQ(log.Count("Assert: connect event type -3"), 1u);
}

TEST_F(EventDistributionTest, EventWithoutReceiversIsDroppedQuietly)
{
    LogCapture log;
    Send(kTypeA);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventDistributionTest, ReceiverConnectedTwiceIsCalledTwiceAndLeavesTheTableWhenDestroyed)
{
    RecordingReceiver stays(1, &calls_, &lock_);
    stays.Connect(kTypeA);
    {
        RecordingReceiver twice(2, &calls_, &lock_);
        twice.Connect(kTypeA);
        twice.Connect(kTypeA);
        twice.Connect(kTypeB);
        Send(kTypeA);
        EXPECT_EQ(ReceiverOrder(), (std::vector<int>{1, 2, 2}));
    }
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(kTypeA), 1);
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(kTypeB), 0);
    calls_.clear();
    Send(kTypeA);
    Send(kTypeB);
    EXPECT_EQ(ReceiverOrder(), (std::vector<int>{1}));
}

TEST_F(EventDistributionTest, DisconnectMovesTheLastReceiverIntoTheFreedSlot)
{
    RecordingReceiver second(2, &calls_, &lock_);
    RecordingReceiver third(3, &calls_, &lock_);
    auto first = std::make_unique<RecordingReceiver>(1, &calls_, &lock_);
    first->Connect(kTypeA);
    second.Connect(kTypeA);
    third.Connect(kTypeA);

    first.reset();
    Send(kTypeA);

    EXPECT_EQ(ReceiverOrder(), (std::vector<int>{3, 2}));
}

TEST_F(EventDistributionTest, SendsFromManyThreadsReachEveryReceiverOnce)
{
    RecordingReceiver first(1, &calls_, &lock_);
    RecordingReceiver second(2, &calls_, &lock_);
    first.Connect(kTypeA);
    second.Connect(kTypeA);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back(
            [&]
            {
                EventSender sender;
                for (int i = 0; i < kPerThread; i++)
                {
                    sender.SendEvent(RefPtr<Event>(new TestEvent(kTypeA, i)));
                }
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    int firstCalls = 0;
    int secondCalls = 0;
    for (const Call& call : calls_)
    {
        (call.receiver == 1 ? firstCalls : secondCalls)++;
    }
    EXPECT_EQ(firstCalls, kThreads * kPerThread);
    EXPECT_EQ(secondCalls, kThreads * kPerThread);
}

// A module-like handler: queues nothing, handles through its table.
class TableModule : public EventHandler
{
public:
    TableModule()
    {
        Connect(kTypeA, &TableModule::OnA);
        SetHandler(kTypeB, &TableModule::OnB);
    }

    void Receive(const RefPtr<Event>& event) override { received.push_back(event); }

    void OnA(RefPtr<Event> event)
    {
        handledA.push_back(static_cast<TestEvent*>(event.Get())->value);
        countDuringHandler = event.GetCount();
    }
    void OnB(RefPtr<Event> event) { handledB.push_back(static_cast<TestEvent*>(event.Get())->value); }

    std::vector<RefPtr<Event>> received;
    std::vector<int> handledA;
    std::vector<int> handledB;
    int32_t countDuringHandler = 0;
};

TEST(EventHandlerTest, HandleEventRunsTheStoredMemberFunctionWithItsOwnReference)
{
    TableModule module;
    module.SendEvent(RefPtr<Event>(new TestEvent(kTypeA, 7)));
    ASSERT_EQ(module.received.size(), 1u); // SetHandler alone does not connect kTypeB
    module.SendEvent(RefPtr<Event>(new TestEvent(kTypeB, 8)));
    ASSERT_EQ(module.received.size(), 1u);

    RefPtr<Event> queued = module.received[0];
    module.received.clear();
    module.HandleEvent(queued);
    EXPECT_EQ(module.handledA, (std::vector<int>{7}));
    EXPECT_EQ(module.countDuringHandler, 2); // the caller's handle and the handler's copy
    EXPECT_EQ(queued.GetCount(), 1);

    module.HandleEvent(RefPtr<Event>(new TestEvent(kTypeB, 9)));
    EXPECT_EQ(module.handledB, (std::vector<int>{9}));
}

TEST(EventHandlerTest, EventsWithoutHandlerOrOutsideTheTableAreIgnored)
{
    TableModule module;
    module.HandleEvent(RefPtr<Event>(new TestEvent(EventId::ProfileStartup, 1)));
    module.HandleEvent(RefPtr<Event>(new TestEvent(500, 1)));
    module.HandleEvent(RefPtr<Event>(new TestEvent(-1, 1)));
    module.HandleEvent(RefPtr<Event>());
    EXPECT_TRUE(module.handledA.empty());
    EXPECT_TRUE(module.handledB.empty());
}

// Each core event reaches the receivers of its own type only, with its payload: two events
// sharing an id, or an event made with another's id, would reach the wrong receivers.
TEST(CoreEventsTest, EachEventReachesOnlyTheReceiversOfItsTypeWithItsPayload)
{
    const std::vector<RefPtr<Event>> events = {
        RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Network)),
        RefPtr<Event>(new AppCriticalErrorEvent()),
        RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Http)),
        RefPtr<Event>(new ModuleInitFailedEvent(ModuleNumber::Video, "no camera")),
    };
    std::vector<Call> calls;
    std::mutex lock;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    for (size_t i = 0; i < events.size(); ++i)
    {
        receivers.push_back(std::make_unique<RecordingReceiver>(static_cast<int>(i), &calls, &lock));
        receivers.back()->Connect(events[i]->GetTypeId());
    }
    EventSender sender;
    for (size_t i = 0; i < events.size(); ++i)
    {
        calls.clear();
        sender.SendEvent(events[i]);
        ASSERT_EQ(calls.size(), 1u) << "event " << i << " reached " << calls.size() << " receivers";
        EXPECT_EQ(calls[0].receiver, static_cast<int>(i));
    }
    EXPECT_EQ(static_cast<const AppTerminateEvent&>(*events[0]).moduleNumber, ModuleNumber::Network);
    EXPECT_EQ(static_cast<const ModuleInitializedEvent&>(*events[2]).moduleNumber, ModuleNumber::Http);
    EXPECT_EQ(static_cast<const ModuleInitFailedEvent&>(*events[3]).moduleNumber, ModuleNumber::Video);
    EXPECT_EQ(static_cast<const ModuleInitFailedEvent&>(*events[3]).text, "no camera");
}

// The critical-error notice is sent from inside Connect while the distributor's lock is
// held; it must reach its receivers without a deadlock. A fresh process, because the
// notice is sent once per run.
class CriticalReceiver : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (event->GetTypeId() == EventId::AppCriticalError)
        {
            calls++;
        }
    }
    int calls = 0;
};

void FullRowSendsOneCriticalNotice()
{
    CriticalReceiver critical;
    critical.Connect(EventId::AppCriticalError);
    std::vector<std::unique_ptr<CriticalReceiver>> fillers;
    for (int i = 0; i < 15; i++)
    {
        fillers.push_back(std::make_unique<CriticalReceiver>());
        fillers.back()->Connect(kTypeA);
    }
    exit(critical.calls == 1 ? 0 : 1);
}

TEST(EventDistributorDeathTest, FullRowSendsTheCriticalNoticeFromInsideConnect)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FullRowSendsOneCriticalNotice(), ::testing::ExitedWithCode(0), "Too many receivers");
}

} // namespace
