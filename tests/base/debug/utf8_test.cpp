// Guards the one UTF-8 decoder: which sequences are well-formed, where a text may be cut,
// and that encoding gives back what decoding reads.
#include <gtest/gtest.h>

#include <string>

#include "base/debug/utf8.h"

namespace
{

TEST(Utf8, SequenceLengthAcceptsOnlyWellFormedSequences)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        size_t length;
        uint32_t codePoint;
    } cases[] = {
        {"ASCII", "A", 1, 0x41},
        {"two bytes", "\xC3\xA9", 2, 0xE9},
        {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"highest scalar", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"stray continuation", "\x80", 0, 0},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong three", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut sequence", "\xE2\x82", 0, 0},
        {"lead then ASCII",
         "\xC3"
         "A",
         0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t codePoint = 0;
        EXPECT_EQ(Utf8SequenceLength(c.bytes, 0, &codePoint), c.length) << c.what;
        if (c.length > 0)
        {
            EXPECT_EQ(codePoint, c.codePoint) << c.what;
        }
        EXPECT_EQ(IsValidUtf8(c.bytes), c.length == c.bytes.size()) << c.what;
    }
    EXPECT_EQ(Utf8SequenceLength("A", 1, 1), 0u); // past the end
}

TEST(Utf8, CutNeverSplitsACharacter)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC"; // a, e acute, euro sign: 1 + 2 + 3 bytes
    const struct
    {
        size_t maxBytes;
        std::string expected;
    } cases[] = {{0, ""},          {1, "a"},         {2, "a"},  {3, "a\xC3\xA9"},
                 {4, "a\xC3\xA9"}, {5, "a\xC3\xA9"}, {6, text}, {9, text}};
    for (const auto& c : cases)
        EXPECT_EQ(CutUtf8(text, c.maxBytes), c.expected) << c.maxBytes;
}

TEST(Utf8, EncodingGivesBackWhatDecodingReads)
{
    for (uint32_t codePoint : {0x24u, 0xA2u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFFu, 0x10000u, 0x10348u, 0x10FFFFu})
    {
        std::string bytes;
        AppendUtf8(codePoint, bytes);
        uint32_t decoded = 0;
        EXPECT_EQ(Utf8SequenceLength(bytes, 0, &decoded), bytes.size()) << codePoint;
        EXPECT_EQ(decoded, codePoint);
    }
}

} // namespace
