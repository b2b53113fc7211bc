// Guards the module stack's staged shut-down: stop order top down, each stage waiting for
// its threads before the next one is told to stop, the HTTP manager stopped first and
// waited for last, a stuck thread reported without holding up the later stages, and the
// deletion order.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/modules/module_stack.h"
#include "base/thread/thread.h"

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
        : number(number), journal(journal), stuck(stuck)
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
        std::lock_guard<std::mutex> guard(lock);
        stuck = false;
        end = true;
        wake.notify_all();
    }

    const int32_t number;

protected:
    void Entry() override
    {
        SendEvent(RefPtr<Event>(new ModuleInitializedEvent(number)));
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return end; });
        journal->Add("end " + std::to_string(number));
    }

private:
    void OnTerminate(RefPtr<Event> event)
    {
        auto* terminate = static_cast<AppTerminateEvent*>(event.Get());
        if (terminate->moduleNumber != number)
            return;
        journal->Add("stop " + std::to_string(number));
        std::lock_guard<std::mutex> guard(lock);
        if (stuck)
            return;
        end = true;
        wake.notify_all();
    }

    Journal* journal;
    std::mutex lock;
    std::condition_variable wake;
    bool stuck;
    bool end = false;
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

const int32_t kAllNumbers[] = {ModuleNumber::Network, ModuleNumber::Sip,          ModuleNumber::Ice,
                               ModuleNumber::Gcp,     ModuleNumber::DListManager, ModuleNumber::Chat,
                               ModuleNumber::Qos,     ModuleNumber::Ftm,          ModuleNumber::Audio,
                               ModuleNumber::Video};

class ModuleStackTest : public ::testing::Test
{
protected:
    // Adds one fake per module number plus the HTTP stand-in; stuckNumber never ends by itself.
    void AddAll(int32_t stuckNumber = -1)
    {
        for (int32_t number : kAllNumbers)
        {
            auto* module = new FakeModule(number, &journal, number == stuckNumber);
            fakes.push_back(module);
            stack->Add(module, ModuleStack::Row(number),
                       [this, module]
                       {
                           journal.Add("delete " + std::to_string(module->number));
                           delete module;
                       });
        }
        http = new FakeHttp(&journal);
        stack->Add(
            http, ModuleStack::Row(ModuleNumber::Http),
            [this]
            {
                journal.Add("delete 15");
                delete http;
            },
            [this] { http->Stop(&journal); });
    }

    Journal journal;
    std::vector<FakeModule*> fakes;
    FakeHttp* http = nullptr;
    std::unique_ptr<ModuleStack> stack = std::make_unique<ModuleStack>();
};

int StageOf(int32_t number)
{
    return ModuleStack::Row(number).stopStage;
}

TEST_F(ModuleStackTest, RowsFollowTheModuleTable)
{
    struct Expected
    {
        int32_t number;
        const char* name;
        int priority;
        int stage;
        int polls;
    };
    const Expected table[] = {
        {ModuleNumber::Network, "network", 80, 5, 25}, {ModuleNumber::Http, "http", 50, 6, 150},
        {ModuleNumber::Sip, "sip", 50, 2, 25},         {ModuleNumber::Ice, "ice", 70, 2, 25},
        {ModuleNumber::Gcp, "gcp", 80, 4, 50},         {ModuleNumber::DListManager, "dlm", 50, 3, 25},
        {ModuleNumber::Chat, "chat", 50, 1, 50},       {ModuleNumber::Qos, "qos", 50, 2, 25},
        {ModuleNumber::Ftm, "ftm", 50, 1, 50},         {ModuleNumber::Audio, "audio", 70, 1, 50},
        {ModuleNumber::Video, "video", 5, 1, 50},
    };
    for (const Expected& row : table)
    {
        SCOPED_TRACE(row.name);
        const ModuleStack::ModuleRow& actual = ModuleStack::Row(row.number);
        EXPECT_STREQ(actual.threadName, row.name);
        EXPECT_EQ(actual.priority, row.priority);
        EXPECT_EQ(actual.moduleNumber, row.number);
        EXPECT_EQ(actual.stopStage, row.stage);
        EXPECT_EQ(ModuleStack::StagePolls(actual.stopStage), row.polls);
    }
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
    for (int32_t early : kAllNumbers)
    {
        for (int32_t late : kAllNumbers)
        {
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
    const std::vector<std::string> expected = {"delete 1",  "delete 2", "delete 5", "delete 11",
                                               "delete 10", "delete 8", "delete 3", "delete 9",
                                               "delete 7",  "delete 6", "delete 15"};
    EXPECT_EQ(journal.Get(), expected);
}

TEST_F(ModuleStackTest, StuckThreadIsReportedAndLaterStagesStillRun)
{
    stack->SetPollMs(4); // stage 2 then waits at most 100 ms
    AddAll(ModuleNumber::Ice);
    std::vector<std::string> lines;
    std::mutex linesLock;
    Debug::SetLineHook(
        [&](const std::string& line)
        {
            std::lock_guard<std::mutex> guard(linesLock);
            lines.push_back(line);
        });
    ASSERT_TRUE(stack->RunThreads());
    const auto start = Clock::now();
    EXPECT_FALSE(stack->StopThreads());
    const auto took = Clock::now() - start;
    Debug::SetLineHook({});

    // The stuck stage waited its full bound, no longer.
    EXPECT_GE(took, std::chrono::milliseconds(25 * 4));
    EXPECT_LT(took, std::chrono::seconds(3));
    // The later stages ran all the same.
    for (int32_t number : {ModuleNumber::DListManager, ModuleNumber::Gcp, ModuleNumber::Network})
    {
        EXPECT_GE(journal.IndexOf("end " + std::to_string(number)), 0) << number;
    }
    EXPECT_EQ(journal.IndexOf("end 7"), -1);
    bool reported = false;
    for (const std::string& line : lines)
    {
        if (line.find("ice thread did not end") != std::string::npos)
            reported = true;
    }
    EXPECT_TRUE(reported);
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
    stack->Add(network, ModuleStack::Row(ModuleNumber::Network), [network] { delete network; });
    stack->Add(sip, ModuleStack::Row(ModuleNumber::Sip), [sip] { delete sip; });
    stack->Add(gcp, ModuleStack::Row(ModuleNumber::Gcp), [gcp] { delete gcp; });

    std::vector<std::string> lines;
    Debug::SetLineHook([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(stack->RunThreads());
    Debug::SetLineHook({});
    EXPECT_TRUE(network->IsRunning());
    EXPECT_FALSE(gcp->IsRunning());
    bool reported = false;
    for (const std::string& line : lines)
    {
        if (line.find("Could not start sip thread.") != std::string::npos)
            reported = true;
    }
    EXPECT_TRUE(reported);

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
