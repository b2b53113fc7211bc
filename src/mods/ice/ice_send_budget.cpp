// IceSendBudget: per-address and overall budgets for datagrams to unconfirmed addresses.
#include "mods/ice/ice_send_budget.h"

#include <algorithm>

#include "base/timer/timer_clock.h"

namespace
{
bool Same(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
} // namespace

bool IceSendBudget::IsConfirmed(const sockaddr_in& address) const
{
    return std::any_of(confirmed_.begin(), confirmed_.end(),
                       [&](const sockaddr_in& known) { return Same(known, address); });
}

void IceSendBudget::Confirm(const sockaddr_in& address)
{
    if (IsConfirmed(address))
        return;
    if (confirmed_.size() >= kMaxConfirmed)
        confirmed_.erase(confirmed_.begin());
    confirmed_.push_back(address);
}

void IceSendBudget::Refill(Tracked& entry, uint32_t nowMs) const
{
    const int32_t elapsedMs = TimeDiffMs(nowMs, entry.updatedMs);
    if (elapsedMs > 0)
    {
        entry.tokens = std::min<double>(kBurst, entry.tokens + static_cast<double>(elapsedMs) / kRefillMs);
        entry.updatedMs = nowMs;
    }
}

IceSendBudget::Tracked& IceSendBudget::Find(const sockaddr_in& address, uint32_t nowMs)
{
    for (Tracked& entry : tracked_)
    {
        if (Same(entry.address, address))
        {
            Refill(entry, nowMs);
            entry.usedMs = nowMs;
            return entry;
        }
    }
    if (tracked_.size() >= kMaxTracked)
    {
        // The address used least recently is forgotten; the overall budget still holds.
        auto oldest = std::min_element(tracked_.begin(), tracked_.end(),
                                       [&](const Tracked& a, const Tracked& b)
                                       { return TimeDiffMs(a.usedMs, b.usedMs) < 0; });
        tracked_.erase(oldest);
    }
    tracked_.push_back(Tracked{address, static_cast<double>(kBurst), nowMs, nowMs, false});
    return tracked_.back();
}

void IceSendBudget::Credit(const sockaddr_in& address, uint32_t nowMs)
{
    if (IsConfirmed(address))
        return;
    Tracked& entry = Find(address, nowMs);
    entry.tokens = std::min<double>(kBurst, entry.tokens + 1);
}

bool IceSendBudget::Take(const sockaddr_in& to, uint32_t nowMs)
{
    if (IsConfirmed(to))
        return true;
    if (!globalStarted_)
    {
        globalStarted_ = true;
        globalUpdatedMs_ = nowMs;
    }
    const int32_t elapsedMs = TimeDiffMs(nowMs, globalUpdatedMs_);
    if (elapsedMs > 0)
    {
        globalTokens_ = std::min<double>(kGlobalPerSecond, globalTokens_ + static_cast<double>(elapsedMs) *
                                                                               kGlobalPerSecond / 1000);
        globalUpdatedMs_ = nowMs;
    }
    Tracked& entry = Find(to, nowMs);
    // The first datagram to an address always goes (one answer per forged address is no
    // amplification), so that a flood of new addresses cannot keep a real peer's first
    // check back; the ones after it share the overall budget.
    const bool first = !entry.used;
    if (entry.tokens < 1 || (!first && globalTokens_ < 1))
    {
        ++refused_;
        return false;
    }
    entry.used = true;
    entry.tokens -= 1;
    if (!first)
        globalTokens_ -= 1;
    return true;
}
