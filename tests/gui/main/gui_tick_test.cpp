// Guards the GUI tick's receivers: every connected receiver runs once per tick in the order
// it connected; a receiver disconnected by another during a tick does not run in it (a
// closed pop-up is never ticked after it went), and one connected during a tick runs from
// the next tick on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/main/gui_tick.h"

namespace
{

TEST(GuiTick, TicksConnectedReceiversInOrderUntilDisconnected)
{
    GuiTick tick;
    std::string ran;
    const int a = tick.Connect([&] { ran += 'a'; });
    tick.Connect([&] { ran += 'b'; });
    tick.OnTimer100ms();
    tick.Disconnect(a);
    tick.OnTimer100ms();
    tick.Disconnect(a); // a second time changes nothing
    tick.OnTimer100ms();
    EXPECT_EQ(ran, "abbb");
}

TEST(GuiTick, ChangesDuringATickHoldAsDocumented)
{
    GuiTick tick;
    std::string ran;
    int b = 0;
    int self = 0;
    // a disconnects b and itself, and connects c, all from within its tick.
    self = tick.Connect(
        [&]
        {
            ran += 'a';
            tick.Disconnect(b);
            tick.Disconnect(self);
            tick.Connect([&] { ran += 'c'; });
        });
    b = tick.Connect([&] { ran += 'b'; });
    tick.OnTimer100ms();
    EXPECT_EQ(ran, "a");
    tick.OnTimer100ms();
    EXPECT_EQ(ran, "ac");
}

} // namespace
