// Where a downloaded update is kept: a private folder below the data directory and files made
// there anew, so that no other user can read, replace or redirect what is verified and started.
#pragma once

#include <sys/types.h>

#include <string>

// "<data directory>/update/selvane_opal_1.5.1.20.<own build>": the folder the hand-over
// accepts a downloaded program from.
std::string UpdateDownloadFolder(const std::string& dataDirectory, int32_t ownBuild);

// Makes the folder (mode 0700) or takes the existing one when it is a real folder (no link)
// of this user, whose mode it then sets to 0700. False, with one log line, otherwise.
bool MakePrivateFolder(const std::string& path);

// Writes bytes to a new file at path (mode given): a file left there before is removed, the
// new one is created exclusively without following links, written whole and synced. False
// (and nothing left at path) on any failure.
bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode);
