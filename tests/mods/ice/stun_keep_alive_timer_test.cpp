// Guards the keep-alive countdown: an armed timer fires once at the end of its 500 ms steps
// with the arming count, a disarmed or expired one has no thread asleep (an idle program is not
// woken for keep-alives it does not send), and a new arming or a stop supersedes the old one.
#include "mods/ice/stun_keep_alive_timer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "base/event/event.h"
#include "base/timer/fake_timer_clock.h"
#include "base/timer/timer_test_util.h"
#include "mods/ice/ice_events.h"

namespace
{

// Records the arming count of every expiry handed to it.
class ExpiryRecorder : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (event->GetTypeId() != EventId::StunKeepAliveTimer)
            return;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            counts_.push_back(static_cast<const StunKeepAliveTimerEvent&>(*event).count);
        }
        expiries.Add();
    }

    std::vector<int32_t> Counts()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return counts_;
    }

    WaitableCount expiries;

private:
    std::mutex mutex_;
    std::vector<int32_t> counts_;
};

class StunKeepAliveTimerTest : public FakeClockTest
{
};

TEST_F(StunKeepAliveTimerTest, SleepsUntilTheCountdownEndsAndOnlyWhileArmed)
{
    ExpiryRecorder owner;
    StunKeepAliveTimer timer(&owner, &clock_);
    EXPECT_FALSE(clock_.WaitForAllSleepersToSeeNow(200)) << "a disarmed timer has a thread asleep";

    // 1,200 ms are two steps of 500 ms: one deadline at 1,000 ms, no tick before it.
    timer.Start(1200);
    ASSERT_TRUE(clock_.WaitForSleeper(At(1000)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u);
    clock_.AdvanceTo(At(1000));
    ASSERT_TRUE(owner.expiries.WaitFor(1));
    EXPECT_EQ(owner.Counts(), std::vector<int32_t>{timer.GetCount()});
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_TRUE(clock_.WaitForNoSleeper()) << "an expired countdown keeps a thread asleep";

    // A new arming replaces the running one; a stop ends it without an expiry.
    timer.Start(400); // less than a step: one step
    timer.Start(2000);
    ASSERT_TRUE(clock_.WaitForSleeper(At(3000)));
    EXPECT_EQ(clock_.GetSleeperCount(), 1u) << "the superseded countdown still sleeps";
    timer.Stop();
    EXPECT_TRUE(clock_.WaitForNoSleeper());
    clock_.AdvanceTo(At(5000));
    EXPECT_FALSE(owner.expiries.WaitFor(2, 200)) << "a stopped countdown fired";
    EXPECT_FALSE(timer.IsArmed());
}

} // namespace
