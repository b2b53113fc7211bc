// What the audio and video modules share: which packets are taken and relayed, the member
// list, and the module thread's queue, tick and stop rules.
#include "mods/media_common/media_common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "mods/gcp/gcp_events.h"
#include "support/event_recorder.h"
#include "support/log_capture.h"
#include "support/media_view.h"

namespace
{

// Checks the helpers for packet senders, relay targets and member lists as plain functions, then
// the queue and thread of a media module through a small subclass that records its calls. Most
// module tests never start the thread: they put events in with Receive and handle them with
// ProcessQueued on the test's own thread, which makes counts exact and fields readable at once.
// The last two call Run and must Wait before reading what the module thread wrote. The module's
// wish for ticks is renewed only after it handles something, so tests send a Timer1s event after
// changing busy, workDue or dueMs.
constexpr uint32_t kOwnId = 1;

// Members 7 and 9, each at 10.0.0.<id>:5000.
class TwoMembers : public FakeMediaView<MediaGroupView>
{
public:
    // Ids 7 and 9 differ from kOwnId, so either can be the sender or the relaying member.
    TwoMembers() { members = {7, 9}; }
};

sockaddr_in At(uint32_t id)
{
    // Takes the address from the fake view's own rule, so that it matches what the view says of
    // its members. Any id works: At(50) is an address that no member has.
    return TwoMembers::At(id);
}

TEST(MediaSenders, APacketIsTakenOnlyFromTheMemberItNamesOrRelayedFromAMember)
{
    // The rows pin two rules. A direct packet must come from the address of the member it names; a
    // relayed one may come from any member's address. So sender 7 seen at the address of 9 is
    // refused when direct and taken when relayed.
    TwoMembers view;
    const sockaddr_in of7 = At(7), of9 = At(9), stranger = At(50);
    struct Case
    {
        const char* what;
        bool withView;
        // A pointer, so that a row can pass null for a packet without a source address.
        const sockaddr_in* from;
        uint32_t sender;
        bool relayed;
        bool taken;
    };
    const Case cases[] = {
        {"the sender at its own address", true, &of7, 7, false, true},
        {"the sender at another member's address", true, &of9, 7, false, false},
        {"a relayed copy from another member", true, &of9, 7, true, true},
        {"a relayed copy from outside the group", true, &stranger, 7, true, false},
        {"a stranger's packet", true, &stranger, 7, false, false},
        {"sender 0", true, &of7, 0, false, false},
        {"sender 0, relayed from a member", true, &of9, 0, true, false},
        {"the own id, relayed from a member", true, &of9, kOwnId, true, false},
        {"no source address", true, nullptr, 7, false, false},
        {"no view", false, &of7, 7, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedSender(c.withView ? &view : nullptr, c.from, c.sender, kOwnId, c.relayed),
                  c.taken)
            << c.what;
}

TEST(MediaRelay, OnlyADirectPacketInsideAClusterGoesOnAndNeverBeyondTheTargetArray)
{
    // Small enough for a row to fill the array exactly: four targets fit, while the view claims 9.
    constexpr int32_t kCapacity = 4;
    struct Case
    {
        const char* what;
        int32_t clusterSize;
        bool relayed;
        std::vector<uint32_t> targets;
        // What the view claims to have written, where it differs from the targets; the rows with 0
        // expect the true number.
        int32_t reportedCount;
        std::vector<uint32_t> expected;
        // 0 means the view must not even be asked, as for relayed copies and outside a cluster; an
        // empty result alone would not show that.
        int queries;
    };
    const Case cases[] = {
        {"a direct packet inside a cluster", 3, false, {3, 4}, 0, {3, 4}, 1},
        {"a relayed copy is not relayed again", 3, true, {3, 4}, 0, {}, 0},
        {"outside a cluster", 0, false, {3, 4}, 0, {}, 0},
        {"a cluster with nobody to serve", 3, false, {}, 0, {}, 1},
        {"more targets claimed than fit", 3, false, {3, 4, 5, 6}, kCapacity + 5, {3, 4, 5, 6}, 1},
        {"a negative count", 3, false, {}, -3, {}, 1},
    };
    for (const Case& c : cases)
    {
        TwoMembers view;
        view.clusterSize = c.clusterSize;
        view.relayTargets = c.targets;
        view.reportedCount = c.reportedCount;
        uint32_t targets[kCapacity] = {};
        const int32_t count = GetRelayTargets(view, 7, kOwnId, c.relayed, targets, kCapacity);
        // The lower bound of 0 keeps a negative count from forming a range that ends before it
        // begins.
        EXPECT_EQ(std::vector<uint32_t>(targets, targets + std::max(count, 0)), c.expected) << c.what;
        EXPECT_EQ(view.relayQueries, c.queries) << c.what;
    }
}

TEST(MediaMembers, TheListKeepsEachMemberOnceAndNoMoreThanItsCapacity)
{
    std::vector<uint32_t> members;
    // The last argument is the capacity, 3 throughout: 5, 6 and 7 fill the list, and the refused 5
    // and 0 use up no place.
    EXPECT_TRUE(AddMemberId(members, 5, 3));
    EXPECT_FALSE(AddMemberId(members, 5, 3)) << "listed already";
    EXPECT_FALSE(AddMemberId(members, 0, 3)) << "0 is nobody";
    EXPECT_TRUE(AddMemberId(members, 6, 3));
    EXPECT_TRUE(AddMemberId(members, 7, 3));
    {
        // Captures the log only around the refused call, so the message must come from the full
        // list and not from the earlier refusals.
        LogCapture log;
        EXPECT_FALSE(AddMemberId(members, 8, 3));
        EXPECT_TRUE(log.Contains("userCount exceeds max group size"));
    }
    EXPECT_EQ(members, (std::vector<uint32_t>{5, 6, 7}));

    // Removal does not keep the order: in {5, 6, 7} the 7 moves into the place of 5. Code that
    // walks the list while removing must allow for that.
    EXPECT_TRUE(RemoveMemberId(members, 5));
    EXPECT_EQ(members, (std::vector<uint32_t>{7, 6})) << "the last member takes the freed place";
    EXPECT_FALSE(RemoveMemberId(members, 5));
    EXPECT_TRUE(AddMemberId(members, 8, 3)) << "a freed place takes a new member";
}

TEST(MediaSource, TheSourceIsTheLastAddressTheNetworkAppended)
{
    NetMessage message;
    EXPECT_EQ(SourceAddressOf(message), nullptr);
    // Two addresses, so that the first and the last can be told apart; the result must be that of
    // 9.
    message.AddAddress(At(7));
    message.AddAddress(At(9));
    const sockaddr_in* from = SourceAddressOf(message);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->sin_addr.s_addr, At(9).sin_addr.s_addr);
}

TEST(MediaMembers, AJoinConfirmationGivesTheOtherMembersInItsOrderAndNoMoreThanItHolds)
{
    GcpJoinConfirmEvent confirm;
    // The own id stands in the middle, so dropping it must close the gap and keep 9 before 7.
    for (uint32_t id : {9u, kOwnId, 7u})
    {
        UserInfo record;
        record.SetId(id);
        confirm.AddRecord(record);
    }
    EXPECT_EQ(OtherMembersOf(confirm, kOwnId), (std::vector<uint32_t>{9, 7}));
    // With 0 as the own id no record matches, and all three are returned.
    EXPECT_EQ(OtherMembersOf(confirm, 0), (std::vector<uint32_t>{9, kOwnId, 7}));
    // A count beyond the records is read as all the records there are.
    confirm.count = GcpEventLimits::MaxEntries + 5;
    EXPECT_EQ(OtherMembersOf(confirm, kOwnId).size(), static_cast<size_t>(GcpEventLimits::MaxEntries - 1));
}

// A module that counts what it handles; Start fails when told to.
class CountingModule : public MediaModule
{
public:
    explicit CountingModule(bool startSucceeds = true)
        : MediaModule(ModuleNumber::Video), startSucceeds_(startSucceeds)
    {
        // Three event types share one handler, which tells them apart by type id. Membership
        // events get their handlers from the base class and show up through the On... hooks.
        SetHandler(EventId::AppTerminate, &CountingModule::Handle);
        SetHandler(EventId::Timer20ms, &CountingModule::Handle);
        SetHandler(EventId::Timer1s, &CountingModule::Handle);
        SetMembershipHandlers();
    }
    // Waits here and not only in a base class: the thread uses the overrides and fields of this
    // class, which are gone once this destructor ends.
    ~CountingModule() override { Wait(5000); }

