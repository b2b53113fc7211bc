// The client's command line: the option table, its checks and the update information query.
#pragma once

#include <wx/chartype.h>

#include <string>

class wxCmdLineParser;

// Parses the process's arguments (the toolkit's argument vector) and applies them:
// audio and video options to their settings, the local port to commandLinePort, the
// start-up flags kioskMode, noUpdateCheck and portableMode, and instanceCheck (cleared by
// "no-instance-check"). Answers "get-update-info". False when start-up must end: the
// parser rejected the line or "?" was given (usage shown), a bad audio, video or port value,
// or "get-update-info".
bool ParseCmdLine(int argc, wxChar** argv, bool* instanceCheck);

// The usage text when the command line asks for it ("-?" or "--help" in a line the parser takes),
// else empty. Read before the toolkit opens the display, so that the help shows without one.
std::string HelpRequested(int argc, wxChar** argv);

// Writes the five lines of the update information to path ("-" for standard output) and
// closes the stream; false when the file cannot be opened or written.
bool WriteUpdateInfo(const std::string& path);

// The update service's check address for this build and language: the one the update check
// asks, at the service the system settings name ("update-service"); empty without one.
std::string GetUpdateCheckUrl();
