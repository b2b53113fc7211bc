// Guards the module stack: a table's modules are made and wired in table order, the client's
// table starts every module it names and ticks them; the staged shut-down stops top down, each
// stage waiting for its threads before the next one is told to stop, the HTTP manager stopped
// first and waited for last, a stuck thread reported without holding up the later stages; the
// tick ends before the modules are deleted, in their deletion order.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/modules/module_stack.h"
#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/thread/thread.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
#include "support/client_pieces.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace
{

using Clock = std::chrono::steady_clock;

// What the fake modules saw, in the order it happened.
struct Journal
{
    std::mutex lock;
    std::vector<std::string> entries;
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(entry);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> guard(lock);
        return entries;
    }
    int IndexOf(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = std::find(entries.begin(), entries.end(), entry);
        return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
    }
};

// A module thread that ends on the AppTerminateEvent with its number (unless stuck) and
// reports its start with ModuleInitializedEvent like a real module.
class FakeModule : public EventHandler, public Thread
{
public:
    FakeModule(int32_t number, Journal* journal, bool stuck = false)
        : number(number), journal_(journal), stuck_(stuck)
    {
        SetHandler(EventId::AppTerminate, &FakeModule::OnTerminate);
        Connect(EventId::AppTerminate);
    }
    ~FakeModule() override
    {
        Release();
        Wait(5000);
    }
    void Receive(const RefPtr<Event>& event) override { HandleEvent(event); }

    // Lets a stuck module end.
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        stuck_ = false;
        end_ = true;
        wake_.notify_all();
    }

    const int32_t number;

protected:
    void Entry() override
    {
        SendEvent(RefPtr<Event>(new ModuleInitializedEvent(number)));
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait(guard, [this] { return end_; });
        journal_->Add("end " + std::to_string(number));
    }

private:
    void OnTerminate(RefPtr<Event> event)
    {
        auto* terminate = static_cast<AppTerminateEvent*>(event.Get());
        if (terminate->moduleNumber != number)
            return;
        journal_->Add("stop " + std::to_string(number));
        std::lock_guard<std::mutex> guard(lock_);
        if (stuck_)
            return;
        end_ = true;
        wake_.notify_all();
    }

    Journal* journal_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stuck_;
    bool end_ = false;
};

// A stand-in for the HTTP connection manager: ends on its own stop call.
class FakeHttp : public FakeModule
{
public:
    explicit FakeHttp(Journal* journal) : FakeModule(ModuleNumber::Http, journal) {}
    void Stop(Journal* journal)
    {
        journal->Add("http stop");
        Release();
    }
};

// The rows of a full stack, as the fakes below use them.
// clang-format off
const ModuleRow kRows[] = {
    //  thread     priority  module number               run stage delete
    {"network", 80, ModuleNumber::Network,      1,  5,    10},
    {"sip",     50, ModuleNumber::Sip,          3,  2,    8},
    {"ice",     70, ModuleNumber::Ice,          4,  2,    9},
    {"gcp",     80, ModuleNumber::Gcp,          5,  4,    7},
    {"dlm",     50, ModuleNumber::DListManager, 6,  3,    6},
    {"chat",    50, ModuleNumber::Chat,         7,  1,    3},
    {"qos",     50, ModuleNumber::Qos,          8,  2,    5},
    {"ftm",     50, ModuleNumber::Ftm,          9,  1,    4},
    {"audio",   70, ModuleNumber::Audio,        10, 1,    1},
    {"video",   5,  ModuleNumber::Video,        11, 1,    2},
};
const ModuleRow kHttpRow = {"http", 50, ModuleNumber::Http, 2, 6, 11};
// clang-format on

const ModuleRow& RowOf(int32_t number)
{
    for (const ModuleRow& row : kRows)
    {
        if (row.moduleNumber == number)
            return row;
    }
    return kHttpRow;
}

// Counts the events of one type that the distributor delivers.
class EventCounter : public EventReceiver
{
public:
    explicit EventCounter(int32_t typeId) : typeId_(typeId) { Connect(typeId); }
    ~EventCounter() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>& event) override
    {
        if (event && event->GetTypeId() == typeId_)
            ++count_;
    }
    int Count() const { return count_.load(); }

private:
    const int32_t typeId_;
    std::atomic<int> count_{0};
};

// The module numbers whose start was reported.
class StartRecorder : public EventReceiver
{
public:
    StartRecorder() { Connect(EventId::ModuleInitialized); }
    ~StartRecorder() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>& event) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        numbers_.push_back(static_cast<const ModuleInitializedEvent*>(event.Get())->moduleNumber);
    }
    std::vector<int32_t> Numbers()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<int32_t> sorted = numbers_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    std::mutex lock_;
    std::vector<int32_t> numbers_;
};

