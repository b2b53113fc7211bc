// SIP module input queue: a flood of datagrams that reach SIP is bounded while the thread is
// busy, the module serves new ones once the queue has drained, and every place comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/event/core_events.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
#include "tests/support/wait_until.h"

namespace
{

RefPtr<NetMessage> Garbage(uint16_t port)
{
    static const uint8_t kBytes[] = "NOT SIP AT ALL\r\n\r\n";
    auto* message = new SipIncomingMessage(kBytes, sizeof kBytes - 1);
    message->AddAddress(MakeIPv4Address(INADDR_LOOPBACK, port));
    return RefPtr<NetMessage>(message);
}

TEST(SipQueue, FloodWhileTheThreadIsBusyKeepsAtMostTheBoundAndIsServedAfterwards)
{
    Sip sip;
    // The thread has not started: nothing is taken from the queue.
    for (int i = 0; i < 4 * Sip::MaxQueuedMessages; ++i)
    {
        sip.ReceiveNetMessage(Garbage(static_cast<uint16_t>(10000 + i)));
    }
    EXPECT_EQ(sip.GetQueuedMessageCount(), Sip::MaxQueuedMessages);

    ASSERT_TRUE(sip.Run("sip", 50));
    EXPECT_TRUE(WaitUntil([&] { return sip.GetQueuedMessageCount() == 0; }, 10000));
    for (int i = 0; i < 3; ++i)
    {
        sip.ReceiveNetMessage(Garbage(20000));
    }
    EXPECT_TRUE(WaitUntil([&] { return sip.GetQueuedMessageCount() == 0; }, 10000));

    EventSender sender;
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Sip)));
    EXPECT_TRUE(sip.Wait(5000));

    // Every place the served messages held has come back: with no thread taking them, a
    // new flood fills the whole bound again (no room returned: nothing would be kept).
    for (int i = 0; i < 4 * Sip::MaxQueuedMessages; ++i)
    {
        sip.ReceiveNetMessage(Garbage(static_cast<uint16_t>(30000 + i)));
    }
    EXPECT_EQ(sip.GetQueuedMessageCount(), Sip::MaxQueuedMessages);
}

} // namespace
