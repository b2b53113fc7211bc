// Guards the language service: the default language from the locale variables, the language
// codes and names, the lookup over the built-in tables with its fall-backs to English, German
// and the key, the switch that tells every attached control, and lookups during a switch.
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "languages/service/language.h"
#include "support/client_pieces.h"

namespace
{

// Tests below add texts, switch the language and attach observers, so each one needs its own
// service, or leftovers from one would change the results of the next.
class LanguageTest : public ::testing::Test
{
protected:
    // A fresh service for each test.
    void SetUp() override { pieces_.Make<Language>(); }
    void TearDown() override { pieces_.Clear(); }

    ClientPieces pieces_;
};

TEST_F(LanguageTest, DefaultIndexFromTheLocale)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        // Position in the order that CodesAndNames checks: 0 en, 1 de, 2 es, 3 fr, 4 pl.
        int index;
    };
    // An empty variable counts as unset, and LC_ALL goes before LC_MESSAGES, which goes before
    // LANG: fr_FR in LC_ALL with de_DE in LANG gives 3. The language part decides in either case
    // and with or without a territory, so FR_fr gives 3 and de@euro gives 1. It has to match as a
    // whole: deu is not taken for de and falls back to 0, as sv_SE, C and POSIX do.
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", 1},
        {"", "", "de_AT.UTF-8", 1},
        {"", "", "de_CH", 1},
        {"", "", "de_LI", 1},
        {"", "", "de_LU.UTF-8", 1},
        {"", "", "de_BE", 1},
        {"fr_FR", "", "de_DE", 3},
        {"", "", "fr_CA.UTF-8", 3},
        {"", "", "fr_BE", 3},
        {"", "", "fr_CH", 3},
        {"", "", "fr_LU", 3},
        {"", "", "fr_MC", 3},
        {"", "es_ES.UTF-8", "de", 2},
        {"", "", "es_MX.UTF-8", 2},
        {"", "", "es_AR", 2},
        {"", "", "es_US.UTF-8", 2},
        {"", "", "es_PR", 2},
        {"", "", "es_VE", 2},
        {"", "", "pl", 4},
        {"", "", "pl_PL.UTF-8", 4},
        {"", "", "en_GB.UTF-8", 0},
        {"", "", "en_US", 0},
        {"", "", "en_AU", 0},
        {"", "", "C", 0},
        {"", "", "POSIX", 0},
        {"", "", "sv_SE", 0},
        {"", "", "deu", 0},
        {"", "", "", 0},
        {"", "", "de@euro", 1},
        {"", "", "FR_fr", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.all) + "|" + c.messages + "|" + c.lang);
        // The last argument makes setenv overwrite, so neither the previous row nor the locale of
        // the machine running the test shows through.
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Language::GetDefaultLanguageIndex(), c.index);
    }
    // Removed variables are a different input from empty ones, since getenv then returns null;
    // English is expected here too.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_EQ(Language::GetDefaultLanguageIndex(), 0);
}

TEST_F(LanguageTest, CodesAndNames)
{
    const char* codes[] = {"en", "de", "es", "fr", "pl"};
    const char* names[] = {"English", "Deutsch", "Español", "Français", "Polski"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Language::GetLanguageCode(i), codes[i]);
        EXPECT_EQ(Language::GetLanguageName(i), names[i]);
    }
    // The two indexes just outside 0 to 4 give the English code instead of reading past the table.
    EXPECT_EQ(Language::GetLanguageCode(-1), "en");
    EXPECT_EQ(Language::GetLanguageCode(5), "en");
}

