// Test-build hooks of the client (VORLAN_TEST_HOOKS): actions a test asks for through the environment.
#pragma once

// VORLAN_TEST_INSTALL_UPDATE=<program file>: once the modules have started, install that
// downloaded program as the update controller does (InitiateUpdate, then quit).
// VORLAN_GUI_DUMP=<file>: SIGUSR2 writes the windows' contents to that file. Does nothing in
// other builds.
// VORLAN_TEST_UNANSWERED_HOST=<name>: the look-up of that host name for an invitation never
// returns (a resolver that never answers).
void InstallTestHooks();