    bool Start() override { return startSucceeds_; }

    // The plain fields have no lock. Read them on the thread that called ProcessQueued, or after
    // Wait has returned true.
    int ticks = 0;
    int seconds = 0;
    std::vector<uint32_t> messages;
    std::atomic<bool> finished{false};
    // What the membership hooks were called with, in order: "joined 1", "added 7", ...
    std::vector<std::string> calls;
    // True by default, so that ticks are queued in tests that do not set up a conference.
    bool busy = true;     // work for the tick outside a conference
    bool workDue = false; // at rest: work due at dueMs
    uint32_t dueMs = 0;
    TwoMembers view;

    using MediaModule::InConference;
    using MediaModule::Members;
    using MediaModule::PeriodDue;

protected:
    void Finish() override { finished = true; }
    void OnNetMessage(const RefPtr<NetMessage>& message) override { messages.push_back(message->GetType()); }
    bool WantsTick() const override { return busy || InConference(); }
    // Consulted for work at a given time when not every tick is wanted; due is filled in even when
    // the result is false.
    bool NextTickWork(uint32_t* due) const override
    {
        *due = dueMs;
        return workDue;
    }
    // The method is const but hands out a mutable view; the cast is allowed because the modules in
    // these tests are not const objects.
    MediaGroupView* GroupView() const override { return const_cast<TwoMembers*>(&view); }
    void OnJoined(uint32_t ownId) override { calls.push_back("joined " + std::to_string(ownId)); }
    void OnLeft() override { calls.push_back("left"); }
    void OnMemberAdded(uint32_t id) override { calls.push_back("added " + std::to_string(id)); }
    // listed is false when the id that left was not in the member list; the text then says
    // stranger, so a test can tell the two cases apart.
    void OnMemberRemoved(uint32_t id, bool listed) override
    {
        calls.push_back((listed ? "removed " : "removed stranger ") + std::to_string(id));
    }

private:
    void Handle(RefPtr<Event> event)
    {
        switch (event->GetTypeId())
        {
        case EventId::AppTerminate:
            // The base class decides whether the event concerns this module, so the handler passes
            // on each one.
            OnAppTerminate(*event);
            break;
        case EventId::Timer20ms:
            TakeTick();
            ++ticks;
            break;
        // Only Timer1s can get here, as the constructor registers no other type for this handler.
        default:
            ++seconds;
            break;
        }
    }

