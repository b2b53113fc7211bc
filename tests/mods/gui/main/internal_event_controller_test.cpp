// Guards the bridge of module events into the GUI thread: events sent from module threads
// only queue and run later on the GUI thread in their order, the modules-started
// notification comes once when every start report is in, and a 100 ms tick is dropped
// while the previous one still waits.
#include <wx/app.h>
#include <wx/init.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/event/core_events.h"
#include "base/timer/timer_events.h"
#include "mods/gui/main/gui_aspects.h"
#include "mods/gui/main/internal_event_controller.h"
#include "mods/gui/subject/observer.h"

namespace
{

struct Recorder : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        aspects.push_back(aspect);
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int32_t> aspects;
    std::vector<int32_t> values;
    std::vector<std::thread::id> threads;
};

class InternalEventControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = InternalEventController::GetInstance();
        controller->Attach(&recorder);
    }
    void TearDown() override
    {
        controller->Detach(&recorder);
        InternalEventController::DeleteInstance();
    }
    // The GUI thread's event loop turn.
    void RunGuiTurn() { wxAppConsole::GetInstance()->ProcessPendingEvents(); }

    void SendFromModuleThread(std::vector<RefPtr<Event>> events)
    {
        std::thread module(
            [&]
            {
                EventSender sender;
                for (const RefPtr<Event>& event : events)
                    sender.SendEvent(event);
            });
        module.join();
    }

    wxInitializer toolkit;
    InternalEventController* controller = nullptr;
    Recorder recorder;
};

TEST_F(InternalEventControllerTest, StartReportsRunOnTheGuiThreadAndNotifyOnce)
{
    ASSERT_TRUE(toolkit.IsOk());
    controller->SetExpectedModuleCount(3);
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(6)),
                          RefPtr<Event>(new ModuleInitializedEvent(15)),
                          RefPtr<Event>(new ModuleInitializedEvent(7))});
    // Only queued in the module thread.
    EXPECT_EQ(controller->GetInitializedModuleCount(), 0);
    EXPECT_EQ(controller->GetQueuedEventCount(), 3u);
    EXPECT_TRUE(recorder.aspects.empty());

    RunGuiTurn();
    EXPECT_EQ(controller->GetInitializedModuleCount(), 3);
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
    ASSERT_EQ(recorder.aspects, std::vector<int32_t>{GuiAspect::ModulesStarted});
    EXPECT_EQ(recorder.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(controller->AreModulesStarted());

    // A late report does not notify again.
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(9))});
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects.size(), 1u);
}

TEST_F(InternalEventControllerTest, NotifiesBeforeTheCountIsKnownOnlyOnceItIs)
{
    ASSERT_TRUE(toolkit.IsOk());
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(6))});
    RunGuiTurn();
    EXPECT_TRUE(recorder.aspects.empty()); // nobody said how many to expect yet
    controller->SetExpectedModuleCount(1);
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects, std::vector<int32_t>{GuiAspect::ModulesStarted});
}

TEST_F(InternalEventControllerTest, NoModulesAtAllStillNotifies)
{
    ASSERT_TRUE(toolkit.IsOk());
    controller->SetExpectedModuleCount(0);
    EXPECT_TRUE(recorder.aspects.empty());
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects, std::vector<int32_t>{GuiAspect::ModulesStarted});
}

TEST_F(InternalEventControllerTest, HundredMillisecondTickIsCoalesced)
{
    ASSERT_TRUE(toolkit.IsOk());
    RefPtr<Event> tick(new Timer100msEvent());
    SendFromModuleThread({tick, tick, RefPtr<Event>(new ModuleInitializedEvent(6)), tick, tick});
    EXPECT_EQ(controller->GetQueuedEventCount(), 2u);
    RunGuiTurn();
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
    EXPECT_EQ(controller->GetInitializedModuleCount(), 1);
    // Once taken, the next tick queues again.
    SendFromModuleThread({tick});
    EXPECT_EQ(controller->GetQueuedEventCount(), 1u);
    RunGuiTurn();
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
}

} // namespace
