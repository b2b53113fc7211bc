// Guards the language service: the default language from the locale variables, the
// language codes and names, and the look-up that falls back to English, German and the key.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "mods/gui/main/language/language.h"

namespace
{

TEST(LanguageTest, DefaultIndexFromTheLocale)
{
    // Row of locale variables with the expected index. LC_ALL beats LC_MESSAGES, which beats LANG,
    // and an empty one is passed over: "fr_FR", "", "de_DE" would give 3.
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        int index;
    };
    // The part before "_", "." or "@" is matched whatever its case, so "de@euro" gives 1 and
    // "FR_fr" gives 3. It must match whole: "deu" gives 0, as does the unsupported "sv_SE".
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", 1},   {"fr_FR", "", "de_DE", 3},
        {"", "es_ES.UTF-8", "de", 2}, {"", "", "pl", 4},
        {"", "", "en_GB.UTF-8", 0},   {"", "", "C", 0},
        {"", "", "POSIX", 0},         {"", "", "sv_SE", 0},
        {"", "", "deu", 0},           {"", "", "", 0},
        {"", "", "de@euro", 1},       {"", "", "FR_fr", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.all) + "|" + c.messages + "|" + c.lang);
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Language::GetDefaultLanguageIndex(), c.index);
    }
    // Removes the last row's values, so that the check below covers unset variables, not just
    // empty ones.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_EQ(Language::GetDefaultLanguageIndex(), 0);
}

TEST(LanguageTest, CodesAndNames)
{
    const char* codes[] = {"en", "de", "es", "fr", "pl"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Language::GetLanguageCode(i), codes[i]);
    // One step outside either end of 0 to 4 gives English.
    EXPECT_EQ(Language::GetLanguageCode(-1), "en");
    EXPECT_EQ(Language::GetLanguageCode(5), "en");
    EXPECT_EQ(Language::GetLanguageName(1), "Deutsch");
    EXPECT_EQ(Language::GetLanguageName(3), "Français");
}

TEST(LanguageTest, TranslateFallsBackToEnglishGermanThenTheKey)
{
    Language* language = Language::GetInstance();
    language->AddText(0, "both", "both-en");
    language->AddText(1, "both", "both-de");
    language->AddText(2, "spanish", "spanish-es");
    language->AddText(1, "german only", "german-de");

    language->SetLanguage(1);
    EXPECT_EQ(language->GetLanguageIndex(), 1);
    EXPECT_EQ(language->GetLanguageCode(), "de");
    EXPECT_EQ(language->Translate("both"), "both-de");
    language->SetLanguage(2);
    EXPECT_EQ(language->Translate("spanish"), "spanish-es");
    // Spanish lacks this key, and English is tried before German, so "both-de" must not appear.
    EXPECT_EQ(language->Translate("both"), "both-en");
    EXPECT_EQ(language->Translate("german only"), "german-de");
    EXPECT_EQ(language->Translate("Another VORLAN instance is already running, aborting."),
              "Another VORLAN instance is already running, aborting.");

    // Indexes outside the languages change nothing.
    language->SetLanguage(-1);
    // 5 is one past the last index, so Spanish (2) stays selected.
    language->SetLanguage(5);
    EXPECT_EQ(language->GetLanguageIndex(), 2);
    // The instance is shared by the process. Deleting it drops the added texts, so the fresh one
    // returns the key.
    Language::DeleteInstance();
    EXPECT_EQ(Language::GetInstance()->Translate("both"), "both");
}

} // namespace
