// Guards the ICE module's budget for datagrams to addresses no check confirmed: one answer and
// one whole check series per address, then one per 10 s (and one per check the address sends
// itself), the first datagram to a new address always, the rest at most 20 a second in all,
// and no limit once a check to the address was answered.
#include "mods/ice/ice_send_budget.h"

#include <gtest/gtest.h>

#include "base/net_message/ipv4_address.h"

namespace
{
sockaddr_in Address(uint16_t port)
{
    return MakeIPv4Address(0x7F000001, port);
}

// How many of count datagrams to the address the budget lets go at nowMs.
int Taken(IceSendBudget& budget, const sockaddr_in& to, uint32_t nowMs, int count)
{
    int taken = 0;
    for (int i = 0; i < count; ++i)
        taken += budget.Take(to, nowMs) ? 1 : 0;
    return taken;
}
} // namespace

TEST(IceSendBudget, OneAddressGetsItsBurstThenOnePerRefillAndMoreForItsOwnChecks)
{
    IceSendBudget budget;
    const uint32_t start = 0xFFFFF000u; // close to the wrap of the 32-bit clock
    const sockaddr_in peer = Address(5000);
    EXPECT_EQ(Taken(budget, peer, start, 20), IceSendBudget::kBurst);
    EXPECT_EQ(Taken(budget, peer, start + IceSendBudget::kRefillMs - 1, 5), 0);
    EXPECT_EQ(Taken(budget, peer, start + IceSendBudget::kRefillMs, 5), 1);
    budget.Credit(peer, start + IceSendBudget::kRefillMs);
    EXPECT_EQ(Taken(budget, peer, start + IceSendBudget::kRefillMs, 5), 1);
    EXPECT_EQ(budget.Refused(), static_cast<uint32_t>(20 - IceSendBudget::kBurst + 5 + 4 + 4));
    // Another address has a budget of its own.
    EXPECT_EQ(Taken(budget, Address(5001), start + IceSendBudget::kRefillMs, 1), 1);
    // Once confirmed, nothing is refused.
    budget.Confirm(peer);
    EXPECT_EQ(Taken(budget, peer, start + IceSendBudget::kRefillMs, 500), 500);
}

TEST(IceSendBudget, ManyAddressesShareTheOverallBudgetBeyondTheirFirstDatagram)
{
    IceSendBudget budget;
    const uint32_t now = 1000;
    // Every new address gets its first datagram, however many there are.
    int first = 0;
    for (uint16_t port = 20000; port < 20200; ++port)
        first += budget.Take(Address(port), now) ? 1 : 0;
    EXPECT_EQ(first, 200);
    // Their further datagrams share kGlobalPerSecond a second.
    int further = 0;
    for (uint16_t port = 20000; port < 20100; ++port)
        further += Taken(budget, Address(port), now, 3);
    EXPECT_EQ(further, IceSendBudget::kGlobalPerSecond);
    further = 0;
    for (uint16_t port = 20000; port < 20100; ++port)
        further += Taken(budget, Address(port), now + 500, 3);
    EXPECT_EQ(further, IceSendBudget::kGlobalPerSecond / 2);
    // A confirmed address is not held back by the others.
    budget.Confirm(Address(4000));
    EXPECT_EQ(Taken(budget, Address(4000), now + 500, 50), 50);
}
