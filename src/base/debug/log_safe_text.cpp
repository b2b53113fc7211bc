// LogSafeText: outside text made fit for one log line.
#include <cstdint>
#include <string>

#include "base/debug/debug.h"
#include "base/debug/utf8.h"

// Walks the text one sequence at a time, copying well-formed characters whole and writing one '?'
// for each malformed byte, control character or bidirectional mark. maxBytes counts output bytes,
// so the result never ends inside a character.
std::string LogSafeText(const std::string& text, size_t maxBytes)
{
    std::string safe;
    safe.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        size_t length = Utf8SequenceLength(text, i, &codePoint);
        bool control = codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0) ||
                       IsBidiControl(codePoint);
        if (length == 0 || control)
        {
            if (safe.size() + 1 > maxBytes)
            {
                break;
            }
            safe += '?';
            // A malformed byte is skipped alone, so decoding resumes at the next byte.
            i += length == 0 ? 1 : length;
            continue;
        }
        if (safe.size() + length > maxBytes)
        {
            break;
        }
        safe.append(text, i, length);
        i += length;
    }
    return safe;
}
