// Guards the settings writer thread: changes close together make one write, a write runs a
// moment after the first change and never on the changing thread, Flush writes what waits at
// once, and Stop either writes or drops what waits and ends the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config/deferred_writer.h"
#include "tests/support/wait_until.h"

namespace
{

struct Counter
{
    std::atomic<int> writes{0};
    std::atomic<bool> onOtherThread{true};
    std::thread::id caller = std::this_thread::get_id();
    void Write()
    {
        if (std::this_thread::get_id() == caller)
            onOtherThread = false;
        ++writes;
    }
};

TEST(DeferredWriterTest, ChangesCloseTogetherMakeOneWriteOnTheWritersThread)
{
    Counter counter;
    DeferredWriter writer([&counter] { counter.Write(); }, std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
        writer.Schedule();
    ASSERT_TRUE(WaitUntil([&] { return counter.writes.load() == 1; }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(counter.onOtherThread.load());
    // A later change makes a write of its own.
    writer.Schedule();
    EXPECT_TRUE(WaitUntil([&] { return counter.writes.load() == 2; }, 5000));
    writer.Flush(); // nothing waits: nothing is written
    EXPECT_EQ(counter.writes.load(), 2);
}

TEST(DeferredWriterTest, FlushAndStopWriteOrDropWhatWaits)
{
    struct Case
    {
        const char* what;
        int action; // 0 Flush, 1 Stop(true), 2 Stop(false)
        int writes;
    };
    const Case cases[] = {
        {"Flush writes at once", 0, 1}, {"Stop(true) writes first", 1, 1}, {"Stop(false) drops it", 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Counter counter;
        DeferredWriter writer([&counter] { counter.Write(); }, std::chrono::hours(1));
        writer.Schedule();
        if (c.action == 0)
        {
            writer.Flush();
        }
        else
        {
            writer.Stop(c.action == 1);
        }
        EXPECT_EQ(counter.writes.load(), c.writes);
        writer.Schedule(); // after Stop: nothing; after Flush: waits an hour
        writer.Stop(false);
        EXPECT_EQ(counter.writes.load(), c.writes);
    }
}

} // namespace