    const bool startSucceeds_;
};

RefPtr<NetMessage> MessageOfType(uint32_t type)
{
    return RefPtr<NetMessage>(new NetMessage(type));
}

TEST(MediaModuleQueue, OneTickWaitsAtATimeAndOtherEventsAndMessagesQueueInOrder)
{
    CountingModule module;
    // Seven objects go in and five are handled: one tick, two Timer1s events and two messages. The
    // second tick is dropped because one is waiting already, and the null message is never queued.
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.ReceiveNetMessage(MessageOfType(3));
    module.ReceiveNetMessage(RefPtr<NetMessage>());
    module.ReceiveNetMessage(MessageOfType(4));
    EXPECT_EQ(module.ProcessQueued(), 5);
    EXPECT_EQ(module.ticks, 1);
    EXPECT_EQ(module.seconds, 2);
    EXPECT_EQ(module.messages, (std::vector<uint32_t>{3, 4}));

    // Once the queued tick is handled, the next one is queued again.
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1);
    EXPECT_EQ(module.ticks, 2);
}

TEST(MediaModuleQueue, TicksAreQueuedOnlyWhileTheModuleHasWorkForThemOrIsInAConference)
{
    CountingModule module;
    // Takes effect only with the Timer1s event below.
    module.busy = false;
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1); // the module says after each object what it wants
    EXPECT_FALSE(module.IsTickWanted());
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 0) << "an idle module was woken by a tick";

    // The raw pointer is needed to add records; the RefPtr made for Receive then takes ownership,
    // so confirm is not used after that.
    auto* confirm = new GcpJoinConfirmEvent(1);
    UserInfo own;
    own.SetId(kOwnId);
    confirm->AddRecord(own);
    module.Receive(RefPtr<Event>(confirm));
    module.ProcessQueued();
    // busy is still false, so the wish comes from the conference alone, even though the own id is
    // its only record.
    EXPECT_TRUE(module.IsTickWanted());
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1);
    EXPECT_EQ(module.ticks, 1);

    module.Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    module.ProcessQueued();
    EXPECT_FALSE(module.IsTickWanted());
    module.busy = true; // work of its own, from the next event on: a device it started
    // This event is needed before the tick: until the module has handled something, it still
    // counts as idle and the tick would be dropped.
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1);
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1);
    // One tick was handled in the conference and one after busy was set; the one sent while idle
    // never counted.
    EXPECT_EQ(module.ticks, 2);
}

