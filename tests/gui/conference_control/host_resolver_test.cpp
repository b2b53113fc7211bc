// Guards the look-up of invited host names: it runs away from the calling (GUI) thread, so a
// look-up that never answers leaves the caller free; its answer comes back through the poster;
// a cancelled or replaced look-up's answer is dropped, also after the resolver is gone.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gui/conference_control/host_resolver.h"
#include "support/wait_until.h"

namespace
{

// The GUI thread's queue: posted calls run when the test says so.
struct PostedCalls
{
    void Post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls.size();
    }
    void RunAll()
    {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard<std::mutex> guard(lock);
            taken.swap(calls);
        }
        for (auto& call : taken)
            call();
    }
    std::mutex lock;
    std::vector<std::function<void()>> calls;
};

// Names: "slow" waits until released, "fast" answers 10.0.0.1 at once, others fail.
struct Gate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }
};

class HostResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostResolver::SetLookUp(
            [gate = gate](sockaddr_in& address, const std::string& name, uint16_t)
            {
                if (name == "slow")
                {
                    std::unique_lock<std::mutex> held(gate->lock);
                    gate->opened.wait(held, [&] { return gate->open; });
                }
                if (name == "fast" || name == "slow")
                {
                    address.sin_addr.s_addr = htonl(0x0A000001);
                    return 0;
                }
                return -1;
            });
    }
    void TearDown() override
    {
        gate->Open();
        HostResolver::SetLookUp(nullptr);
    }
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    PostedCalls posted;
};

TEST_F(HostResolverTest, TheAnswerComesBackThroughThePosterAndALookUpThatHangsHoldsNobody)
{
    HostResolver resolver([this](std::function<void()> call) { posted.Post(std::move(call)); });
    std::vector<std::pair<bool, uint32_t>> answers;
    resolver.Resolve("slow", 5530,
                     [&](bool found, const sockaddr_in& a) {
                         answers.push_back({found, a.sin_addr.s_addr});
                     });
    // Resolve returned although the look-up has not: the caller goes on.
    EXPECT_TRUE(resolver.IsBusy());
    EXPECT_EQ(posted.Count(), 0u);
    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }, 10000));
    EXPECT_TRUE(answers.empty()) << "answers run only where the poster runs them";
    posted.RunAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].first);
    EXPECT_EQ(answers[0].second, htonl(0x0A000001));
    EXPECT_FALSE(resolver.IsBusy());

    resolver.Resolve("nowhere", 5530, [&](bool found, const sockaddr_in&) { answers.push_back({found, 0}); });
    ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }, 10000));
    posted.RunAll();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].first);
}

TEST_F(HostResolverTest, AReplacedOrCancelledLookUpIsNotAnswered)
{
    std::vector<std::string> answered;
    {
        HostResolver resolver([this](std::function<void()> call) { posted.Post(std::move(call)); });
        resolver.Resolve("slow", 1, [&](bool, const sockaddr_in&) { answered.push_back("slow"); });
        resolver.Resolve("fast", 1, [&](bool, const sockaddr_in&) { answered.push_back("fast"); });
        gate->Open();
        ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 2; }, 10000));
        posted.RunAll();
        EXPECT_EQ(answered, std::vector<std::string>{"fast"});

        resolver.Resolve("fast", 1, [&](bool, const sockaddr_in&) { answered.push_back("late"); });
        ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }, 10000));
    } // the resolver goes before its answer runs
    posted.RunAll();
    EXPECT_EQ(answered, std::vector<std::string>{"fast"});
}

} // namespace
