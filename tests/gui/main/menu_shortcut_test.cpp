// Guards the shortcut text of menu labels: only texts that the toolkit reads as written, with a
// modifier or as F1-F12, reach it as a shortcut; over every menu key in all five languages no
// item binds a key without a modifier and no two items of one window bind the same key.
#include <wx/accel.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/menu_item.h"
#include "gui/dialogs/dialog.h"
#include "languages/service/language.h"
#include "languages/text_tables.h"
#include "support/client_pieces.h"

namespace
{

TEST(MenuShortcutTest, OnlyShortcutsTheToolkitReadsAsWrittenAreBindable)
{
    struct Case
    {
        const char* shortcut;
        bool bindable;
    };
    const Case cases[] = {
        {"Ctrl+I", true},      {"Ctrl+Shift+Z", true}, {"Ctrl++", true},    {"Ctrl+-", true},
        {"Alt-S", true},       {"Shift+F3", true},     {"Ctrl+Del", true},  {"F1", true},
        {"F12", true},         {"ctrl+q", true},       {"F13", false},      {"F0", false},
        {"I", false},          {"Z", false},           {"Del", false},      {"Strg + I", false},
        {"Strg+I", false},     {"Ctrl+Maj+Z", false},  {"Ctrl + I", false}, {"Alt + S", false},
        {"Ctrl+", false},      {"Ctrl+Entf", false},   {"", false},         {"Ctrl+I ", false},
        {"Umschalt+Z", false}, {"Ctrl+Ä", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shortcut);
        EXPECT_EQ(IsBindableShortcut(c.shortcut), c.bindable);
        const std::string label = std::string("&Item\t") + c.shortcut;
        EXPECT_EQ(ToolkitMenuLabel(label), c.bindable ? label : "&Item");
    }
    EXPECT_EQ(ToolkitMenuLabel("&Address book"), "&Address book");
}

// A translation whose shortcut the toolkit cannot read shows the key's shortcut instead.
TEST(MenuShortcutTest, AnUnreadableTranslatedShortcutShowsTheKeysShortcut)
{
    struct Case
    {
        const char* text;
        const char* key;
        const char* label;
    };
    const Case cases[] = {
        {"Anwendung &beenden\tStrg + Q", "&Quit Program\tCtrl+Q", "Anwendung &beenden\tCtrl+Q"},
        {"&Teilnehmer einladen...\tStrg + I", "&Invite Participant\tCtrl+I",
         "&Teilnehmer einladen...\tCtrl+I"},
        {"&Chat\tCtrl+T", "&Chat\tCtrl+T", "&Chat\tCtrl+T"},
        {"Ayuda\tF1", "Manual\tF1", "Ayuda\tF1"},
        {"Ver&größern\tStrg + Z", "Scale up\tStrg", "Ver&größern"},
        {"Kontakte", "Contact&s", "Kontakte"},
        {"Kontakte\tStrg + K", "Contact&s", "Kontakte"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolkitMenuLabel(c.text, c.key), c.label);
    }
}

// The menus whose items carry shortcut texts, each key with the window that shows it.
const std::map<std::string, std::vector<std::string>> kWindows = {
    {"main window",
     {"&Invite Participant\tCtrl+I", "&Quit Program\tCtrl+Q", "&Chat\tCtrl+T", "&Quick Dial",
      "Arrange again\tCtrl+Y", "Sho&w All\tCtrl+L", "Manual\tF1"}},
    {"video window",
     {"Small video window\tCtrl+1", "Medium video window\tCtrl+2", "Large video window\tCtrl+3",
      "Scale up\tCtrl++", "Scale down\tCtrl+-", "Show All\tCtrl+L", "Arrange again\tCtrl+Y",
      "Close window\tCtrl+W"}},
    {"address book", {"&Close\tCtrl+W", "&Add Contact\tCtrl+N"}},
};

class MenuKeysTest : public ::testing::Test
{
protected:
    void SetUp() override { pieces_.Make<Language>(); }
    void TearDown() override { pieces_.Clear(); }

    ClientPieces pieces_;
};

TEST_F(MenuKeysTest, EveryMenuKeyInEveryLanguageBindsSafely)
{
    // Every key of the catalogue whose text has a shortcut part in some language is listed above.
    std::set<std::string> listed;
    for (const auto& [window, keys] : kWindows)
        listed.insert(keys.begin(), keys.end());
    for (const TextTable* table : {&EnglishTexts, &GermanTexts, &SpanishTexts, &FrenchTexts, &PolishTexts})
    {
        for (const TextPair& pair : *table)
        {
            if (std::string(pair.text).find('\t') != std::string::npos)
            {
                EXPECT_TRUE(listed.count(pair.key)) << pair.key;
            }
        }
    }

    int englishBound = 0;
    std::map<int, int> shown; // bound entries by language
    for (int language = 0; language < Language::kLanguageCount; ++language)
    {
        Language::GetInstance()->SetLanguage(language);
        for (const auto& [window, keys] : kWindows)
        {
            std::map<std::pair<int, int>, std::string> bound;
            for (const std::string& key : keys)
            {
                SCOPED_TRACE(std::to_string(language) + " " + window + " " + key);
                const std::string label = ToolkitMenuLabel(Language::GetInstance()->Translate(key), key);
                const size_t tab = label.find('\t');
                if (tab == std::string::npos)
                    continue;
                wxAcceleratorEntry entry;
                ASSERT_TRUE(entry.FromString(ToWx(label)));
                const bool functionKey = entry.GetKeyCode() >= WXK_F1 && entry.GetKeyCode() <= WXK_F12;
                EXPECT_TRUE(entry.GetFlags() != wxACCEL_NORMAL || functionKey);
                const auto binding = std::make_pair(entry.GetFlags(), entry.GetKeyCode());
                EXPECT_EQ(bound.count(binding), 0u) << "also bound by " << bound[binding];
                bound[binding] = key;
                if (language == 0)
                    ++englishBound;
                ++shown[language];
            }
        }
    }
    // All English shortcut texts are in the toolkit's words: each of them is bound.
    EXPECT_EQ(englishBound, 16);
    // Every language shows at least the shortcuts of the English entries.
    for (int language = 0; language < Language::kLanguageCount; ++language)
    {
        EXPECT_GE(shown[language], englishBound) << language;
    }
}

} // namespace
