// LogSafeText: outside text made fit for one log line.
#include <cstdint>
#include <string>

#include "base/debug/debug.h"

namespace
{

// Length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
size_t SequenceLength(const std::string& text, size_t i, uint32_t* codePoint)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80)
    {
        *codePoint = lead;
        return 1;
    }
    else if ((lead & 0xE0) == 0xC0)
    {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (i + length > text.size())
    {
        return 0;
    }
    for (size_t k = 1; k < length; k++)
    {
        unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
        {
            return 0;
        }
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        return 0;
    }
    *codePoint = value;
    return length;
}

} // namespace

std::string LogSafeText(const std::string& text, size_t maxBytes)
{
    std::string safe;
    safe.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        size_t length = SequenceLength(text, i, &codePoint);
        bool control = codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0);
        if (length == 0 || control)
        {
            if (safe.size() + 1 > maxBytes)
            {
                break;
            }
            safe += '?';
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