class ModuleStackTest : public ::testing::Test
{
protected:
    // Adds one fake per module number plus the HTTP stand-in; stuckNumber never ends by itself.
    void AddAll(int32_t stuckNumber = -1)
    {
        for (const ModuleRow& row : kRows)
        {
            const int32_t number = row.moduleNumber;
            auto* module = new FakeModule(number, &journal, number == stuckNumber);
            fakes.push_back(module);
            stack->Add(module, RowOf(number),
                       [this, module]
                       {
                           // The tick has ended before the first module goes.
                           if (journal.Get().empty())
                           {
                               const int seen = ticks.Count();
                               tickedDuringDelete = WaitUntil([&] { return ticks.Count() != seen; }, 100);
                           }
                           journal.Add("delete " + std::to_string(module->number));
                           delete module;
                       });
        }
        http = new FakeHttp(&journal);
        stack->Add(
            http, kHttpRow,
            [this]
            {
                journal.Add("delete 15");
                delete http;
            },
            [this] { http->Stop(&journal); });
    }

    Journal journal;
    EventCounter ticks{EventId::Timer20ms};
    bool tickedDuringDelete = false;
    std::vector<FakeModule*> fakes;
    FakeHttp* http = nullptr;
    std::unique_ptr<ModuleStack> stack = std::make_unique<ModuleStack>(std::vector<ModuleDescriptor>{});
};

int StageOf(int32_t number)
{
    return RowOf(number).stopStage;
}

TEST(ModuleTable, MakesAndWiresTheModulesInTableOrderOnlyOnceAllExist)
{
    Journal journal;
    std::vector<ModuleDescriptor> table;
    for (const ModuleRow& row :
         {RowOf(ModuleNumber::Network), RowOf(ModuleNumber::Ice), RowOf(ModuleNumber::Gcp)})
    {
        const int32_t number = row.moduleNumber;
        table.push_back({row,
                         [&journal, number]
                         {
                             journal.Add("make " + std::to_string(number));
                             auto* module = new FakeModule(number, &journal);
                             return CreatedModule{module, [module] { delete module; }, {}};
                         },
                         [&journal, number](ModuleStack& stack, Thread& module)
                         {
                             // The lower node is there, whatever the table's order.
                             EXPECT_NE(stack.Find<FakeModule>(ModuleNumber::Network), nullptr);
                             EXPECT_EQ(&module, stack.Find<Thread>(number));
                             journal.Add("connect " + std::to_string(number));
                         }});
    }
    // A row that makes nothing is left out with a log line.
    table.push_back({{"broken", 50, 99, 12, 1, 12}, [] { return CreatedModule{}; }, {}});
    {
        ModuleStack stack(table);
        LogCapture log;
        stack.CreateModules();
        EXPECT_TRUE(log.Contains("broken module could not be made"));
        EXPECT_EQ(stack.ModuleCount(), 3);
        stack.ConnectModules();
        EXPECT_EQ(stack.Find<FakeModule>(99), nullptr);
        // Found by number and by type: the wrong type gives null.
        ASSERT_NE(stack.Find<FakeModule>(ModuleNumber::Ice), nullptr);
        EXPECT_EQ(stack.Find<FakeModule>(ModuleNumber::Ice)->number, ModuleNumber::Ice);
        EXPECT_EQ(stack.Find<Network>(ModuleNumber::Network), nullptr);
    }
    const std::vector<std::string> expected = {"make 6",    "make 7",    "make 3",
                                               "connect 6", "connect 7", "connect 3"};
    EXPECT_EQ(journal.Get(), expected);
}

TEST(ModuleTable, TheClientsRowsGiveEachModuleItsThreadNameStartStopAndDeleteOrder)
{
    ASSERT_EQ(ClientModules().size(), std::size(kRows) + 1);
    for (const ModuleDescriptor& descriptor : ClientModules())
    {
        const ModuleRow& got = descriptor.row;
        const ModuleRow& want = RowOf(got.moduleNumber);
        SCOPED_TRACE(want.threadName);
        EXPECT_STREQ(got.threadName, want.threadName);
        EXPECT_EQ(got.priority, want.priority);
        EXPECT_EQ(got.runOrder, want.runOrder);
        EXPECT_EQ(got.stopStage, want.stopStage);
        EXPECT_EQ(got.deleteOrder, want.deleteOrder);
    }
}

TEST(ModuleTable, TheClientsModulesStartTickAndStopInTime)
{
    StartRecorder starts;
    EventCounter ticks(EventId::Timer100ms);
    // Made before the module threads run, as the client's start-up does.
    ClientPieces pieces;
    pieces.Ensure<Language, Config>();
    auto stack = std::make_unique<ModuleStack>();
    stack->CreateModules();
    stack->ConnectModules();
    ASSERT_NE(stack->Find<Network>(ModuleNumber::Network), nullptr);
    ASSERT_NE(stack->Find<Sip>(ModuleNumber::Sip), nullptr);
    EXPECT_EQ(stack->ModuleCount(), static_cast<int>(ClientModules().size()));
    EXPECT_EQ(ticks.Count(), 0); // no tick before the threads run

    ASSERT_TRUE(stack->RunThreads());
    EXPECT_EQ(stack->RunningThreadCount(), stack->ModuleCount());
    std::vector<int32_t> expected;
    for (const ModuleDescriptor& descriptor : ClientModules())
        expected.push_back(descriptor.row.moduleNumber);
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(WaitUntil([&] { return starts.Numbers() == expected; }, 10000));
    // The stack's own tick drives the modules' duties.
    EXPECT_TRUE(WaitUntil([&] { return ticks.Count() >= 3; }, 5000));

    const auto start = Clock::now();
    EXPECT_TRUE(stack->StopThreads());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    // The tick ends with the threads: the client takes its toolkit down after the stop and
    // deletes the stack only then, and a tick in between would call into a toolkit that is gone.
    const int after = ticks.Count();
    EXPECT_FALSE(WaitUntil([&] { return ticks.Count() != after; }, 250)) << "the tick outlived the stop";
    stack.reset();
    // The settings outlive the modules that read them, as in the client.
    pieces.Clear();
}

