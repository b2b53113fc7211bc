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

// Whether codePoint is a bidirectional formatting character (the marks U+200E and U+200F, the
// embeddings and overrides U+202A..U+202E, the isolates U+2066..U+2069): in text from outside
// they would reorder what is shown around them, so the text cleaners drop them.
constexpr bool IsBidiControl(uint32_t codePoint)
{
    return codePoint == 0x200E || codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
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
