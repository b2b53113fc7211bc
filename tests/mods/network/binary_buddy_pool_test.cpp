// Guards the reassembly pool: block sizes per request, splitting, exhaustion, the rebuild
// on the last free, the keep flag, and refusal of pointers that are not live pool blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mods/network/binary_buddy_pool.h"
#include "support/log_capture.h"

namespace
{

constexpr size_t kArena = 16777216;
constexpr size_t kSmallest = 2048;
constexpr size_t kLargest = 65536;

class BuddyPoolTest : public ::testing::Test
{
protected:
    BinaryBuddyPool pool{kArena, kSmallest, kLargest};
};

TEST_F(BuddyPoolTest, NetworkPoolHasOrders11To16And256LargestBlocks)
{
    EXPECT_EQ(pool.SmallestOrder(), 11);
    EXPECT_EQ(pool.LargestOrder(), 16);
    EXPECT_EQ(pool.FreeBlocks(16), 256u);
    for (int order = 11; order < 16; ++order)
        EXPECT_EQ(pool.FreeBlocks(order), 0u) << order;
}

struct SizeCase
{
    size_t request;
    int order; // -1: refused
};

TEST_F(BuddyPoolTest, RequestGetsTheSmallestBlockThatHoldsItAndItsHeader)
{
    const SizeCase cases[] = {
        {1, 11},     {2000, 11},  {2044, 11},  {2045, 12},  {4092, 12},     {4093, 13},
        {32764, 15}, {32765, 16}, {65532, 16}, {65533, -1}, {1u << 20, -1},
    };
    for (const SizeCase& c : cases)
    {
        BinaryBuddyPool fresh(kArena, kSmallest, kLargest);
        void* p = fresh.Allocate(c.request);
        if (c.order < 0)
        {
            EXPECT_EQ(p, nullptr) << c.request;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(fresh.UseCount(c.order), 1) << c.request;
        std::memset(p, 0xAB, c.request); // the whole requested area is usable
    }
}

TEST_F(BuddyPoolTest, FirstSmallRequestSplitsOneLargestBlockDownToTheSmallestOrder)
{
    ASSERT_NE(pool.Allocate(100), nullptr);
    EXPECT_EQ(pool.FreeBlocks(16), 255u);
    for (int order = 11; order <= 15; ++order)
        EXPECT_EQ(pool.FreeBlocks(order), 1u) << order;
    EXPECT_EQ(pool.UseCount(11), 1);
    EXPECT_EQ(pool.UseCount(16), 0);
}

TEST_F(BuddyPoolTest, ExhaustedPoolRefusesEverySize)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 256; ++i)
    {
        void* p = pool.Allocate(65532);
        ASSERT_NE(p, nullptr) << i;
        blocks.push_back(p);
    }
    EXPECT_EQ(pool.Allocate(65532), nullptr);
    EXPECT_EQ(pool.Allocate(1), nullptr);
}

TEST_F(BuddyPoolTest, BlocksNeverOverlap)
{
    // Mixed sizes, each filled with its own byte; any overlap shows as a changed byte.
    struct Held
    {
        unsigned char* p;
        size_t size;
        unsigned char mark;
    };
    std::vector<Held> held;
    const size_t sizes[] = {100, 3000, 2044, 9000, 65532, 20000, 500, 40000};
    for (int i = 0; i < 200; ++i)
    {
        const size_t size = sizes[i % 8];
        auto* p = static_cast<unsigned char*>(pool.Allocate(size));
        if (!p)
            break;
        const unsigned char mark = static_cast<unsigned char>(i);
        std::memset(p, mark, size);
        held.push_back({p, size, mark});
    }
    ASSERT_GT(held.size(), 100u);
    for (const Held& h : held)
    {
        for (size_t b = 0; b < h.size; ++b)
            ASSERT_EQ(h.p[b], h.mark);
    }
}