// At rest the process timer ticks once a second, a little earlier or later each time: a tick that
// comes shortly before the work due is queued and counts it due, so that a once-a-second report
// goes on every tick and not on every other one; with every tick wanted, due means due.
TEST(MediaModuleQueue, AtRestATickShortlyBeforeTheDueWorkIsQueuedAndFindsItDue)
{
    CountingModule module;
    module.busy = false;
    module.workDue = true;
    // Five seconds ahead, which the test expects to lie well outside the slack.
    module.dueMs = GetTimeMs() + 5000;
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.ProcessQueued();
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 0) << "a tick long before the due work was queued";

    // Half the slack ahead leaves room on both sides: the work is not due yet, but a tick now is
    // close enough.
    module.dueMs = GetTimeMs() + MediaModule::kRestDueSlackMs / 2;
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.ProcessQueued();
    module.Receive(RefPtr<Event>(new Timer20msEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1) << "the tick just before the due work was dropped";
    EXPECT_EQ(module.ticks, 1);

    // The period ends at 1000 + 1000 = 2000. At rest a time half the slack before 2000 counts as
    // due, and one twice the slack before does not.
    const uint32_t lastMs = 1000;
    const int32_t intervalMs = 1000;
    EXPECT_TRUE(module.PeriodDue(lastMs + intervalMs - MediaModule::kRestDueSlackMs / 2, lastMs, intervalMs));
    EXPECT_FALSE(
        module.PeriodDue(lastMs + intervalMs - 2 * MediaModule::kRestDueSlackMs, lastMs, intervalMs));
    // Now every tick is wanted and the slack no longer applies: 1999 is early and 2000 is due. The
    // Timer1s event makes the module take note of the change.
    module.busy = true;
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.ProcessQueued();
    EXPECT_FALSE(module.PeriodDue(lastMs + intervalMs - 1, lastMs, intervalMs))
        << "early with every tick wanted";
    EXPECT_TRUE(module.PeriodDue(lastMs + intervalMs, lastMs, intervalMs));
}

