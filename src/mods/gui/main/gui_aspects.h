// Notification numbers (aspects) that the GUI's subjects send to their observers.
#pragma once

#include <cstdint>

namespace GuiAspect
{
// Every module thread has reported its start (InternalEventController).
constexpr int32_t ModulesStarted = 72;
// The translated description of the NAT test's result (InternalEventController, text).
constexpr int32_t NatDescription = 140;
// The state of the network socket changed: value 1 not open, 2 open (InternalEventController).
constexpr int32_t NetworkSocketState = 145;
// A module thread could not start; the text says which and why (InternalEventController).
constexpr int32_t ModuleStartFailed = 32;
// The splash window closed (SplashDialog).
constexpr int32_t SplashClosed = 73;
} // namespace GuiAspect
