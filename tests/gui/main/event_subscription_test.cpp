// Guards the bridge's typed subscriptions: a handler gets the events of its type as their own
// class, on the GUI thread, in the order they came; several handlers of one type run in the
// order they subscribed; a token that goes (or is reset) ends its handler, also in the middle
// of a delivery; one subscribed during a delivery sees the next event; an event nobody wants
// is let go; an event of the wrong class for its id is not handed over; a question for tick
// work keeps the 100 ms tick coming.
#include <wx/app.h>
#include <wx/init.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "gui/main/internal_event_controller.h"
#include "mods/gcp/gcp_events.h"
#include "support/client_pieces.h"
#include "support/gui/module_thread_events.h"
#include "support/wait_until.h"

namespace
{

class EventSubscriptionTest : public ::testing::Test
{
protected:
    void SetUp() override { bridge = &pieces_.Make<InternalEventController>(); }
    void TearDown() override { pieces_.Clear(); }

    static RefPtr<Event> Confirm(uint32_t joinId) { return RefPtr<Event>(new GcpJoinConfirmEvent(joinId)); }
    static RefPtr<Event> Left(uint32_t memberId)
    {
        return RefPtr<Event>(new GcpLeaveNotificationEvent(memberId));
    }

    wxInitializer toolkit;
    ClientPieces pieces_;
    InternalEventController* bridge = nullptr;
    std::vector<std::string> calls;
};

TEST_F(EventSubscriptionTest, HandlersGetTheirTypeOnTheGuiThreadInOrder)
{
    ASSERT_TRUE(toolkit.IsOk());
    std::vector<std::thread::id> threads;
    EventSubscription confirms =
        bridge->Subscribe<GcpJoinConfirmEvent>(EventId::GcpJoinConfirm,
                                               [&](const GcpJoinConfirmEvent& event)
                                               {
                                                   calls.push_back("confirm " + std::to_string(event.joinId));
                                                   threads.push_back(std::this_thread::get_id());
                                               });
    EventSubscription leaves = bridge->Subscribe<GcpLeaveNotificationEvent>(
        EventId::GcpLeaveNotification, [&](const GcpLeaveNotificationEvent& event)
        { calls.push_back("left " + std::to_string(event.memberId)); });
    SendFromModuleThread({Confirm(7), Left(3), Confirm(8)});
    EXPECT_TRUE(calls.empty()) << "nothing runs in the module thread";
    RunGuiTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm 7", "left 3", "confirm 8"}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(EventSubscriptionTest, SeveralHandlersOfOneTypeRunInSubscriptionOrder)
{
    ASSERT_TRUE(toolkit.IsOk());
    std::vector<EventSubscription> held;
    for (const char* name : {"model", "view", "log"})
    {
        held.push_back(bridge->Subscribe<GcpJoinConfirmEvent>(
            EventId::GcpJoinConfirm, [&, name](const GcpJoinConfirmEvent&) { calls.push_back(name); }));
    }
    EXPECT_EQ(bridge->GetSubscriberCount(EventId::GcpJoinConfirm), 3u);
    SendFromModuleThread({Confirm(1), Confirm(2)});
    RunGuiTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"model", "view", "log", "model", "view", "log"}));
}

TEST_F(EventSubscriptionTest, AGoneTokenEndsItsHandler)
{
    ASSERT_TRUE(toolkit.IsOk());
    auto subscribe = [&](const std::string& name)
    {
        return bridge->Subscribe<GcpJoinConfirmEvent>(
            EventId::GcpJoinConfirm, [this, name](const GcpJoinConfirmEvent&) { calls.push_back(name); });
    };
    EventSubscription reset = subscribe("reset");
    auto destroyed = std::make_unique<EventSubscription>(subscribe("destroyed"));
    EventSubscription moved = subscribe("moved");
    EventSubscription kept = subscribe("kept");
    reset.Reset();
    destroyed.reset();
    EventSubscription target = std::move(moved);
    EXPECT_FALSE(reset.IsActive());
    EXPECT_TRUE(target.IsActive());
    EXPECT_EQ(bridge->GetSubscriberCount(EventId::GcpJoinConfirm), 2u);
    SendFromModuleThread({Confirm(1)});
    RunGuiTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"moved", "kept"}));

    // A token that outlives its bridge lets go without touching it.
    pieces_.End<InternalEventController>();
    EXPECT_FALSE(kept.IsActive());
    kept.Reset();
    target = EventSubscription();
    bridge = &pieces_.Make<InternalEventController>();
    EXPECT_EQ(bridge->GetSubscriberCount(EventId::GcpJoinConfirm), 0u);
}