TEST_F(BuddyPoolTest, LastFreeRebuildsThePoolUnlessKeepIsSet)
{
    void* p = pool.Allocate(100);
    pool.Free(p);
    EXPECT_EQ(pool.FreeBlocks(16), 256u);
    for (int order = 11; order <= 15; ++order)
        EXPECT_EQ(pool.FreeBlocks(order), 0u) << order;

    pool.SetKeep(true);
    p = pool.Allocate(100);
    pool.Free(p);
    EXPECT_EQ(pool.FreeBlocks(16), 255u);
    EXPECT_EQ(pool.FreeBlocks(11), 2u); // the freed block and its split sibling
    for (int order = 12; order <= 15; ++order)
        EXPECT_EQ(pool.FreeBlocks(order), 1u) << order;

    // With the flag cleared again, the next last free rebuilds.
    pool.SetKeep(false);
    pool.Free(pool.Allocate(100));
    EXPECT_EQ(pool.FreeBlocks(16), 256u);
}

// Rounds of mixed sizes, each ending with the pool empty, and a round with the keep flag:
// afterwards every largest block is whole again and can be handed out at once.
TEST_F(BuddyPoolTest, EmptiedPoolIsWholeAgainAfterMixedRounds)
{
    const size_t sizes[] = {100, 3000, 65000, 20000, 2000, 40000, 9000};
    for (int round = 0; round < 4; ++round)
    {
        pool.SetKeep(round == 2);
        std::vector<void*> held;
        for (int k = 0; k < 30; ++k)
            held.push_back(pool.Allocate(sizes[(k + round) % 7]));
        for (void* p : held)
            ASSERT_NE(p, nullptr);
        for (void* p : held)
            pool.Free(p);
    }
    pool.SetKeep(false);
    pool.Free(pool.Allocate(100)); // an empty pool after the kept round is made whole
    EXPECT_EQ(pool.FreeBlocks(16), 256u);
    for (int order = 11; order <= 15; ++order)
        EXPECT_EQ(pool.FreeBlocks(order), 0u) << order;
    std::vector<void*> all;
    for (int k = 0; k < 256; ++k)
        all.push_back(pool.Allocate(65000));
    for (void* p : all)
        EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.Allocate(2000), nullptr);
    for (void* p : all)
        pool.Free(p);
}

TEST_F(BuddyPoolTest, FreedBlockIsReusedForTheSameOrder)
{
    void* keepAlive = pool.Allocate(100);
    void* p = pool.Allocate(3000);
    pool.Free(p);
    EXPECT_EQ(pool.Allocate(3000), p);
    pool.Free(keepAlive);
}

TEST_F(BuddyPoolTest, ForeignPointersAreRefusedWithALogLine)
{
    void* live = pool.Allocate(100);
    ASSERT_NE(live, nullptr);
    int outside = 0;
    auto* inside = static_cast<unsigned char*>(live);

    struct Case
    {
        const char* what;
        void* pointer;
    };
    const Case cases[] = {
        {"outside the arena", &outside},
        {"inside a live block", inside + 16},
        {"inside a free block", inside + 2048 + 4 + 64},
        {"at a free block", inside + 2048},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        pool.Free(c.pointer);
        EXPECT_TRUE(log.Contains("refused to free")) << c.what;
        EXPECT_EQ(pool.UseCount(11), 1) << c.what;
    }

    LogCapture silent;
    pool.Free(nullptr);
    EXPECT_EQ(silent.Size(), 0u);
    EXPECT_EQ(pool.UseCount(11), 1);
}

TEST_F(BuddyPoolTest, DoubleFreeIsRefusedAndDoesNotRebuildUnderALiveBlock)
{
    void* a = pool.Allocate(100);
    void* b = pool.Allocate(100);
    pool.Free(a);
    LogCapture log;
    pool.Free(a); // would drop the count to 0 and rebuild under b
    EXPECT_TRUE(log.Contains("refused to free"));
    EXPECT_EQ(pool.UseCount(11), 1);
    EXPECT_EQ(pool.FreeBlocks(16), 255u);
    pool.Free(b);
    EXPECT_EQ(pool.FreeBlocks(16), 256u);
}

TEST(BuddyPoolShapes, ArenaNotAMultipleOfTheLargestBlockStillHoldsWholeBlocks)
{
    BinaryBuddyPool pool(100000, 8, 65536); // rounds up to two 64 KiB blocks
    EXPECT_EQ(pool.LargestBlockCount(), 2u);
    void* a = pool.Allocate(65532);
    void* b = pool.Allocate(65532);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, 65532);
    std::memset(b, 2, 65532);
    EXPECT_EQ(pool.Allocate(1), nullptr);
}

} // namespace
