// QosBandWidthEstimator: bucket bookkeeping, the datagram overhead and the rate queries.
#include "base/bandwidth/qos_band_width_estimator.h"

#include <algorithm>

#include "base/timer/timer_clock.h"

// Measures bit and packet rates over a sliding window, kept as a ring of buckets of kBucketMs
// each. AddPacketAt first empties the buckets that time has moved into, then adds the packet to
// the current bucket and to the running sums_, so that a rate query needs no walk over the ring.
// The queries divide those sums by the time from ElapsedMs and change nothing; old packets leave
// only when AddPacketAt runs. The window is at least one bucket long and the ring is rounded up to
// whole buckets, so the modulo by bucketCount_ never divides by zero.
QosBandWidthEstimator::QosBandWidthEstimator(int32_t windowMs, int32_t defaultHeaderBytes)
    : windowMs_(std::max(windowMs, kBucketMs)), defaultHeaderBytes_(defaultHeaderBytes)
{
    bucketCount_ = (windowMs_ + kBucketMs - 1) / kBucketMs;
    spanMs_ = bucketCount_ * kBucketMs;
    buckets_.assign(static_cast<size_t>(bucketCount_), Bucket());
    // The first packet starts a fresh window.
    lastPacketMs_ = GetTimeMs() - static_cast<uint32_t>(windowMs_);
}

QosBandWidthEstimator::QosBandWidthEstimator(const QosBandWidthEstimator& other)
    : windowMs_(other.windowMs_), defaultHeaderBytes_(other.defaultHeaderBytes_),
      bucketCount_(other.bucketCount_), spanMs_(other.spanMs_),
      buckets_(static_cast<size_t>(other.bucketCount_), Bucket()), sums_(other.sums_),
      bucketNumber_(other.bucketNumber_), windowStartMs_(other.windowStartMs_),
      lastPacketMs_(other.lastPacketMs_)
{
}

QosBandWidthEstimator& QosBandWidthEstimator::operator=(const QosBandWidthEstimator& other)
{
    if (this == &other)
        return *this;
    // Settings, sums and times are copied, bucket contents never: a target with another
    // bucket count gets a new cleared array, one with the same count keeps its own.
    if (bucketCount_ != other.bucketCount_)
        buckets_.assign(static_cast<size_t>(other.bucketCount_), Bucket());
    windowMs_ = other.windowMs_;
    defaultHeaderBytes_ = other.defaultHeaderBytes_;
    bucketCount_ = other.bucketCount_;
    spanMs_ = other.spanMs_;
    sums_ = other.sums_;
    bucketNumber_ = other.bucketNumber_;
    windowStartMs_ = other.windowStartMs_;
    lastPacketMs_ = other.lastPacketMs_;
    return *this;
}

// Estimates the bytes that sending adds to a packet. Ten bytes are added to the total before it is
// divided, rounding up, into datagrams. Each datagram costs 32 bytes, and 22 more when there are
// several; a last datagram below 32 bytes is counted as filled up to 32. For 12 bytes in one
// datagram, last is 22 and the result is 32 + 10 = 42.
int32_t QosBandWidthEstimator::OverheadBytes(int32_t totalBytes)
{
    const int64_t total = std::max(totalBytes, 0);
    const int64_t datagrams = (total + kDatagramPayloadBytes + 9) / kDatagramPayloadBytes;
    const int64_t last = total + 10 - int64_t{kDatagramPayloadBytes} * (datagrams - 1);
    int64_t overhead = 32 * datagrams;
    if (datagrams > 1)
        overhead += 22 * datagrams;
    if (last < 32)
        overhead += 32 - last;
    return static_cast<int32_t>(overhead);
}

void QosBandWidthEstimator::AddPacket(int32_t payloadBytes, int32_t headerBytes)
{
    AddPacketAt(GetTimeMs(), payloadBytes, headerBytes);
}

