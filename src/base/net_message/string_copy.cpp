// String helpers: independent copies, UTF-8 validation and copying into C buffers.
#include "base/net_message/string_copy.h"

#include <cstdint>
#include <cstring>

std::string CopyString(const std::string& text)
{
    return std::string(text.data(), text.size());
}

void AssignStringCopy(std::string& destination, const std::string& source)
{
    if (&destination == &source)
        return;
    destination.assign(source.data(), source.size());
}

bool IsValidUtf8(const char* data, size_t length)
{
    const auto* s = reinterpret_cast<const uint8_t*>(data);
    size_t i = 0;
    while (i < length)
    {
        const uint8_t c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int more;
        uint32_t code;
        uint32_t min;
        if ((c & 0xE0) == 0xC0)
        {
            more = 1, code = c & 0x1F, min = 0x80;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            more = 2, code = c & 0x0F, min = 0x800;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            more = 3, code = c & 0x07, min = 0x10000;
        }
        else
        {
            return false;
        }
        if (length - i <= static_cast<size_t>(more))
            return false;
        for (int k = 1; k <= more; ++k)
        {
            const uint8_t t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (t & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += 1 + more;
    }
    return true;
}

size_t ToCharBuffer(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (text.size() + 1 > size || !IsValidUtf8(text.data(), text.size()))
    {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}
