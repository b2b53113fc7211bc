// Process-wide start-up flags: written only by the main thread during start-up, read-only afterwards.
#pragma once

// No configuration file is ever changed; no automatic update check.
inline bool kioskMode = false;
// No automatic update check, neither after start nor in the connection check.
inline bool noUpdateCheck = false;
// Started as the portable edition (PORTABLE_VORLAN=1).
inline bool portableMode = false;
// This start finished an update hand-over.
inline bool justUpdated = false;

// The local UDP port given on the command line ("port"), 0 when none: used in place of
// the profile's port for this run, and never stored in the profile.
inline int commandLinePort = 0;
