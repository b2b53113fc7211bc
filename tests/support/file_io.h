// ReadTextFile, WriteTextFile: whole files for tests, in one call each.
#pragma once

#include <sys/types.h>

#include <string>

// The file's bytes; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
// Writes the bytes (replacing the file) with the given mode; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text, mode_t mode = 0644);
