// The process switch: orders the hand-over between two processes of the program during an update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The switch is an exclusive flock() on the lock file "VORLAN_PROCESS_SWITCH-<login name>"
// in the lock directory. The process that starts another one holds it until it ends (the
// kernel releases it then, also after a crash); the started process waits for it.

// Takes the switch and starts argv (argv[0] is the program file; no shell, no quoting).
// False when the switch is held by another process or the start fails; the switch is then
// not held. True: the program runs and this process keeps the switch until it ends.
bool StartWithProcessSwitch(const std::vector<std::string>& argv);

// True when the switch is free (released, never taken, or its holder ended), false when it
// is still held after timeoutMs. 0 tests without waiting.
bool WaitForProcessSwitch(uint32_t timeoutMs);

// Releases a switch this process holds (for tests and for a failed hand-over).
void ReleaseProcessSwitch();
