// FtmRateEstimator: the bit rate of what one transfer sent or received over a sliding window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Buckets of 20 ms over a window; every packet counts its payload, its header bytes and
// the datagram overhead of its size. The clock is passed in, so the transfer can run on
// the module's clock and tests on a simulated one.
class FtmRateEstimator
{
public:
    FtmRateEstimator(int32_t windowMs, int32_t defaultHeaderBytes, uint32_t nowMs);

    // Counts one packet (header -1: the default); a negative payload only moves the window.
    void AddPacket(int32_t payloadBytes, int32_t headerBytes, uint32_t nowMs);
    // (payload + header + overhead) x 8000 / elapsed in bit/s, -1 without a measurement.
    int32_t GetBitRate(uint32_t nowMs) const;

private:
    struct Bucket
    {
        int64_t bytes = 0;
        int32_t packets = 0;
    };
    void Reset();
    int32_t Elapsed(uint32_t nowMs) const;

    int32_t windowMs_;
    int32_t defaultHeaderBytes_;
    int32_t spanMs_;
    std::vector<Bucket> buckets_;
    int64_t sumBytes_ = 0;
    int32_t sumPackets_ = 0;
    int32_t bucketNumber_ = 0;
    uint32_t windowStartMs_ = 0;
    uint32_t lastPacketMs_ = 0;
};
