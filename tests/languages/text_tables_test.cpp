// Checks every pair of every built-in text table against the English catalogue: the pair
// counts and the keys each table is known to lack, placeholders, shortcuts, file filters,
// mnemonics, empty texts, UTF-8 and the support address.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "languages/text_tables.h"

namespace
{

struct TableRules
{
    const char* code;
    const TextTable* table;
    size_t pairs;                  // the table's pair count once it is complete
    bool complete;                 // every row written (the translations' own rows are added table by table)
    std::set<std::string> missing; // catalogue keys the table lacks on purpose
    std::set<std::string> extraMnemonics;    // keys whose text may carry two mnemonics
    std::map<std::string, std::string> keys; // the language's key names in shortcuts -> English
    std::set<std::string> ownShortcuts;      // keys whose text has a shortcut the English lacks
};

const std::string kNotCorrect =
    "Your username or password is not correct.\n\nPlease check your username and password.";

const std::vector<TableRules>& Rules()
{
    static const std::vector<TableRules> rules = {
        {"en", &EnglishTexts, 992, true, {}, {}, {}, {}},
        {"de",
         &GermanTexts,
         992,
         true,
         {},
         {"Information and Statistics"},
         {{"Strg", "Ctrl"}, {"Umschalt", "Shift"}},
         {}},
        {"es",
         &SpanishTexts,
         990,
         true,
         {"Main Speaker", kNotCorrect},
         {"Information and Statistics"},
         {},
         {}},
        {"pl", &PolishTexts, 991, true, {kNotCorrect}, {"Show All Participants"}, {}, {}},
        {"fr", &FrenchTexts, 991, true, {kNotCorrect}, {}, {{"Maj", "Shift"}}, {"&Quick Dial"}},
    };
    return rules;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size() || (length == 2 && c < 0xC2))
        {
            return false;
        }
        for (size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The printf conversions of a text in order ("%%" is a percent sign, not a conversion).
std::vector<std::string> Placeholders(const std::string& text)
{
    static const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?[sdiufc])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator();
         ++it)
    {
        if (it->str() != "%%")
        {
            found.push_back(it->str());
        }
    }
    return found;
}

// Mnemonic marks: "&" before a character other than "&" ("&&" shows one "&").
int Mnemonics(const std::string& text)
{
    int count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '&')
        {
            if (text[i + 1] == '&')
            {
                ++i;
                continue;
            }
            ++count;
        }
    }
    return count;
}

// The shortcut after the tab, with the language's key names in English and without blanks.
std::string Shortcut(const std::string& text, const std::map<std::string, std::string>& names)
{
    const size_t tab = text.find('\t');
    if (tab == std::string::npos)
    {
        return std::string();
    }
    std::string shortcut = text.substr(tab + 1);
    for (const auto& name : names)
    {
        for (size_t at = shortcut.find(name.first); at != std::string::npos; at = shortcut.find(name.first))
        {
            shortcut.replace(at, name.first.size(), name.second);
        }
    }
    std::string compact;
    for (char c : shortcut)
    {
        if (c != ' ')
        {
            compact += c;
        }
    }
    return compact;
}

// The patterns of a file filter "description|pattern|description|pattern...".
std::vector<std::string> FilterPatterns(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start))
    {
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(text.substr(start));
    std::vector<std::string> patterns;
    for (size_t i = 1; i < parts.size(); i += 2)
    {
        patterns.push_back(parts[i]);
    }
    return patterns;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    {
        ++count;
    }
    return count;
}

// The English text of each key (the later pair of a key held twice).
std::map<std::string, std::string> EnglishTextsByKey()
{
    std::map<std::string, std::string> texts;
    for (const TextPair& pair : EnglishTexts)
    {
        texts[pair.key] = pair.text;
    }
    return texts;
}

TEST(TextTables, EnglishCatalogueHoldsItsPairsAndTwoKeysTwice)
{
    ASSERT_EQ(EnglishTexts.count, 992u);
    std::map<std::string, int> occurrences;
    for (const TextPair& pair : EnglishTexts)
    {
        ++occurrences[pair.key];
    }
    std::set<std::string> twice;
    for (const auto& entry : occurrences)
    {
        EXPECT_LE(entry.second, 2) << entry.first;
        if (entry.second == 2)
        {
            twice.insert(entry.first);
        }
    }
    EXPECT_EQ(twice, (std::set<std::string>{"&Address Book", "Set Default"}));
}

TEST(TextTables, EveryPairOfEveryLanguageKeepsTheCataloguesRules)
{
    const std::map<std::string, std::string> english = EnglishTextsByKey();
    for (const TableRules& rules : Rules())
    {
        SCOPED_TRACE(rules.code);
        if (rules.complete)
        {
            EXPECT_EQ(rules.table->count, rules.pairs);
        }
        else
        {
            EXPECT_LE(rules.table->count, rules.pairs);
        }
        std::set<std::string> keys;
        for (const TextPair& pair : *rules.table)
        {
            if (pair.key == nullptr)
            {
                continue;
            }
            const std::string key = pair.key;
            const std::string text = pair.text;
            SCOPED_TRACE(key);
            keys.insert(key);
            EXPECT_FALSE(text.empty());
            EXPECT_TRUE(IsValidUtf8(key) && IsValidUtf8(text));
            EXPECT_EQ(rules.missing.count(key), 0u) << "a key this table is known to lack";
            const auto found = english.find(key);
            ASSERT_NE(found, english.end()) << "not a key of the English catalogue";
            const std::string& reference = found->second;
            EXPECT_EQ(Placeholders(text), Placeholders(reference));
            if (!rules.ownShortcuts.count(key))
            {
                EXPECT_EQ(Shortcut(text, rules.keys), Shortcut(reference, {}));
            }
            // A file-type filter names a pattern in its description; other texts may hold a
            // '|' as a plain character (the allowed password characters).
            if (reference.find('|') != std::string::npos && reference.find("(*.") != std::string::npos)
            {
                EXPECT_EQ(FilterPatterns(text), FilterPatterns(reference));
            }
            EXPECT_LE(Mnemonics(text), rules.extraMnemonics.count(key) ? 2 : 1);
            EXPECT_EQ(Count(text, kSupportEmail), Count(reference, kSupportEmail));
        }
        if (rules.complete)
        {
            for (const auto& entry : english)
            {
                EXPECT_TRUE(keys.count(entry.first) || rules.missing.count(entry.first)) << entry.first;
            }
        }
    }
}

TEST(TextTables, SupportAddressStandsInEightMessages)
{
    int keys = 0;
    int texts = 0;
    for (const TextPair& pair : EnglishTexts)
    {
        keys += std::string(pair.key).find(kSupportEmail) != std::string::npos;
        texts += std::string(pair.text).find(kSupportEmail) != std::string::npos;
    }
    EXPECT_EQ(texts, 8);
    EXPECT_EQ(keys, 7); // one notice names the address only in its text
    EXPECT_NE(std::string(kSupportEmail).find('@'), std::string::npos);
}

} // namespace