TEST_F(EventSubscriptionTest, EventsNobodyWantsAreLetGo)
{
    ASSERT_TRUE(toolkit.IsOk());
    EventSubscription only =
        bridge->Subscribe<GcpJoinConfirmEvent>(EventId::GcpJoinConfirm, [&](const GcpJoinConfirmEvent& event)
                                               { calls.push_back(std::to_string(event.joinId)); });
    only.Reset(); // the type stays connected, with nobody to hand it to
    EventSubscription leaves = bridge->Subscribe<GcpLeaveNotificationEvent>(
        EventId::GcpLeaveNotification, [&](const GcpLeaveNotificationEvent&) { calls.push_back("left"); });
    SendFromModuleThread({Confirm(1), Left(2)});
    // Handed to the bridge directly, of a type no one subscribed to.
    bridge->Receive(RefPtr<Event>(new GcpJoinAbortEvent(5)));
    RunGuiTurn();
    EXPECT_EQ(calls, std::vector<std::string>{"left"});
    EXPECT_EQ(bridge->GetQueuedEventCount(), 0u);
}

// An id whose event is of another class than the handler expects (a sender's mistake) reaches
// only the handlers that can take it.
TEST_F(EventSubscriptionTest, AnEventOfAnotherClassIsNotHandedOver)
{
    ASSERT_TRUE(toolkit.IsOk());
    EventSubscription wrong = bridge->Subscribe<GcpJoinAbortEvent>(
        EventId::GcpJoinConfirm, [&](const GcpJoinAbortEvent&) { calls.push_back("abort"); });
    EventSubscription any =
        bridge->Subscribe<Event>(EventId::GcpJoinConfirm, [&](const Event& event)
                                 { calls.push_back("event " + std::to_string(event.GetTypeId())); });
    EventSubscription handle = bridge->SubscribeHandle(EventId::GcpJoinConfirm,
                                                       [&](const RefPtr<Event>& event)
                                                       {
                                                           if (event)
                                                               calls.push_back("handle");
                                                       });
    SendFromModuleThread({Confirm(1)});
    RunGuiTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"event 14", "handle"}));
}

TEST_F(EventSubscriptionTest, SubscriptionsMadeOrEndedDuringADelivery)
{
    ASSERT_TRUE(toolkit.IsOk());
    EventSubscription later;
    EventSubscription added;
    EventSubscription first = bridge->Subscribe<GcpJoinConfirmEvent>(
        EventId::GcpJoinConfirm,
        [&](const GcpJoinConfirmEvent& event)
        {
            calls.push_back("first " + std::to_string(event.joinId));
            if (event.joinId != 1)
                return;
            // Ends the handler after it and adds one, both while this event is handed over.
            later.Reset();
            added = bridge->Subscribe<GcpJoinConfirmEvent>(
                EventId::GcpJoinConfirm, [&](const GcpJoinConfirmEvent& next)
                { calls.push_back("added " + std::to_string(next.joinId)); });
        });
    later =
        bridge->Subscribe<GcpJoinConfirmEvent>(EventId::GcpJoinConfirm, [&](const GcpJoinConfirmEvent& event)
                                               { calls.push_back("later " + std::to_string(event.joinId)); });
    SendFromModuleThread({Confirm(1), Confirm(2)});
    RunGuiTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "added 2"}));

    // A handler that ends itself while it runs.
    calls.clear();
    EventSubscription self;
    self = bridge->Subscribe<GcpLeaveNotificationEvent>(EventId::GcpLeaveNotification,
                                                        [&](const GcpLeaveNotificationEvent& event)
                                                        {
                                                            calls.push_back("self " +
                                                                            std::to_string(event.memberId));
                                                            self.Reset();
                                                        });
    SendFromModuleThread({Left(4), Left(5)});
    RunGuiTurn();
    EXPECT_EQ(calls, std::vector<std::string>{"self 4"});
}

