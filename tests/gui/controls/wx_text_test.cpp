// The program's UTF-8 text reaches the toolkit whole and comes back byte for byte: a NUL byte
// inside a text (a peer's name, a file name) is part of the text, not its end.
#include <gtest/gtest.h>

#include <string>

#include "gui/controls/wx_text.h"

namespace
{

struct TextCase
{
    const char* name;
    std::string utf8;
    size_t characters; // what the toolkit's text holds
};

const TextCase kCases[] = {
    {"empty", std::string(), 0},
    {"plain", "Vorlan", 6},
    {"umlauts",
     "Gr\xC3\xBC\xC3\x9F"
     "e",
     5},
    {"NUL inside", std::string("ab\0cd", 5), 5},
    {"NUL first", std::string("\0x", 2), 2},
    {"NUL last", std::string("x\0", 2), 2},
    {"euro after NUL", std::string("a\0\xE2\x82\xAC", 5), 3},
};

TEST(WxTextTest, TextsCrossToTheToolkitAndBackWhole)
{
    for (const TextCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const wxString shown = ToWx(c.utf8);
        EXPECT_EQ(shown.length(), c.characters);
        EXPECT_EQ(FromWx(shown), c.utf8);
    }
}

} // namespace
