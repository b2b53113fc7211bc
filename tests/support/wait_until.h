// WaitUntil: polls a condition until it holds or a deadline passes (tests wait this way,
// never with fixed sleeps).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Runs condition every few milliseconds until it returns true or timeoutMs has passed; the
// condition is asked once more at the deadline. True when it held.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}
