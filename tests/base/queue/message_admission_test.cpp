// Guards the bound on received messages waiting in a module's queue: at most the limit is
// admitted, a refusal episode is reported once, and room returns as messages are handled.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/queue/message_admission.h"
#include "support/log_capture.h"

TEST(MessageAdmission, AdmitsUpToTheLimitAndReportsEachEpisodeOnce)
{
    LogCapture log;
    MessageAdmission admission("Test", 4);
    for (int i = 0; i < 4; i++)
    {
        EXPECT_TRUE(admission.Admit()) << i;
    }
    for (int i = 0; i < 10; i++)
    {
        EXPECT_FALSE(admission.Admit()) << i;
    }
    EXPECT_EQ(admission.Waiting(), 4);
    EXPECT_EQ(log.Count("Test: dropping received messages, 4 wait unhandled"), 1u);

    // One handled message makes room for one, but the episode lasts until half has drained.
    admission.Release();
    EXPECT_TRUE(admission.Admit());
    EXPECT_FALSE(admission.Admit());
    EXPECT_EQ(log.Count("dropping received messages"), 1u);

    for (int i = 0; i < 4; i++)
    {
        admission.Release();
    }
    EXPECT_EQ(admission.Waiting(), 0);
    for (int i = 0; i < 4; i++)
    {
        EXPECT_TRUE(admission.Admit());
    }
    EXPECT_FALSE(admission.Admit());
    EXPECT_EQ(log.Count("dropping received messages"), 2u);
}

TEST(MessageAdmission, ManyThreadsNeverAdmitMoreThanTheLimit)
{
    MessageAdmission admission("Test", 100);
    std::vector<std::thread> threads;
    std::atomic<int> admitted{0};
    for (int t = 0; t < 8; t++)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 1000; i++)
                {
                    if (admission.Admit())
                    {
                        admitted++;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(admitted.load(), 100);
    EXPECT_EQ(admission.Waiting(), 100);
}
