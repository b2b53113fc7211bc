// String helpers for texts that cross threads or the wire: independent copies, UTF-8 checks, C buffers.
#pragma once

#include <cstddef>
#include <string>

#include "base/debug/utf8.h" // IsValidUtf8

// An independent copy (own buffer, same length) of text.
std::string CopyString(const std::string& text);

// Gives destination an independent copy of source.
void AssignStringCopy(std::string& destination, const std::string& source);

// Copies text (UTF-8) into buffer with a terminating zero and returns its length. When the
// text is not valid UTF-8 or does not fit with its terminator, the buffer is emptied (when
// size allows) and 0 is returned.
size_t ToCharBuffer(const std::string& text, char* buffer, size_t size);
