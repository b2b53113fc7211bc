// BandWidthBudget: the rules that divide a member's link budget among the uses of its link.
#pragma once

#include <cstdint>

// One use's claim on a pool: its share in percent of what is left in the first pass, its
// weight in the later passes, and its limits (max below 0: no limit).
struct BandWidthClaim
{
    int64_t min = 0;
    int64_t max = -1;
    int64_t weight = 0;
    int64_t percentage = 0;
};

// Divides pool among count claims in their order into shares[0..count). First pass: each
// use takes its percentage of what is left (at most 32767), within its limits; a use that
// reaches its maximum takes no part in the later passes. Later passes: what is left goes by
// weight to the uses below their maximum, at least 1 each, until nothing is left or every
// use is full. A minimum is kept even when the pool is spent, so left may go below 0.
void DivideBandWidth(int64_t pool, const BandWidthClaim* claims, int64_t* shares, int count);

// The member factor in percent that scales the link limits: 100 outside a group, 5 less
// per member, at least 65.
int64_t BandWidthMemberFactorPercent(int members);

// How the fifth use and video share their weight: the more members receive the own video,
// the more goes to video. splitPercentage moves the balance (50: even).
struct VideoWeightSplit
{
    int32_t fifthPercentage = 0; // the fifth use's first-pass share
    int32_t fifthWeight = 0;
    int32_t videoWeight = 0;
};
VideoWeightSplit SplitVideoWeight(int32_t videoReceivers, int32_t splitPercentage);
