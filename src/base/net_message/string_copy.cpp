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