TEST_F(ModuleStackTest, StopsStageByStageTopDownAndDeletesTopDown)
{
    AddAll();
    ASSERT_TRUE(stack->RunThreads());
    EXPECT_EQ(stack->RunningThreadCount(), 11);
    bool released = false;
    ASSERT_TRUE(stack->StopThreads(
        [&]
        {
            released = true;
            journal.Add("before http wait");
        }));
    EXPECT_TRUE(released);

    // The HTTP manager is told first, before any module.
    EXPECT_EQ(journal.IndexOf("http stop"), 0);
    // Every module of a stage has ended before any module of a later stage is told to stop.
    for (const ModuleRow& earlyRow : kRows)
    {
        for (const ModuleRow& lateRow : kRows)
        {
            const int32_t early = earlyRow.moduleNumber;
            const int32_t late = lateRow.moduleNumber;
            if (StageOf(early) >= StageOf(late))
                continue;
            EXPECT_LT(journal.IndexOf("end " + std::to_string(early)),
                      journal.IndexOf("stop " + std::to_string(late)))
                << early << " must end before " << late << " is stopped";
        }
    }
    // The instance lock goes after the network module ended.
    EXPECT_GT(journal.IndexOf("before http wait"), journal.IndexOf("end 6"));

    journal.entries.clear();
    fakes.clear();
    stack.reset();
    EXPECT_FALSE(tickedDuringDelete) << "a tick reached the modules while they were deleted";
    const std::vector<std::string> expected = {"delete 1",  "delete 2", "delete 5", "delete 11",
                                               "delete 10", "delete 8", "delete 3", "delete 9",
                                               "delete 7",  "delete 6", "delete 15"};
    EXPECT_EQ(journal.Get(), expected);
}

TEST_F(ModuleStackTest, StuckThreadIsReportedAndLaterStagesStillRun)
{
    stack->SetPollMs(4); // stage 2 then waits at most 100 ms
    AddAll(ModuleNumber::Ice);
    LogCapture log;
    ASSERT_TRUE(stack->RunThreads());
    const auto start = Clock::now();
    EXPECT_FALSE(stack->StopThreads());
    const auto took = Clock::now() - start;

    // The stuck stage waited its full bound, no longer.
    EXPECT_GE(took, std::chrono::milliseconds(25 * 4));
    EXPECT_LT(took, std::chrono::seconds(3));
    // The later stages ran all the same.
    for (int32_t number : {ModuleNumber::DListManager, ModuleNumber::Gcp, ModuleNumber::Network})
    {
        EXPECT_GE(journal.IndexOf("end " + std::to_string(number)), 0) << number;
    }
    EXPECT_EQ(journal.IndexOf("end 7"), -1);
    EXPECT_TRUE(log.Contains("ice thread did not end"));
    // The stuck thread's module is left alone while it runs; let it end for the test's sake.
    for (FakeModule* fake : fakes)
    {
        fake->Release();
        EXPECT_TRUE(fake->Wait(5000));
    }
}

TEST_F(ModuleStackTest, FailedThreadStartStopsTheRunAndRunningThreadsStillStop)
{
    // Network and HTTP run first; a Sip module whose thread is already running cannot be
    // started again, so RunThreads gives up there.
    auto* network = new FakeModule(ModuleNumber::Network, &journal);
    auto* sip = new FakeModule(ModuleNumber::Sip, &journal);
    auto* gcp = new FakeModule(ModuleNumber::Gcp, &journal);
    ASSERT_TRUE(sip->Run("early", 50));
    stack->Add(network, RowOf(ModuleNumber::Network), [network] { delete network; });
    stack->Add(sip, RowOf(ModuleNumber::Sip), [sip] { delete sip; });
    stack->Add(gcp, RowOf(ModuleNumber::Gcp), [gcp] { delete gcp; });

    LogCapture log;
    EXPECT_FALSE(stack->RunThreads());
    EXPECT_TRUE(network->IsRunning());
    EXPECT_FALSE(gcp->IsRunning());
    EXPECT_TRUE(log.Contains("Could not start sip thread."));

    // The staged stop ends the thread that did start.
    EXPECT_TRUE(stack->StopThreads());
    EXPECT_FALSE(network->IsRunning());
    sip->Release();
}

TEST_F(ModuleStackTest, StopWithoutRunningThreadsReturnsAtOnce)
{
    AddAll();
    const auto start = Clock::now();
    EXPECT_TRUE(stack->StopThreads());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

} // namespace
