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
        {"en", &EnglishTexts, 1001, true, {}, {}, {}, {}},
        {"de",
         &GermanTexts,
         1001,
         true,
         {},
         {"Information and Statistics"},
         {{"Strg", "Ctrl"}, {"Umschalt", "Shift"}},
         {}},
        {"es",
         &SpanishTexts,
         999,
         true,
         {"Main Speaker", kNotCorrect},
         {"Information and Statistics"},
         {},
         {}},
        {"pl", &PolishTexts, 1000, true, {kNotCorrect}, {"Show All Participants"}, {}, {}},
        {"fr", &FrenchTexts, 1000, true, {kNotCorrect}, {}, {{"Maj", "Shift"}}, {"&Quick Dial"}},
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
    ASSERT_EQ(EnglishTexts.count, 1001u);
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

// The text of the n-th pair (from 0) of a key in a table, or "(absent)".
std::string NthText(const TextTable& table, const std::string& key, int n)
{
    for (const TextPair& pair : table)
    {
        if (pair.key == key && n-- == 0)
        {
            return pair.text;
        }
    }
    return "(absent)";
}

// Rows that the translations must hold exactly as their languages' lists give them (written
// here by hand): the keys held twice at both places, shortcuts, filters, blanks at either end,
// doubled mnemonics and placeholders in sentences that put them in another order of words.
TEST(TextTables, GivenRowsAreHeldByteForByte)
{
    struct Row
    {
        const TextTable* table;
        const char* key;
        int occurrence;
        const char* text;
    };
    const char* const logFilter =
        "VORLAN conference log files (*.hst) | *.bmp|Text files (*.txt) |*.txt|All files|*.+";
    const Row rows[] = {
        {&GermanTexts, "&Address Book", 0, "&Adressbuch..."},
        {&GermanTexts, "&Address Book", 1, "&Adressbuch"},
        {&GermanTexts, "Set Default", 0, "Standardwerte setzen"},
        {&GermanTexts, "Set Default", 1, "Auf Vorgabe setzen"},
        {&GermanTexts, "Scale down\tCtrl+-", 0, "Ver&kleinern\tStrg + Umschalt + Z"},
        {&GermanTexts, "Ctrl + ", 0, "Strg + "},
        {&GermanTexts, "Information and Statistics", 0, "&Informationen und Statisti&k..."},
        {&GermanTexts, logFilter, 0,
         "VORLAN Konferenzdateien (*.hst)|*.hst|Textdateien (*.txt)|*.txt|Alle Dateien|*.*"},
        {&GermanTexts, "%i kbit/s %3.1f frames/s sending to %i client(s)", 0,
         "%i kbit/s %3.1f frames/s werden zu %i Teilnehmer(n) gesendet"},
        {&GermanTexts, "User account", 0, " Benutzerkonto "},
        {&GermanTexts, "Abort invitation to %s", 0, "Einladung an %s abgebrochen "},
        {&GermanTexts, "SIP Registrar: ", 0, "Registrar: "},
        {&SpanishTexts, "&Address Book", 0, "&Libreta de direcciones"},
        {&SpanishTexts, "&Address Book", 1, "Libreta de direcciones"},
        {&SpanishTexts, "Set Default", 1, "Aplicar valores por defecto"},
        {&SpanishTexts, "Large video window\tCtrl+3", 0, "Ventana de vídeo grande \tCtrl+3"},
        {&SpanishTexts, "Download Rate", 0, "Tasa de-\ndescarga "},
        {&SpanishTexts, "Shift + ", 0, "Mayús + "},
        {&SpanishTexts, "Login error (no. %d)", 0, "Error de registro (nº %d)"},
        {&SpanishTexts, "[Default]", 0, "Predeterminado"},
        {&SpanishTexts,
         "Address book \"%s\" is currently used by profiles\n%s.\nDo you really want to delete this address "
         "book?",
         0,
         "Los siguientes perfiles utilizan la libreta de direcciones \"%s\":\n%s.\n¿Desea realmente "
         "eliminarla?"},
        {&SpanishTexts, logFilter, 0,
         "Historial de conferencias de VORLAN(*.hst)|*.hst|Archivos de texto (*.txt)|*.txt|Todos los "
         "archivos|*.*"},
        {&PolishTexts, "&Address Book", 1, "Książka &adresowa"},
        {&PolishTexts, "Set Default", 0, "Ustaw wartości standardowe"},
        {&PolishTexts, "Set Default", 1, "Ustaw domyślnie"},
        {&PolishTexts, "Show All Participants", 0, "P&okaż wszystkich &uczestników"},
        {&PolishTexts, "The following persons could not be invited: ", 0,
         "Następujące osoby nie mogły zostać zaproszone: \n"},
        {&PolishTexts, "Incoming group chat message from: '%s'", 0,
         "Przychodząca czatowa wiadomość grupowa od %s - ''%s''"},
        {&PolishTexts, "[HH:MM:SS]", 0, "(GG:MM:SS)"},
        {&PolishTexts, "Address Book\nManage contacts", 0, "Książka adresowa"},
        {&PolishTexts, "Upload Rate", 0, "Upload-\nRate"},
        {&PolishTexts, logFilter, 0,
         "VORLAN Pliki konferencyjne (*.hst)|*.hst|Pliki tekstowe (*.txt)|*.txt|Wszystkie pliki|*.*"},
        {&FrenchTexts, "&Address Book", 1, "Carnet d'&adresses"},
        {&FrenchTexts, "Set Default", 0, "Utiliser les valeurs par défaut"},
        {&FrenchTexts, "Set Default", 1, "Régler par défaut"},
        {&FrenchTexts, "&Quick Dial", 0, "&Numérotation abrégée\tCtrl+2"},
        {&FrenchTexts, "Scale down\tCtrl+-", 0, "Réd&uire\tCtrl+Maj+Z"},
        {&FrenchTexts, "FTM_TOO_LARGE", 0,
         "Une erreur est survenue lors du transfert de %s.\n\nLe fichier \n    %s\nest trop grand. La taille "
         "maximale du "
         "fichier\nest de %d Mo."},
        {&FrenchTexts, " more participants", 0, " autres participants"},
        {&FrenchTexts, "Ctrl + Enter", 0, "Ctrl + Entrée"},
        {&FrenchTexts, "Reinvitation message plural", 0,
         "Je participe déjà à une conférence\navec %d autres personnes.\n\nSouhaitez-vous aussi y participer "
         "?"},
        {&FrenchTexts, "&Options", 0, "&Options..."},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(NthText(*row.table, row.key, row.occurrence), row.text)
            << row.key << " #" << row.occurrence;
    }
}

} // namespace
