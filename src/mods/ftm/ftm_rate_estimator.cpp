// The sliding-window rate estimator of the transfers.
#include "mods/ftm/ftm_rate_estimator.h"

namespace
{
// The buckets form a ring: bucketNumber_ counts 20 ms steps since windowStartMs_, and its
// remainder picks the slot. The sums always equal the total over the buckets.
constexpr int32_t kBucketMs = 20;
constexpr int32_t kDatagramBytes = 1400;
} // namespace

FtmRateEstimator::FtmRateEstimator(int32_t windowMs, int32_t defaultHeaderBytes, uint32_t nowMs)
    : windowMs_(windowMs), defaultHeaderBytes_(defaultHeaderBytes)
{
    // Rounded up, so a window of 1990 ms gets 100 buckets and a span of 2000 ms. At least one
    // bucket is needed for the remainder.
    const int32_t count = (windowMs + kBucketMs - 1) / kBucketMs;
    buckets_.resize(static_cast<size_t>(count < 1 ? 1 : count));
    spanMs_ = static_cast<int32_t>(buckets_.size()) * kBucketMs;
    // Dated back a whole window, so the first AddPacket doesn't try to advance a window that has
    // no start yet.
    lastPacketMs_ = nowMs - static_cast<uint32_t>(windowMs);
}

void FtmRateEstimator::Reset()
{
    for (Bucket& bucket : buckets_)
        bucket = Bucket{};
    sumBytes_ = 0;
    sumPackets_ = 0;
    bucketNumber_ = 0;
}

void FtmRateEstimator::AddPacket(int32_t payloadBytes, int32_t headerBytes, uint32_t nowMs)
{
    if (static_cast<int32_t>(nowMs - lastPacketMs_) < windowMs_)
    {
        const int32_t target = static_cast<int32_t>(nowMs - windowStartMs_) / kBucketMs;
        // Each slot entered still holds counts from one turn of the ring earlier; they leave the
        // sums before it is reused.
        while (bucketNumber_ < target)
        {
            ++bucketNumber_;
            Bucket& bucket = buckets_[static_cast<size_t>(bucketNumber_) % buckets_.size()];
            sumBytes_ -= bucket.bytes;
            sumPackets_ -= bucket.packets;
            bucket = Bucket{};
        }
    }
    else if (sumPackets_ > 0)
    {
        Reset();
    }
    if (payloadBytes < 0)
        return;
    // The window starts again at this packet, so silence before it doesn't lower the rate.
    if (sumPackets_ == 0)
    {
        Reset();
        windowStartMs_ = nowMs;
    }
    if (headerBytes < 0)
        headerBytes = defaultHeaderBytes_;
    const int32_t total = payloadBytes + headerBytes;
    // Rounds total + 10 up to whole datagrams. A total of 3000 gives 3 datagrams with 210 bytes in
    // the last, an overhead of 96 + 66, and 3162 bytes counted.
    const int32_t datagrams = (total + kDatagramBytes + 9) / kDatagramBytes;
    const int32_t last = total + 10 - kDatagramBytes * (datagrams - 1);
    int32_t overhead = 32 * datagrams;
    if (datagrams > 1)
        overhead += 22 * datagrams;
    if (last < 32)
        overhead += 32 - last;
    Bucket& bucket = buckets_[static_cast<size_t>(bucketNumber_) % buckets_.size()];
    bucket.bytes += total + overhead;
    bucket.packets += 1;
    sumBytes_ += total + overhead;
    sumPackets_ += 1;
    lastPacketMs_ = nowMs;
}

int32_t FtmRateEstimator::Elapsed(uint32_t nowMs) const
{
    if (sumPackets_ == 0 || static_cast<int32_t>(nowMs - lastPacketMs_) >= windowMs_)
        return -1;
    // The extra bucket keeps the divisor at 20 ms or more, even at the moment of the first packet.
    int32_t elapsed = static_cast<int32_t>(nowMs - windowStartMs_) + kBucketMs;
    if (elapsed < kBucketMs)
        return -1;
    return elapsed > spanMs_ ? spanMs_ : elapsed;
}

int32_t FtmRateEstimator::GetBitRate(uint32_t nowMs) const
{
    const int32_t elapsed = Elapsed(nowMs);
    if (elapsed < 0)
        return -1;
    return static_cast<int32_t>(sumBytes_ * 8000 / elapsed);
}
