// UnscramblePassword: the inverse of the settings' password scramble.
#include "base/net_message/password_scramble.h"

#include <cstdint>

#include "base/net_message/string_copy.h"

namespace
{

constexpr size_t kStoredBufferBytes = 200;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string UnscramblePassword(const std::string& stored)
{
    char buffer[kStoredBufferBytes];
    const size_t length = ToCharBuffer(stored, buffer, sizeof buffer);
    if (length < 2)
        return std::string();
    uint8_t sum = static_cast<uint8_t>(static_cast<uint8_t>(buffer[0]) + static_cast<uint8_t>(buffer[1]));
    std::string plain;
    for (size_t i = 2; i + 1 < length; i += 2)
    {
        const int high = HexDigit(buffer[i]);
        const int low = HexDigit(buffer[i + 1]);
        if (high < 0 || low < 0)
            break;
        const uint8_t b = static_cast<uint8_t>(high << 4 | low);
        const uint8_t byte = static_cast<uint8_t>(b - sum);
        sum = static_cast<uint8_t>(sum + b);
        if (byte == 0)
            break;
        plain.push_back(static_cast<char>(byte));
    }
    if (!IsValidUtf8(plain.data(), plain.size()))
        return std::string();
    return plain;
}
