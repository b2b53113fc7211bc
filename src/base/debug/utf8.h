// UTF-8: decoding one sequence, checking a whole text, cutting at a character boundary, encoding;
// trimming blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Length (1..4) of the well-formed UTF-8 sequence at data[i] (of length bytes), or 0 when the
// bytes there are none: a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a value above U+10FFFF. codePoint, when given, receives the decoded value.
size_t Utf8SequenceLength(const char* data, size_t length, size_t i, uint32_t* codePoint = nullptr);
inline size_t Utf8SequenceLength(const std::string& text, size_t i, uint32_t* codePoint = nullptr)
{
    return Utf8SequenceLength(text.data(), text.size(), i, codePoint);
}

// Whether the bytes are well-formed UTF-8 throughout.
bool IsValidUtf8(const char* data, size_t length);
inline bool IsValidUtf8(const std::string& text)
{
    return IsValidUtf8(text.data(), text.size());
}

// Length of the longest prefix of at most limit bytes that does not end inside a character
// (it backs off continuation bytes only; it does not check the text).
size_t Utf8Prefix(const std::string& text, size_t limit);
// text cut to at most maxBytes without splitting a character.
std::string CutUtf8(std::string text, size_t maxBytes);

// Appends codePoint (a scalar value) as UTF-8.
void AppendUtf8(uint32_t codePoint, std::string& out);

// The text with blanks, tabs and line breaks removed at both ends.
std::string TrimWhiteSpace(const std::string& text);
