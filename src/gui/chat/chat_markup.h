// ChatMarkup: reading the angle-bracket markup of a chat text into the text that is shown.
#pragma once

#include <optional>
#include <string>

// The sender doubles every "<" the user typed; single ones start tags. Tags are never
// interpreted beyond this: an element with an "alt" attribute shows the attribute's value in
// place of its content, every other tag is dropped. Returns an empty text when the markup
// cannot be read (a tag cut off, an unterminated quote, a closing tag with nothing open).
// Works on the bytes of a UTF-8 text (the markup characters are ASCII); no recursion, so
// any depth of nesting costs only two counters.
std::string ChatMarkupToText(const std::string& text);

namespace chat_markup
{
struct Tag
{
    bool closing = false;
    bool selfClosing = false;
    std::string name;
    size_t end = 0; // index of the tag's ">"
};
// Reads the tag whose text starts at start (just after its "<"); nothing when it cannot be read.
std::optional<Tag> ParseTag(const std::string& text, size_t start);
// The value of the attribute name in the tag text (after "<", before ">"); nothing when absent.
std::optional<std::string> GetTagAttribute(const std::string& tag, const std::string& name);
} // namespace chat_markup
