// Guards the thread class: Entry runs on its own named thread, Wait is bounded and joins,
// a second Run is refused, priorities never fail the start, and names of ended threads
// do not fill the log's table.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/thread/thread.h"
#include "support/log_capture.h"

namespace
{

// Entry reports one log line, then waits until it is released.
class GatedThread : public Thread
{
public:
    // Entry uses the mutex, condition and flags of this class, so the thread has to end before
    // they are destroyed; the base destructor would come too late. Release goes first, since a
    // gated Entry would otherwise use up the whole wait. This also ends the thread when a failed
    // assertion leaves a test early.
    ~GatedThread() override
    {
        Release();
        Wait(10000);
    }

    void Release()
    {
        {
            // The flag changes under the lock. Without it, Entry could test the flag, miss the
            // notification and then sleep on.
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        gate_.notify_all();
    }

    bool WaitUntilEntered()
    {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate is tested before sleeping, so an Entry that got there earlier is not
        // missed. False means ten seconds passed without it.
        return gate_.wait_for(guard, std::chrono::seconds(10), [this] { return entered_; });
    }

    // Entry writes this and entryThread before it sets entered_ under the lock, so read them only
    // after WaitUntilEntered has returned true.
    std::string systemName;
    std::thread::id entryThread;

protected:
    void Entry() override
    {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        systemName = buffer;
        entryThread = std::this_thread::get_id();
        DEBUG_INFO("entered");
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        // One condition serves both directions, so everyone is woken and each waiter tests its own
        // flag.
        gate_.notify_all();
        gate_.wait(guard, [this] { return released_; });
    }

private:
    std::mutex lock_;
    std::condition_variable gate_;
    bool entered_ = false;
    bool released_ = false;
};

TEST(ThreadTest, EntryRunsOnANamedThreadAndWaitJoinsAfterTheEnd)
{
    LogCapture log;
    GatedThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Run("network"));
    ASSERT_TRUE(thread.WaitUntilEntered());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(thread.entryThread, std::this_thread::get_id());
    EXPECT_EQ(thread.systemName, "network");
    EXPECT_EQ(
        log.Count(" <network> {anonymous}::GatedThread::{anonymous}::GatedThread::Entry() \"entered\"\n"),
        1u);

    // The gate is still closed, so both waits run out. A wait that ran out must leave the thread
    // joinable for a later one.
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.Wait(20));
    thread.Release();
    EXPECT_TRUE(thread.Wait(10000));
    EXPECT_FALSE(thread.IsRunning());
    // Waiting again after the join returns true at once.
    EXPECT_TRUE(thread.Wait(0));
}

TEST(ThreadTest, SecondRunIsRefusedAndLongNamesAreCutForTheSystem)
{
    LogCapture log;
    GatedThread thread;
    ASSERT_TRUE(thread.Run("http-connection-manager"));
    ASSERT_TRUE(thread.WaitUntilEntered());
    EXPECT_EQ(thread.systemName, std::string("http-connection-manager").substr(0, Thread::MaxNameBytes));
    EXPECT_EQ(log.Count("<http-connection-manager>"), 1u); // the log keeps the full name
    // The first thread still stands at its gate, so this asks for a second start while it runs.
    // The message carries the refused name, not the running one.
    EXPECT_FALSE(thread.Run("again"));
    EXPECT_EQ(log.Count("\"Error: thread again started twice\""), 1u);
}

TEST(ThreadTest, WaitOnAThreadThatNeverRanIsTrue)
{
    GatedThread thread;
    EXPECT_TRUE(thread.Wait(0));
}

TEST(ThreadTest, PrioritiesNeverStopTheThreadAndARefusalIsLoggedAtMostOnce)
{
    LogCapture log;
    GatedThread high;
    GatedThread highest;
    GatedThread lowest;
    ASSERT_TRUE(high.Run("gcp", 80));
    ASSERT_TRUE(highest.Run("timer", 100));
    ASSERT_TRUE(lowest.Run("video", 5));
    EXPECT_TRUE(high.WaitUntilEntered());
    EXPECT_TRUE(highest.WaitUntilEntered());
    EXPECT_TRUE(lowest.WaitUntilEntered());
    // None is fine where the system grants the priorities; where it refuses, the three threads
    // together may log a single line.
    EXPECT_LE(log.Count("not granted by the system"), 1u);
}

class ShortThread : public Thread
{
protected:
    void Entry() override { DEBUG_INFO("short"); }
};

TEST(ThreadTest, EndedThreadsGiveTheirNameSlotBack)
{
    LogCapture log;
    // Eight more threads than the table has slots, each joined before the next starts. If ended
    // threads kept their slots, the last eight would find the table full.
    for (int i = 0; i < Debug::MaxThreadNames + 8; i++)
    {
        ShortThread thread;
        ASSERT_TRUE(thread.Run("resolver" + std::to_string(i)));
        ASSERT_TRUE(thread.Wait(10000));
    }
    EXPECT_EQ(log.Count("too many threads registered."), 0u);
    // Number 39 is reached only while MaxThreadNames is at least 32; a smaller table needs another
    // name here.
    EXPECT_EQ(log.Count("<resolver39> "), 1u);
    EXPECT_EQ(log.Count("<unknown> ShortThread"), 0u);
}

} // namespace
