// IceSendBudget: how many datagrams the ICE module may send to addresses no check has confirmed.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A received request names its sender, but anybody can forge that address: whatever the
// module sends there before a check of its own is answered may hit a victim (a reflector).
// Each unconfirmed address gets a small budget (kBurst datagrams: an answer and one whole
// series of checks toward a silent peer; one more every
// kRefillMs; one more when that address itself sends a check), and all of them together at
// most kGlobalPerSecond a second beyond the first datagram to each. An address whose check
// was answered (Confirm) is not limited. Only the module's thread uses it.
class IceSendBudget
{
public:
    static constexpr int32_t kBurst = 8;
    static constexpr int32_t kRefillMs = 10000;
    static constexpr int32_t kGlobalPerSecond = 20;
    static constexpr size_t kMaxTracked = 256;
    static constexpr size_t kMaxConfirmed = 64;

    // Whether one datagram to the address may go now; takes it from the budget.
    bool Take(const sockaddr_in& to, uint32_t nowMs);
    // A check to the address was answered: no limit for it any more.
    void Confirm(const sockaddr_in& address);
    // The address sent a check of its own: one more datagram for it (up to kBurst).
    void Credit(const sockaddr_in& address, uint32_t nowMs);
    bool IsConfirmed(const sockaddr_in& address) const;
    // Datagrams refused so far.
    uint32_t Refused() const { return refused_; }

private:
    struct Tracked
    {
        sockaddr_in address;
        double tokens;
        uint32_t updatedMs;
        uint32_t usedMs;
        bool used;
    };
    Tracked& Find(const sockaddr_in& address, uint32_t nowMs);
    void Refill(Tracked& entry, uint32_t nowMs) const;

    std::vector<Tracked> tracked_;
    std::vector<sockaddr_in> confirmed_; // oldest first
    double globalTokens_ = kGlobalPerSecond;
    uint32_t globalUpdatedMs_ = 0;
    bool globalStarted_ = false;
    uint32_t refused_ = 0;
};