void QosBandWidthEstimator::AddPacketAt(uint32_t nowMs, int32_t payloadBytes, int32_t headerBytes)
{
    if (TimeDiffMs(nowMs, lastPacketMs_) < windowMs_)
    {
        const int64_t target = TimeDiffMs(nowMs, windowStartMs_) / kBucketMs;
        // The slot being entered still holds what was counted one turn of the ring earlier. It has
        // to be taken out of sums_ before it is cleared, or the sums would keep packets that have
        // left the window.
        while (bucketNumber_ < target)
        {
            ++bucketNumber_;
            Bucket& bucket = buckets_[static_cast<size_t>(bucketNumber_ % bucketCount_)];
            sums_.payload -= bucket.payload;
            sums_.header -= bucket.header;
            sums_.overhead -= bucket.overhead;
            sums_.packets -= bucket.packets;
            bucket = Bucket();
        }
    }
    else if (sums_.packets > 0)
    {
        // No packet for a whole window: one reset instead of walking every bucket.
        Reset();
    }
    // A negative size only moves the window on: old buckets have been dropped above, but no packet
    // is counted and lastPacketMs_ stays.
    if (payloadBytes < 0)
        return;

    // With nothing counted, the window starts anew at this packet, so that the silence before it
    // does not lower the rate.
    if (sums_.packets == 0)
    {
        windowStartMs_ = nowMs;
        bucketNumber_ = 0;
    }
    if (headerBytes == -1)
        headerBytes = defaultHeaderBytes_;
    // Only -1 selects the default; other negative sizes, and a negative default, count as 0.
    const int32_t header = std::max(headerBytes, 0);
    const int64_t total = int64_t{payloadBytes} + header;
    const int32_t overhead = OverheadBytes(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));

    Bucket& bucket = buckets_[static_cast<size_t>(bucketNumber_ % bucketCount_)];
    bucket.payload += payloadBytes;
    bucket.header += header;
    bucket.overhead += overhead;
    bucket.packets += 1;
    sums_.payload += payloadBytes;
    sums_.header += header;
    sums_.overhead += overhead;
    sums_.packets += 1;
    lastPacketMs_ = nowMs;
}

int64_t QosBandWidthEstimator::ElapsedMs(uint32_t nowMs) const
{
    if (sums_.packets <= 0 || TimeDiffMs(nowMs, lastPacketMs_) >= windowMs_)
        return -1;
    // The added bucket length keeps the divisor above zero: a query in the same millisecond as the
    // first packet divides by kBucketMs. A time before the window's start falls below that and
    // gives -1.
    const int64_t elapsed = int64_t{TimeDiffMs(nowMs, windowStartMs_)} + kBucketMs;
    if (elapsed < kBucketMs)
        return -1;
    return std::min<int64_t>(elapsed, spanMs_);
}

int32_t QosBandWidthEstimator::GetBitRate() const
{
    return GetBitRateAt(GetTimeMs());
}

int32_t QosBandWidthEstimator::GetBitRateAt(uint32_t nowMs) const
{
    const int64_t elapsed = ElapsedMs(nowMs);
    if (elapsed < 0)
        return -1;
    const int64_t bytes = sums_.payload + sums_.header + sums_.overhead;
    // The factor 8000 turns bytes per millisecond into bits per second: 1500 bytes in 100 ms give
    // 120000.
    return static_cast<int32_t>(std::min<int64_t>(bytes * 8000 / elapsed, INT32_MAX));
}

int32_t QosBandWidthEstimator::GetPayloadBitRate() const
{
    return GetPayloadBitRateAt(GetTimeMs());
}

int32_t QosBandWidthEstimator::GetPayloadBitRateAt(uint32_t nowMs) const
{
    const int64_t elapsed = ElapsedMs(nowMs);
    if (elapsed < 0)
        return -1;
    return static_cast<int32_t>(std::min<int64_t>(sums_.payload * 8000 / elapsed, INT32_MAX));
}

double QosBandWidthEstimator::GetPacketRate() const
{
    return GetPacketRateAt(GetTimeMs());
}

double QosBandWidthEstimator::GetPacketRateAt(uint32_t nowMs) const
{
    const int64_t elapsed = ElapsedMs(nowMs);
    if (elapsed < 0)
        return -1;
    return static_cast<double>(sums_.packets) * 1000.0 / static_cast<double>(elapsed);
}

void QosBandWidthEstimator::Reset()
{
    std::fill(buckets_.begin(), buckets_.end(), Bucket());
    // The times are left alone. With no packets in sums_ the queries return -1, and the next
    // packet counted sets windowStartMs_ again.
    sums_ = Bucket();
    bucketNumber_ = 0;
}