TEST_F(LanguageTest, LookupOverTheBuiltInTables)
{
    Language* language = Language::GetInstance();
    struct Case
    {
        int index;
        const char* key;
        const char* text;
    } cases[] = {
        // A key whose English text differs from the key.
        {0, "&Invite Participant\tCtrl+I", "&Invite participant...\tCtrl+I"},
        {1, "&Invite Participant\tCtrl+I", "&Teilnehmer einladen...\tStrg + I"},
        // Keys held twice: the later text serves every caller.
        {0, "&Address Book", "&Address book"},
        {1, "&Address Book", "&Adressbuch"},
        {1, "Set Default", "Auf Vorgabe setzen"},
        // Keys that differ only in a trailing blank or in case are different keys.
        {1, "Port: ", "Port: "},
        // A key no table holds comes back unchanged.
        {3, "no such key at all", "no such key at all"},
        {0, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.key);
        language->SetLanguage(c.index);
        EXPECT_EQ(language->Translate(c.key), c.text);
    }
}

TEST_F(LanguageTest, EmptyTextsFallThroughToEnglishThenGermanThenTheKey)
{
    Language* language = Language::GetInstance();
    // The empty Spanish text counts as missing. With both fall-backs filled, the result shows that
    // English is asked before German.
    language->AddText(2, "both", "");
    language->AddText(0, "both", "both-en");
    language->AddText(1, "both", "both-de");
    language->AddText(1, "german only", "german-de");
    // Empty in both fall-back languages, so the lookup ends at the key and a label does not turn
    // blank.
    language->AddText(0, "empty everywhere", "");
    language->AddText(1, "empty everywhere", "");
    language->SetLanguage(2);
    EXPECT_EQ(language->Translate("both"), "both-en");
    EXPECT_EQ(language->Translate("german only"), "german-de");
    EXPECT_EQ(language->Translate("empty everywhere"), "empty everywhere");
    language->SetLanguage(0);
    EXPECT_EQ(language->Translate("german only"), "german-de"); // English lacks it
}

// Counts the switches it is told of, and records the order of the observers told.
class SwitchWatcher : public Observer
{
public:
    SwitchWatcher(std::vector<int>& order, int tag) : order_(order), tag_(tag) {}
    void Update() override { order_.push_back(tag_); }

private:
    // Shared by the watchers of one test, so the vector must outlive them; the tags then show who
    // was told first.
    std::vector<int>& order_;
    int tag_;
};

TEST_F(LanguageTest, SwitchTellsEveryControlFromTheLastAttachedAndIgnoresOtherIndexes)
{
    Language* language = Language::GetInstance();
    std::vector<int> order;
    SwitchWatcher first(order, 1), second(order, 2), third(order, 3);
    language->Attach(&first);
    language->Attach(&second);
    language->Attach(&third);
    language->SetLanguage(1);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(language->GetLanguageCode(), "de");
    // Emptied so that the next check sees only what the two refused indexes cause.
    order.clear();
    language->SetLanguage(-1);
    language->SetLanguage(5);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(language->GetLanguageIndex(), 1);
    language->SetLanguage(1); // the same index again copies and tells again
    EXPECT_EQ(order.size(), 3u);
    // The watchers live on this stack frame while the service lasts until TearDown, so they are
    // detached before they go out of scope.
    language->Detach(&first);
    language->Detach(&second);
    language->Detach(&third);
}

TEST_F(LanguageTest, LookupsDuringSwitchesSeeOneLanguageOrTheOther)
{
    Language* language = Language::GetInstance();
    const std::string key = "&Invite Participant\tCtrl+I";
    const std::string english = "&Invite participant...\tCtrl+I";
    const std::string german = "&Teilnehmer einladen...\tStrg + I";
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop)
                {
                    // One result is kept for both comparisons; two separate lookups could fall on
                    // either side of a switch and report a false mismatch.
                    const std::string text = language->Translate(key);
                    if (text != english && text != german)
                    {
                        ++wrong;
                    }
                }
            });
    }
    for (int i = 0; i < 300; ++i)
    {
        // Alternates English for even i and German for odd i, 150 switches to each, while the
        // readers keep looking up.
        language->SetLanguage(i % 2);
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers)
    {
        // Joining first makes the count final and keeps the captured locals alive while readers
        // use them; destroying a thread that is still joinable would end the program.
        reader.join();
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
