// ICE module input queue: a flood of received datagrams is bounded while the thread is busy,
// and every place comes back once the datagrams are served.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "base/event/core_events.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/ice/ice.h"
#include "mods/network/network.h"
#include "support/client_pieces.h"
#include "tests/support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// A STUN-looking datagram that does not parse, from 127.0.0.1:port.
RefPtr<NetMessage> StrayDatagram(uint16_t port)
{
    const uint8_t bytes[12] = {0x01, 0x01, 0x00, 0x40, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4};
    auto* message = new StunIncomingMessage(bytes, sizeof bytes);
    message->AddAddress(MakeIPv4Address(INADDR_LOOPBACK, port));
    return RefPtr<NetMessage>(message);
}

TEST(IceQueue, FloodWhileTheThreadIsBusyKeepsAtMostTheBoundAndIsServedAfterwards)
{
    Config::GetInstance()->SetIceNetworkStunServers({});
    Ice* ice = Ice::GetInstance();
    // The thread has not started: nothing is taken from the queue.
    for (int i = 0; i < 4 * Ice::MaxQueuedMessages; ++i)
    {
        ice->ReceiveNetMessage(StrayDatagram(static_cast<uint16_t>(10000 + i)));
    }
    EXPECT_EQ(ice->GetQueuedMessageCount(), Ice::MaxQueuedMessages);

    ASSERT_TRUE(ice->Run("ice", Ice::ThreadPriority));
    EXPECT_TRUE(WaitUntil([&] { return ice->GetQueuedMessageCount() == 0; }, 5000));
    // Room again once the queue has drained.
    for (int i = 0; i < 3; ++i)
    {
        ice->ReceiveNetMessage(StrayDatagram(20000));
    }
    EXPECT_TRUE(WaitUntil([&] { return ice->GetQueuedMessageCount() == 0; }, 5000));

    EventSender sender;
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ice)));
    EXPECT_TRUE(ice->Wait(5000));

    // Every place the served datagrams held has come back: with no thread taking them, a
    // new flood fills the whole bound again (no room returned: nothing would be kept).
    for (int i = 0; i < 4 * Ice::MaxQueuedMessages; ++i)
    {
        ice->ReceiveNetMessage(StrayDatagram(static_cast<uint16_t>(30000 + i)));
    }
    EXPECT_EQ(ice->GetQueuedMessageCount(), Ice::MaxQueuedMessages);
    Ice::DeleteInstance();
}

} // namespace
