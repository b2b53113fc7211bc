// WaitForChild: waits for a child process to end, with a deadline.
#pragma once

#include <sys/types.h>

// Waits up to timeoutMs for the child to end and stores its waitpid status; false when it
// was still running at the deadline (it is then left running) or cannot be waited for.
bool WaitForChild(pid_t child, int timeoutMs, int* status = nullptr);

// The exit code of a status (128 + n for an end by signal n), as a shell would give it.
int ExitCodeOf(int status);
