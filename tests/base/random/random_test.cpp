// Guards the random draws: the C-rand range is exactly 0..32767 and evenly used,
// every byte asked for is filled and nothing beyond, and threads draw independently.
#include "base/random/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{

// Tests the draws by counting and by guard bytes rather than against fixed values, since no seed
// is set. The limits are therefore wide enough that chance practically never breaks them, while a
// stuck bit, a short range or a shared seed does.
TEST(RandomRand15, StaysInRangeAndUsesAllOfIt)
{
    constexpr int kDraws = 200000;
    std::array<int, 8> buckets{}; // eighths of 0..32767
    int odd = 0;
    for (int i = 0; i < kDraws; ++i)
    {
        const int v = RandomRand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        // The range splits into 32768 / 8 = 4096 values each, so 4095 falls in bucket 0 and 32767
        // in bucket 7. The two assertions before keep the index valid.
        buckets[v / 4096]++;
        odd += v & 1;
    }
    // Each eighth expects 25000 draws; the standard deviation is about 150.
    for (int count : buckets)
    {
        EXPECT_GT(count, 25000 - 1500);
        EXPECT_LT(count, 25000 + 1500);
    }
    // The standard deviation is about 224 here, so the margin is nearly nine of them.
    EXPECT_GT(odd, kDraws / 2 - 2000);
    EXPECT_LT(odd, kDraws / 2 + 2000);
}

TEST(RandomU32, UsesHighAndLowBits)
{
    uint32_t orBits = 0;
    uint32_t andBits = ~0u;
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t v = RandomU32();
        orBits |= v;
        andBits &= v;
        seen.insert(v);
    }
    // orBits collects bits that were ever 1, andBits keeps those that were 1 in every draw. Both
    // expectations hold only if each of the 32 bits took both values.
    EXPECT_EQ(orBits, ~0u);
    EXPECT_EQ(andBits, 0u);
    EXPECT_GT(seen.size(), 990u);
}

TEST(RandomBytes, FillsExactlyTheRequestedLength)
{
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(13), size_t(16), size_t(1000)})
    {
        // Eight extra bytes of 0xAB stand behind the requested length and reveal a write past it.
        std::vector<unsigned char> a(length + 8, 0xAB);
        std::vector<unsigned char> b(length + 8, 0xAB);
        RandomBytes(a.data(), length);
        RandomBytes(b.data(), length);
        for (size_t i = length; i < a.size(); ++i)
        {
            ASSERT_EQ(a[i], 0xAB) << "byte " << i << " beyond length " << length;
        }
        // Shorter draws can match by chance: a single byte does so once in 256 times.
        if (length >= 7)
        {
            EXPECT_NE(std::memcmp(a.data(), b.data(), length), 0)
                << "two draws of " << length << " bytes equal";
        }
    }
    RandomBytes(nullptr, 10); // ignored, no crash
}

TEST(RandomThreads, EachThreadDrawsItsOwnSequence)
{
    constexpr int kThreads = 8;
    constexpr int kDraws = 4;
    // Sized before the threads start, so each writes only its own element and nothing is
    // reallocated.
    std::vector<std::array<uint32_t, kDraws>> sequences(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&sequences, t]
            {
                for (int i = 0; i < kDraws; ++i)
                    sequences[t][i] = RandomU32();
                for (int i = 0; i < 10000; ++i)
                    (void)RandomRand15(); // concurrent use, checked by TSan/ASan
            });
    }
    for (auto& th : threads)
        th.join();
    std::set<std::array<uint32_t, kDraws>> distinct(sequences.begin(), sequences.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
}

} // namespace
