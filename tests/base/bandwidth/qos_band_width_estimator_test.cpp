// Guards the bit-rate estimator: datagram overhead per packet, the window's elapsed time,
// buckets leaving the window, and the reset after a silent window.
#include "base/bandwidth/qos_band_width_estimator.h"

#include <gtest/gtest.h>

#include "base/timer/timer_clock.h"

TEST(QosBandWidthEstimator, OverheadPerPacket)
{
    struct Case
    {
        int32_t total, overhead;
    };
    const Case cases[] = {
        {100 + 14, 32},               // one datagram, 124 bytes on the link
        {5, 32 + 17},                 // one datagram of 15 bytes, padded to 32
        {0, 32 + 22},                 // an empty message still costs a datagram
        {1390, 32},                   // still one datagram
        {1391, 2 * 32 + 2 * 22 + 31}, // two datagrams, the last of 1 byte
        {2790, 2 * 32 + 2 * 22},      // two datagrams, the last full
        {2791, 3 * 32 + 3 * 22 + 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QosBandWidthEstimator::OverheadBytes(c.total), c.overhead) << c.total;
}

TEST(QosBandWidthEstimator, RatesOverTheElapsedTime)
{
    const uint32_t t0 = GetTimeMs();
    QosBandWidthEstimator estimator(1000, 14);
    EXPECT_EQ(estimator.GetBitRateAt(t0), -1);
    EXPECT_EQ(estimator.GetPacketRateAt(t0), -1);

    estimator.AddPacketAt(t0, 100); // default header 14, overhead 32: 146 bytes
    // 5 ms later the window covers 25 ms.
    EXPECT_EQ(estimator.GetBitRateAt(t0 + 5), 146 * 8000 / 25);
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 5), 100 * 8000 / 25);
    EXPECT_DOUBLE_EQ(estimator.GetPacketRateAt(t0 + 5), 40.0);
    // An explicit header replaces the default.
    estimator.AddPacketAt(t0 + 5, 100, 0); // 100 + 32
    EXPECT_EQ(estimator.GetBitRateAt(t0 + 5), (146 + 132) * 8000 / 25);
    // Once a whole window has passed since the last packet there is no measurement.
    EXPECT_GT(estimator.GetBitRateAt(t0 + 1004), 0);
    EXPECT_EQ(estimator.GetBitRateAt(t0 + 1005), -1);
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 1005), -1);
}

TEST(QosBandWidthEstimator, OldBucketsLeaveTheWindow)
{
    const uint32_t t0 = GetTimeMs();
    QosBandWidthEstimator estimator(1000, 0); // 50 buckets
    estimator.AddPacketAt(t0, 1000);
    estimator.AddPacketAt(t0 + 990, 1000);
    // Elapsed is capped at the 1000 ms span.
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 995), 2000 * 8000 / 1000);
    // Bucket 50 is bucket 0 again: the first packet leaves the window.
    estimator.AddPacketAt(t0 + 1010, 1000);
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 1010), 2000 * 8000 / 1000);
    // A negative payload only advances the window.
    estimator.AddPacketAt(t0 + 1995, -1);
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 1995), 1000 * 8000 / 1000);
}

TEST(QosBandWidthEstimator, SilentWindowStartsAFreshOne)
{
    const uint32_t t0 = GetTimeMs();
    QosBandWidthEstimator estimator(1000, 0);
    estimator.AddPacketAt(t0, 5000);
    estimator.AddPacketAt(t0 + 1500, 400);
    // Only the new packet counts, over a window that starts at it.
    EXPECT_EQ(estimator.GetPayloadBitRateAt(t0 + 1505), 400 * 8000 / 25);

    estimator.Reset();
    EXPECT_EQ(estimator.GetBitRateAt(t0 + 1505), -1);

    // A copy keeps the sums and times.
    estimator.AddPacketAt(t0 + 1600, 400);
    QosBandWidthEstimator copy(3000, 17);
    copy = estimator;
    EXPECT_EQ(copy.GetWindowMs(), 1000);
    EXPECT_EQ(copy.GetPayloadBitRateAt(t0 + 1605), estimator.GetPayloadBitRateAt(t0 + 1605));
    EXPECT_EQ(copy.GetPayloadBitRateAt(t0 + 1605), 400 * 8000 / 25);
}
