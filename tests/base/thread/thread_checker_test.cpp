// ThreadChecker: an object belongs to the first thread that checks it, another thread's use is
// reported as a failed expectation, and Detach hands the object over.
#include "base/thread/thread_checker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/log_capture.h"

namespace
{

bool IsCurrentOnAnotherThread(ThreadChecker& checker)
{
    bool current = true;
    std::thread other([&] { current = checker.IsCurrent(); });
    other.join();
    return current;
}

TEST(ThreadChecker, BelongsToTheFirstThreadThatChecksIt)
{
    ThreadChecker checker;
    // Made here, first checked on another thread: that thread owns it. The owner stays alive
    // while this thread checks (the system may give an ended thread's id to a new one).
    std::promise<bool> firstCheck;
    std::promise<void> checkedHere;
    bool ownerAgain = false;
    std::thread owner(
        [&]
        {
            firstCheck.set_value(checker.IsCurrent());
            checkedHere.get_future().wait();
            ownerAgain = checker.IsCurrent();
        });
    EXPECT_TRUE(firstCheck.get_future().get());
    EXPECT_FALSE(checker.IsCurrent());
    checkedHere.set_value();
    owner.join();
    EXPECT_TRUE(ownerAgain);

    // Handed over: the next thread to check owns it.
    checker.Detach();
    EXPECT_TRUE(checker.IsCurrent());
    EXPECT_FALSE(IsCurrentOnAnotherThread(checker));
}

TEST(ThreadChecker, AUseOnAnotherThreadIsReportedAsAFailedExpectation)
{
    ThreadChecker checker;
    LogCapture log;
    DEBUG_CHECK_THREAD(checker, "the pool");
    EXPECT_EQ(log.Count("used on a thread it does not belong to"), 0u);
    std::thread other([&] { DEBUG_CHECK_THREAD(checker, "the pool"); });
    other.join();
#ifdef NDEBUG
    EXPECT_EQ(log.Size(), 0u);
#else
    EXPECT_EQ(log.Count("Assert: the pool used on a thread it does not belong to"), 1u);
#endif
}

} // namespace
