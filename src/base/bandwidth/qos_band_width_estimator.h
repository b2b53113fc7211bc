// QosBandWidthEstimator: the bit rate and packet rate of a stream over a sliding window.
#pragma once

#include <cstdint>
#include <vector>

// Counts payload, header and datagram overhead bytes and packets in 20 ms buckets over a
// window; a query divides the bytes of the window by the time it covers. The estimator
// has no lock: its owner uses it from one thread or under its own lock.
//
// The calls without a time read GetTimeMs; the ...At forms take the time, for owners
// that already hold it and for tests.
class QosBandWidthEstimator
{
public:
    static constexpr int32_t kBucketMs = 20;
    // The splitter's datagram: at most 1400 bytes of a message each, 10 bytes of frame in
    // the last one, 32 bytes of UDP/IP per datagram, 22 more per datagram of a split
    // message, and a datagram is never shorter than 32 bytes on the link.
    static constexpr int32_t kDatagramPayloadBytes = 1400;

    QosBandWidthEstimator(int32_t windowMs, int32_t defaultHeaderBytes);
    QosBandWidthEstimator(const QosBandWidthEstimator& other);
    QosBandWidthEstimator& operator=(const QosBandWidthEstimator& other);

    // Counts one packet of payload bytes with header bytes (-1: the default); a negative
    // payload only advances the window.
    void AddPacket(int32_t payloadBytes, int32_t headerBytes = -1);
    void AddPacketAt(uint32_t nowMs, int32_t payloadBytes, int32_t headerBytes = -1);

    // Bits per second of everything counted, of the payload only, and packets per second;
    // -1 when there is no measurement (no packet within the window).
    int32_t GetBitRate() const;
    int32_t GetBitRateAt(uint32_t nowMs) const;
    int32_t GetPayloadBitRate() const;
    int32_t GetPayloadBitRateAt(uint32_t nowMs) const;
    double GetPacketRate() const;
    double GetPacketRateAt(uint32_t nowMs) const;

    // Clears all buckets and sums.
    void Reset();

    // The link overhead of one packet of total (payload + header) bytes.
    static int32_t OverheadBytes(int32_t totalBytes);

    int32_t GetWindowMs() const { return windowMs_; }

private:
    struct Bucket
    {
        int64_t payload = 0;
        int64_t header = 0;
        int64_t overhead = 0;
        int64_t packets = 0;
    };

    // The time the window covers, -1 when there is no measurement.
    int64_t ElapsedMs(uint32_t nowMs) const;

    int32_t windowMs_;
    int32_t defaultHeaderBytes_;
    int32_t bucketCount_;
    int32_t spanMs_;
    std::vector<Bucket> buckets_;
    Bucket sums_;
    int32_t bucketNumber_ = 0;
    uint32_t windowStartMs_ = 0;
    uint32_t lastPacketMs_ = 0;
};
