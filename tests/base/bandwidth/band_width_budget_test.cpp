// Guards the division of a link budget among its uses: the first pass by percentage within
// each use's limits, minimums kept past an empty pool, the 16-bit cap of a first share, and
// the later passes by weight that fill uses to their maximum and give at least 1 each.
#include "base/bandwidth/band_width_budget.h"

#include <gtest/gtest.h>

namespace
{
// Length of both arrays in a case and the count passed to DivideBandWidth. Position alone tells
// the uses apart, so each row keeps the order listed at the right.
constexpr int kUses = 5; // audio, file transfer, whiteboard, fifth use, video
}

TEST(BandWidthBudget, DividesThePoolByPercentageThenByWeight)
{
    struct Case
    {
        const char* name;
        int64_t pool;
        // A max of -1 sets no limit, while 0 shuts the use out. Each percentage applies to what
        // earlier uses left: from 70000 the first takes 32767, the second 25 % of 37233, so 9308,
        // and the video the remaining 27925.
        BandWidthClaim claims[kUses]; // min, max, weight, percentage
        int64_t shares[kUses];
    };
    // The rest shrinks within a weight pass while the weight total stays. With the video capped at
    // 30, the first pass gives 20, 20 and 30 and leaves 30. Two weights of 20 then draw 15 and 7,
    // 4 and 2, and 1 and 1, which makes 40 and 30.
    const Case cases[] = {
        {"defaults: audio its 20 %, video the rest",
         100,
         {{0, -1, 20, 20}, {0, 0, 20, 25}, {0, 0, 2, 3}, {0, 0, 29, 50}, {0, -1, 29, 100}},
         {20, 0, 0, 0, 80}},
        {"video capped at 30: the rest by weight to audio and file transfer",
         100,
         {{0, -1, 20, 20}, {1, -1, 20, 25}, {0, 0, 2, 3}, {0, 0, 29, 50}, {0, 30, 29, 100}},
         {40, 30, 0, 0, 30}},
        {"minimums are kept beyond the pool",
         10,
         {{50, 50, 20, 20}, {0, -1, 20, 25}, {0, 0, 2, 3}, {5, -1, 29, 50}, {0, -1, 29, 100}},
         {50, 0, 0, 5, 0}},
        {"a negative pool gives only the minimums",
         -20,
         {{0, -1, 20, 20}, {1, -1, 20, 25}, {0, 0, 2, 3}, {0, 0, 29, 50}, {0, -1, 29, 100}},
         {0, 1, 0, 0, 0}},
        {"a first share stops at 32767",
         70000,
         {{0, -1, 20, 100}, {0, -1, 20, 25}, {0, 0, 2, 3}, {0, 0, 29, 50}, {0, -1, 29, 100}},
         {32767, 9308, 0, 0, 27925}},
        {"every use full: the rest stays unused",
         1000,
         {{0, 10, 20, 20}, {0, 10, 20, 25}, {0, 10, 2, 3}, {0, 10, 29, 50}, {0, 10, 29, 100}},
         {10, 10, 10, 10, 10}},
        {"a small rest gives 1 each in order",
         3,
         {{0, -1, 1, 0}, {0, -1, 1, 0}, {0, -1, 1, 0}, {0, -1, 1, 0}, {0, -1, 1, 0}},
         {1, 1, 1, 0, 0}},
        {"a use filled to its maximum leaves the later passes",
         200,
         {{0, 60, 1, 10}, {0, -1, 1, 10}, {0, 0, 5, 0}, {0, -1, 0, 0}, {0, -1, 2, 0}},
         {60, 68, 0, 0, 72}},
    };
    for (const Case& c : cases)
    {
        // Zeroed so that an entry left unwritten compares as 0 and not as a stray value.
        int64_t shares[kUses] = {};
        DivideBandWidth(c.pool, c.claims, shares, kUses);
        for (int i = 0; i < kUses; ++i)
        {
            EXPECT_EQ(shares[i], c.shares[i]) << c.name << ", use " << i;
        }
    }
}

TEST(BandWidthBudget, MemberFactorAndVideoSplit)
{
    struct FactorCase
    {
        int members;
        int64_t percent;
    };
    // Each member costs 5 points down to a floor of 65, which 7 members reach exactly; 20 members
    // show that it holds.
    const FactorCase factors[] = {{0, 100}, {1, 95}, {4, 80}, {7, 65}, {20, 65}};
    for (const FactorCase& c : factors)
    {
        EXPECT_EQ(BandWidthMemberFactorPercent(c.members), c.percent) << c.members;
    }

    struct SplitCase
    {
        int32_t receivers, splitPercentage;
        int32_t fifthPercentage, fifthWeight, videoWeight;
    };
    // The two weights add up to 58 in every row, and the fifth use's part is rounded down: 25 % of
    // 58 is 14.5, so 14 and 44. A negative receiver count gives the same split as 0.
    const SplitCase splits[] = {
        {0, 50, 100, 58, 0}, {3, 50, 50, 29, 29}, {9, 50, 25, 14, 44}, {-4, 50, 100, 58, 0}, {3, 0, 0, 0, 58},
    };
    for (const SplitCase& c : splits)
    {
        const VideoWeightSplit split = SplitVideoWeight(c.receivers, c.splitPercentage);
        EXPECT_EQ(split.fifthPercentage, c.fifthPercentage) << c.receivers << "/" << c.splitPercentage;
        EXPECT_EQ(split.fifthWeight, c.fifthWeight) << c.receivers << "/" << c.splitPercentage;
        EXPECT_EQ(split.videoWeight, c.videoWeight) << c.receivers << "/" << c.splitPercentage;
    }
}
