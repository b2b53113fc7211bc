// Guards the one password codec of the settings: what the scramble writes reads back, with a
// scramble written from the stored form's description as the reader's oracle; texts that
// cannot be a stored password read as empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/password_scramble.h"

namespace
{

// The settings' password scramble with a fixed first draw r and fixed padding digit,
// written from its description, as the oracle for UnscramblePassword.
std::string Scramble(const std::string& password, int r, char padding)
{
    static const char* digits = "0123456789ABCDEF";
    if ((r & 0xF0) == 0)
        r |= 0x40;
    if ((r & 0x0F) == 0)
        r |= 0x0A;
    std::string text;
    text += digits[r & 0xF];
    text += digits[(r >> 4) & 0xF];
    uint8_t d = uint8_t(text[0] + text[1]);
    auto put = [&](uint8_t s)
    {
        text += digits[s >> 4];
        text += digits[s & 0xF];
    };
    for (unsigned char e : password)
    {
        uint8_t s = uint8_t(d + e);
        put(s);
        d = uint8_t(d + s);
    }
    if (password.size() <= 14)
    {
        put(d);
        while (text.size() < 32)
            text += padding;
    }
    return text;
}

TEST(Passwords, UnscrambleReadsWhatTheScrambleWrites)
{
    struct Case
    {
        std::string password;
        int r;
    };
    const Case cases[] = {
        {"secret", 0x3C},          {"", 0x01},
        {"p\xC3\xA4ss", 0xF0},     {"fourteen bytes", 0x77},
        {"fifteen bytes!!", 0x22}, {"a much longer password of forty bytes..", 0x9A},
    };
    for (const Case& c : cases)
    {
        for (char padding : {'1', 'F'})
        {
            const std::string stored = Scramble(c.password, c.r, padding);
            EXPECT_EQ(UnscramblePassword(stored), c.password) << stored;
        }
    }
    EXPECT_EQ(UnscramblePassword(""), "");
    EXPECT_EQ(UnscramblePassword("A"), "");
    EXPECT_EQ(UnscramblePassword(std::string(250, 'A')), ""); // does not fit 200 bytes
}

TEST(Passwords, SameTextDiffersEachTimeAndReadsBack)
{
    std::string first = ScramblePassword("abc");
    std::string second = ScramblePassword("abc");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_EQ(UnscramblePassword(first), "abc");
    EXPECT_EQ(UnscramblePassword(second), "abc");
    EXPECT_EQ(ScramblePassword(std::string(20, 'a')).size(), 2u + 40u); // no padding past 14 bytes
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(UnscramblePassword(ScramblePassword(std::string(101, 'a'))), ""); // counts as empty
}

} // namespace
