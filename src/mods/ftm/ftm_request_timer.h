// FtmRequestTimer: when a source's outstanding fragment request is overdue, from the round trip measured
// between requests and their first fragment.
#pragma once

#include <cstdint>

// A request or the fragments it asks for may be lost on the way. The download measures,
// per source, the time from a request to its first fragment (a smoothed mean and mean
// deviation, as transport protocols time their retransmissions) and asks again for what is
// missing once nothing came from the source for that round trip plus a margin. Each
// further ask without an answer doubles the wait, so a source that is gone or throttled is
// asked at most once per wait, never more often than once per round trip.
class FtmRequestTimer
{
public:
    // The wait before a source's first round trip is known.
    static constexpr int32_t kInitialTimeoutMs = 250;
    // What the wait adds at least to the round trip: scheduling and pacing at both ends.
    static constexpr int32_t kMarginMs = 10;
    // The longest wait: by then the source's own waiting-for-request message is due.
    static constexpr int32_t kMaxTimeoutMs = 1000;

    // A request went out; reask: it asks again for what an earlier one did not bring
    // (its first fragment may answer either, so it gives no round-trip sample).
    void OnRequestSent(uint32_t nowMs, bool reask);
    // A fragment came from the source; inRequest: it was one the outstanding request
    // asked for. The first such fragment of a fresh request is a round-trip sample.
    void OnFragment(uint32_t nowMs, bool inRequest);

    // The wait from the last progress (request or fragment) until the request is overdue.
    int32_t GetTimeoutMs() const;
    // Milliseconds until the outstanding request is overdue; 0 when it is.
    int32_t GetMsUntilDue(uint32_t nowMs) const;

    // The smoothed round trip, or -1 before the first sample.
    int32_t GetRoundTripMs() const { return hasSample_ ? static_cast<int32_t>(smoothedMs_ + 0.5) : -1; }
    // Asks without an answer since the last fragment.
    int GetUnansweredAsks() const { return unansweredAsks_; }

private:
    double smoothedMs_ = 0;
    double deviationMs_ = 0;
    bool hasSample_ = false;
    uint32_t sentMs_ = 0;
    uint32_t progressMs_ = 0;
    bool awaitingSample_ = false;
    int unansweredAsks_ = 0;
};
