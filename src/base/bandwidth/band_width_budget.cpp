// BandWidthBudget: first pass by percentage, later passes by weight, member factor, video split.
#include "base/bandwidth/band_width_budget.h"

#include <algorithm>

namespace
{

constexpr int32_t kWeightTotal = 58; // the fifth use and video share these

int64_t ClampTo16(int64_t value)
{
    return std::clamp<int64_t>(value, INT16_MIN, INT16_MAX);
}

int32_t ClampTo32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool HasMax(const BandWidthClaim& claim)
{
    return claim.max >= 0;
}

// Each use's percentage of what is left, within its limits; weights[i] becomes 0 for a use
// that reached its maximum. Returns what is left.
int64_t FirstPass(int64_t pool, const BandWidthClaim* claims, int64_t* shares, int64_t* weights, int count)
{
    int64_t left = pool;
    for (int i = 0; i < count; ++i)
    {
        const BandWidthClaim& claim = claims[i];
        int64_t share = ClampTo16(std::max<int64_t>(left, 0) * claim.percentage / 100);
        if (HasMax(claim))
            share = std::min(share, claim.max);
        share = std::max(share, claim.min);
        shares[i] = share;
        left -= share;
        weights[i] = HasMax(claim) && share >= claim.max ? 0 : claim.weight;
    }
    return left;
}

// One pass over the uses with weight: each gets its part of left by weight out of total, at
// least 1; a use that would pass its maximum is filled to it and leaves the passes. Returns
// the weight of the uses still taking part.
int64_t WeightPass(int64_t& left, int64_t total, const BandWidthClaim* claims, int64_t* shares,
                   int64_t* weights, int count)
{
    int64_t running = total;
    for (int i = 0; i < count; ++i)
    {
        if (weights[i] <= 0 || left <= 0)
            continue;
        const int64_t part = std::max<int64_t>(left * weights[i] / total, 1);
        const BandWidthClaim& claim = claims[i];
        if (!HasMax(claim) || part < claim.max - shares[i])
        {
            shares[i] += part;
            left -= part;
            continue;
        }
        const int64_t room = std::max<int64_t>(claim.max - shares[i], 0);
        shares[i] += room;
        left -= room;
        running -= weights[i];
        weights[i] = 0;
    }
    return running;
}

} // namespace

void DivideBandWidth(int64_t pool, const BandWidthClaim* claims, int64_t* shares, int count)
{
    constexpr int kMaxClaims = 16;
    if (count <= 0 || count > kMaxClaims)
        return;
    int64_t weights[kMaxClaims];
    int64_t left = FirstPass(pool, claims, shares, weights, count);
    if (left <= 0)
        return;
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += std::max<int64_t>(weights[i], 0);
    while (total > 0 && left > 0)
        total = WeightPass(left, total, claims, shares, weights, count);
}

int64_t BandWidthMemberFactorPercent(int members)
{
    return std::max<int64_t>((20 - int64_t{members}) * 5, 65);
}

VideoWeightSplit SplitVideoWeight(int32_t videoReceivers, int32_t splitPercentage)
{
    const double x = 6.0 / (std::max(videoReceivers, 0) + 3);
    const double p = splitPercentage / 100.0;
    const double y = splitPercentage < 50 ? x * p : x + p * (2 - x) - 1;
    VideoWeightSplit split;
    split.fifthPercentage = ClampTo32(static_cast<int64_t>(100 * y));
    split.fifthWeight = ClampTo32(static_cast<int64_t>(kWeightTotal * y));
    split.videoWeight = kWeightTotal - split.fifthWeight;
    return split;
}