TEST(MediaModuleMembers, JoinAndLeaveEventsKeepTheListAndCallTheHooksInOrder)
{
    CountingModule module;
    // Makes the view agree with the own id in the confirmation, which the first hook call reports
    // as "joined 1".
    module.view.ownId = kOwnId;
    auto* confirm = new GcpJoinConfirmEvent(1);
    for (uint32_t id : {kOwnId, 7u, 9u})
    {
        UserInfo record;
        record.SetId(id);
        confirm->AddRecord(record);
    }
    module.Receive(RefPtr<Event>(confirm));
    UserInfo late;
    late.SetId(11);
    module.Receive(RefPtr<Event>(new GcpJoinNotificationEvent(1, late)));
    // The repeated notification must leave no trace in calls either: "added 11" appears once
    // below.
    module.Receive(RefPtr<Event>(new GcpJoinNotificationEvent(1, late))); // twice: listed once
    module.ProcessQueued();
    EXPECT_TRUE(module.InConference());
    EXPECT_EQ(module.Members(), (std::vector<uint32_t>{7, 9, 11}));
    // Removing 7 from {7, 9, 11} moves 11 to the front. The 8 was never listed, so its hook is
    // called with listed false and the list stays as it is.
    module.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(7)));
    module.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(8)));
    module.ProcessQueued();
    EXPECT_EQ(module.Members(), (std::vector<uint32_t>{11, 9}))
        << "the last takes the place of the one who left";
    // Leaving reports each remaining member as removed, in list order (11, then 9), before the
    // hook for the leave itself.
    module.Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    module.ProcessQueued();
    EXPECT_FALSE(module.InConference());
    EXPECT_TRUE(module.Members().empty());
    EXPECT_EQ(module.calls,
              (std::vector<std::string>{"joined 1", "added 7", "added 9", "added 11", "removed 7",
                                        "removed stranger 8", "removed 11", "removed 9", "left"}));
}

TEST(MediaModuleQueue, OnlyTheTerminateEventThatNamesTheModuleStopsItAndNothingIsQueuedAfter)
{
    CountingModule module;
    // The module under test is Video, so this event names another one.
    module.Receive(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Audio)));
    module.ProcessQueued();
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    EXPECT_EQ(module.ProcessQueued(), 1) << "another module's end leaves this one running";

    module.Receive(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Video)));
    module.ProcessQueued();
    // Sent after the stop was handled; neither the event nor the message may enter the queue,
    // hence 0.
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    module.ReceiveNetMessage(MessageOfType(3));
    EXPECT_EQ(module.ProcessQueued(), 0);
}

TEST(MediaModuleThread, TheThreadReportsItsStartRunsTheQueueAndFinishesOnItsTerminateEvent)
{
    // Created before Run, so that a report sent as soon as the thread starts is not missed. It
    // listens for both outcomes, so the test can also rule out the wrong one.
    EventRecorder reports({EventId::ModuleInitialized, EventId::ModuleInitFailed});
    CountingModule module;
    ASSERT_TRUE(module.Run("media-test"));
    RefPtr<Event> started = reports.Next(EventId::ModuleInitialized, 5000);
    ASSERT_TRUE(started);
    EXPECT_EQ(static_cast<const ModuleInitializedEvent&>(*started).moduleNumber, ModuleNumber::Video);
    // Queued ahead of the terminate event, so the thread must handle it before it ends; this shows
    // that the stop does not overtake earlier work.
    module.ReceiveNetMessage(MessageOfType(3));
    module.Receive(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Video)));
    // Must come before the checks below: messages is a plain vector that the module thread writes.
    ASSERT_TRUE(module.Wait(5000));
    EXPECT_TRUE(module.finished);
    EXPECT_EQ(module.messages, (std::vector<uint32_t>{3}));
    EXPECT_EQ(reports.Count(EventId::ModuleInitFailed), 0u);
}

TEST(MediaModuleThread, AFailedStartIsReportedAndTheThreadEndsWithoutItsLoop)
{
    EventRecorder reports({EventId::ModuleInitialized, EventId::ModuleInitFailed});
    CountingModule module(false);
    // Run succeeds even here, since it only tells that the thread was started; the failure of
    // Start arrives as an event.
    ASSERT_TRUE(module.Run("media-test"));
    RefPtr<Event> failed = reports.Next(EventId::ModuleInitFailed, 5000);
    ASSERT_TRUE(failed);
    EXPECT_EQ(static_cast<const ModuleInitFailedEvent&>(*failed).moduleNumber, ModuleNumber::Video);
    ASSERT_TRUE(module.Wait(5000));
    // Finish belongs to a module that did start, so it must not be called after a failed one.
    EXPECT_FALSE(module.finished);
    EXPECT_EQ(reports.Count(EventId::ModuleInitialized), 0u);
    module.Receive(RefPtr<Event>(new Timer1sEvent()));
    EXPECT_EQ(module.ProcessQueued(), 0) << "a module that did not start takes nothing more";
}

} // namespace