// A handler for what its sender hands to the bridge itself is not connected with the
// distributor: a broadcast of that type does not reach it.
TEST_F(EventSubscriptionTest, DirectDeliveryIsNotBroadcast)
{
    ASSERT_TRUE(toolkit.IsOk());
    const int receiversBefore = EventDistributor::GetInstance()->GetReceiverCount(EventId::GcpJoinAbort);
    EventSubscription direct = bridge->Subscribe<GcpJoinAbortEvent>(
        EventId::GcpJoinAbort,
        [&](const GcpJoinAbortEvent& event) { calls.push_back(std::to_string(event.joinId)); },
        InternalEventController::Delivery::Direct);
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(EventId::GcpJoinAbort), receiversBefore);
    SendFromModuleThread({RefPtr<Event>(new GcpJoinAbortEvent(1))});
    bridge->Receive(RefPtr<Event>(new GcpJoinAbortEvent(2)));
    RunGuiTurn();
    EXPECT_EQ(calls, std::vector<std::string>{"2"});

    // A broadcast type is connected once, however many subscribe to it.
    const int confirmsBefore = EventDistributor::GetInstance()->GetReceiverCount(EventId::GcpJoinConfirm);
    EventSubscription one = bridge->Subscribe<Event>(EventId::GcpJoinConfirm, [](const Event&) {});
    EventSubscription two = bridge->Subscribe<Event>(EventId::GcpJoinConfirm, [](const Event&) {});
    EXPECT_EQ(EventDistributor::GetInstance()->GetReceiverCount(EventId::GcpJoinConfirm), confirmsBefore + 1);
}

// While a subscriber says the tick has work, every tick is handed to the GUI thread, not one a
// second.
TEST_F(EventSubscriptionTest, TickWorkKeepsTheTickComing)
{
    ASSERT_TRUE(toolkit.IsOk());
    int ticks = 0;
    bool work = true;
    EventSubscription tick =
        bridge->Subscribe<Timer100msEvent>(EventId::Timer100ms, [&](const Timer100msEvent&) { ++ticks; });
    EventSubscription question = bridge->AddTickWork([&] { return work; });
    InternalEventController::RefreshTickWanted();
    for (int i = 0; i < 3; ++i)
    {
        SendFromModuleThread({RefPtr<Event>(new Timer100msEvent())});
        EXPECT_EQ(bridge->GetQueuedEventCount(), 1u) << "tick " << i;
        RunGuiTurn();
    }
    EXPECT_EQ(ticks, 3);

    // No more work: after a tick posted, the next one within the second is not.
    for (bool ended : {false, true})
    {
        SCOPED_TRACE(ended ? "question ended" : "question says no");
        work = ended;
        if (ended)
            question.Reset();
        uint32_t postedAfterMs = 0;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                postedAfterMs = GetTimeMs();
                SendFromModuleThread({RefPtr<Event>(new Timer100msEvent())});
                const bool posted = bridge->GetQueuedEventCount() == 1u;
                RunGuiTurn(); // the turn asks the questions again
                return posted;
            },
            5000));
        SendFromModuleThread({RefPtr<Event>(new Timer100msEvent())});
        if (TimeDiffMs(GetTimeMs(), postedAfterMs) < 900)
        {
            EXPECT_EQ(bridge->GetQueuedEventCount(), 0u) << "a tick with no work was posted";
        }
        RunGuiTurn();
    }
}

} // namespace
