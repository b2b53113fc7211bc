// ScramblePassword and UnscramblePassword: the stored form of the SIP password, both ways.
#include "config/password_scramble.h"

#include <cstdint>

#include "base/net_message/string_copy.h"
#include "base/random/random.h"

namespace
{

constexpr size_t kMaxPasswordBytes = 100; // longer texts count as empty
constexpr size_t kPairsAfterSeed = 15;    // short passwords are padded to 15 pairs
constexpr size_t kPaddedPasswordBytes = 14;
const char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kStoredBufferBytes = 200; // the reader takes at most 199 characters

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

void AppendPair(std::string* text, uint8_t value)
{
    text->push_back(kHexDigits[value >> 4]);
    text->push_back(kHexDigits[value & 0x0F]);
}

} // namespace

std::string ScramblePassword(const std::string& password)
{
    std::string plain = password;
    if (plain.size() > kMaxPasswordBytes || !IsValidUtf8(plain.data(), plain.size()))
    {
        plain.clear();
    }
    int r = 1 + RandomRand15() * 255 / 32768;
    if ((r & 0xF0) == 0)
    {
        r |= 0x40;
    }
    if ((r & 0x0F) == 0)
    {
        r |= 0x0A;
    }
    std::string stored;
    stored.push_back(kHexDigits[r & 0x0F]);
    stored.push_back(kHexDigits[(r >> 4) & 0x0F]);
    uint8_t sum = static_cast<uint8_t>(stored[0] + stored[1]);
    for (unsigned char byte : plain)
    {
        uint8_t scrambled = static_cast<uint8_t>(sum + byte);
        AppendPair(&stored, scrambled);
        sum = static_cast<uint8_t>(sum + scrambled);
    }
    if (plain.size() <= kPaddedPasswordBytes)
    {
        AppendPair(&stored, sum); // reads back as the terminating zero byte
        for (size_t pairs = plain.size() + 1; pairs < kPairsAfterSeed; ++pairs)
        {
            stored.push_back(kHexDigits[1 + RandomRand15() * 15 / 32768]);
            stored.push_back(kHexDigits[1 + RandomRand15() * 15 / 32768]);
        }
    }
    return stored;
}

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
