// Guards the language menu's switch: a language of the program is stored in the profile and
// made current; an index outside the program's languages stores nothing and leaves the
// current language as it is.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "config/config.h"
#include "gui/main/language_switch.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/temp_dir.h"

namespace
{

class LanguageSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.Path().empty());
        setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
        pieces_.Ensure<Language, Config>();
        ASSERT_TRUE(Config::GetInstance()->Load(dir_.File("profile.ini")));
    }
    void TearDown() override { pieces_.Clear(); }

    ClientPieces pieces_;
    TempDir dir_;
};

TEST_F(LanguageSwitchTest, EveryLanguageOfTheProgramIsStoredAndMadeCurrent)
{
    // From the last to the first, so that each step changes both values.
    for (int index = Language::kLanguageCount - 1; index >= 0; --index)
    {
        EXPECT_TRUE(LanguageSwitch::Select(index));
        EXPECT_EQ(Config::GetInstance()->GetLanguageIndex(), index);
        EXPECT_EQ(Language::GetInstance()->GetLanguageIndex(), index);
    }
}

TEST_F(LanguageSwitchTest, IndexOutsideTheLanguagesChangesNothing)
{
    ASSERT_TRUE(LanguageSwitch::Select(2));
    for (int index : {-1, Language::kLanguageCount, Language::kLanguageCount + 7})
    {
        EXPECT_FALSE(LanguageSwitch::Select(index)) << index;
        EXPECT_EQ(Config::GetInstance()->GetLanguageIndex(), 2) << index;
        EXPECT_EQ(Language::GetInstance()->GetLanguageIndex(), 2) << index;
    }
}

} // namespace
