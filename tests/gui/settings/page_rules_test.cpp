// The options pages' rules that need no window: a stored chat size outside the offered list
// loads as 11 and a stored prefix other than 1 or 2 as none; the notification masters enable
// the visual boxes and only the first three rows' sound boxes; each reminder notice of the
// settings names its own reminder row; a page made to refuse (test builds) writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/subject/aspects.h"
#include "gui/settings/chat_panel.h"
#include "gui/settings/notification_panel.h"
#include "gui/settings/settings_page.h"

namespace
{

TEST(ChatPageRules, StoredSizesLoadAsOfferedOrEleven)
{
    const struct
    {
        int stored;
        int loaded;
    } cases[] = {{8, 8},   {10, 10}, {24, 24}, {48, 48}, {15, 11},
                 {60, 11}, {7, 11},  {0, 11},  {-3, 11}, {49, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(ChatPanel::LoadedSize(c.stored), c.loaded) << c.stored;
    EXPECT_EQ(ChatPanel::SizeList().size(), 18u);
}

TEST(ChatPageRules, StoredPrefixShowsItsButtonOrNone)
{
    const struct
    {
        int stored;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ChatPanel::LoadedPrefix(c.stored), c.shown) << c.stored;
}

TEST(NotificationPageRules, MastersEnableTheirBoxes)
{
    for (int row = 0; row < NotificationPanel::kRowCount; ++row)
    {
        EXPECT_TRUE(NotificationPanel::VisualEnabled(true));
        EXPECT_FALSE(NotificationPanel::VisualEnabled(false));
        EXPECT_EQ(NotificationPanel::SoundEnabled(row, true), row < 3) << row;
        EXPECT_FALSE(NotificationPanel::SoundEnabled(row, false)) << row;
    }
}

TEST(NotificationPageRules, EachReminderNoticeNamesItsRow)
{
    const struct
    {
        int32_t aspect;
        int row;
    } cases[] = {{Aspect::AskOrHintQuitOrHide, 0},
                 {Aspect::AskOrHintHideVorlan, 1},
                 {Aspect::AskOrHintCloseProgram, 2},
                 {Aspect::AskOrHintLeaveConferenceOnQuit, 3},
                 {Aspect::AskOrHintMaxInvitationCount, 4},
                 {Aspect::AskOrHintResetStunServerList, 5},
                 {Aspect::DisplayNameRule, -1},
                 {Aspect::SettingChanged, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NotificationPanel::ReminderForAspect(c.aspect), c.row) << c.aspect;
}

class CountingPage : public SettingsPage
{
public:
    void Write() override { ++writes; }
    void Cancel() override {}
    int writes = 0;
};

TEST(SettingsPageRefusal, APageMadeToRefuseWritesNothing)
{
    CountingPage page;
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(page.writes, 1);
    page.SetRefusalForTest("Invalid port");
    EXPECT_EQ(page.Check(), "Invalid port");
    EXPECT_FALSE(page.Apply());
    EXPECT_EQ(page.writes, 1);
    page.SetRefusalForTest("");
    EXPECT_TRUE(page.Check().empty());
}

} // namespace
