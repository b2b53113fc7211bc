// Guards the locks: the owning thread may lock again, another thread gets the lock only
// after every nested lock was released, and an unlock too many is reported and ignored.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/queue/shared_object.h"
#include "support/log_capture.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Waits until the condition holds or the deadline passes.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(RecursiveSharedObjectTest, OtherThreadWaitsUntilEveryNestedLockIsReleased)
{
    LogCapture log;
    RecursiveSharedObject object;
    object.Lock();
    object.Lock();
    object.Lock();
    EXPECT_EQ(object.GetLockDepth(), 3);

    std::atomic<bool> started{false};
    std::atomic<bool> acquired{false};
    std::atomic<bool> release{false};
    std::thread other(
        [&]
        {
            started = true;
            object.Lock();
            acquired = true;
            WaitFor([&] { return release.load(); });
            object.Unlock();
        });
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    object.Unlock();
    object.Unlock();
    // Still held once: the other thread must not get it in this window.
    EXPECT_FALSE(WaitFor([&] { return acquired.load(); }, std::chrono::milliseconds(50)));
    EXPECT_EQ(object.GetLockDepth(), 1);

    object.Unlock();
    ASSERT_TRUE(WaitFor([&] { return acquired.load(); }));
    EXPECT_EQ(object.GetLockDepth(), 1); // now the other thread's
    release = true;
    other.join();
    EXPECT_EQ(object.GetLockDepth(), 0);

    EXPECT_EQ(log.Count("tried to unlock unlocked object"), 0u);
    object.Unlock(); // one too many
    EXPECT_EQ(log.Count("\"Assert: tried to unlock unlocked object "), 1u);
    EXPECT_EQ(object.GetLockDepth(), 0);

    object.Lock(); // still usable afterwards
    EXPECT_EQ(object.GetLockDepth(), 1);
    object.Unlock();
}

TEST(RecursiveSharedObjectTest, ManyThreadsIncrementUnderTheLockWithoutLoss)
{
    RecursiveSharedObject object;
    int counter = 0;
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; i++)
                {
                    SharedObjectLocker outer(object);
                    SharedObjectLocker inner(&object); // nested accessor
                    int seen = counter;
                    counter = seen + 1;
                }
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_EQ(object.GetLockDepth(), 0);
}

// Counts Lock and Unlock calls to show the locker pairs them.
class CountingObject : public SharedObject
{
public:
    void Lock() override
    {
        SharedObject::Lock();
        locks++;
    }
    void Unlock() override
    {
        unlocks++;
        SharedObject::Unlock();
    }
    int locks = 0;
    int unlocks = 0;
};

TEST(SharedObjectLockerTest, HoldsTheLockForTheScope)
{
    CountingObject object;
    {
        SharedObjectLocker locker(object);
        EXPECT_EQ(object.locks, 1);
        EXPECT_EQ(object.unlocks, 0);
        SharedObjectLocker again(object); // the owning thread may lock again
        EXPECT_EQ(object.locks, 2);
    }
    EXPECT_EQ(object.unlocks, 2);
    SharedObjectLocker none(static_cast<SharedObject*>(nullptr));
}

} // namespace
