// The options window's protocol: a disabled Apply asks no page; every page validates before any
// page writes, so a refusing page (at any place of the apply order) leaves every setting as it
// was and is reported with its message; a page's change enables Apply; OK hides only after a
// successful apply; kiosk mode writes nothing on OK or Apply; Cancel and LoadConfig ask the
// pages in their own orders and disable Apply; the close box keeps the unapplied state.
#include "gui/settings/options_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/settings/settings_page.h"

namespace
{

// A page that records what the window asked of it in one shared journal.
class RecordingPage : public SettingsPage
{
public:
    RecordingPage(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal)
    {
    }

    std::string ValidateChanges() override
    {
        journal_.push_back("validate " + name_);
        return refusal_;
    }
    void Write() override { journal_.push_back("write " + name_); }
    void Cancel() override { journal_.push_back("cancel " + name_); }
    void LoadConfig() override { journal_.push_back("load " + name_); }

    void Refuse(const std::string& message) { refusal_ = message; }
    void UserChanged() { NotifyChanged(); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
    std::string refusal_;
};

const char* const kNames[kOptionsPageCount] = {"general", "network", "sip",  "language",
                                               "video",   "audio",   "chat", "notification"};

class OptionsModelTest : public ::testing::Test
{
protected:
    explicit OptionsModelTest(bool kiosk = false) { Make(kiosk); }

    void Make(bool kiosk)
    {
        OptionsModel::Surroundings around;
        around.saveSettings = [this] { journal_.push_back("save"); };
        around.applyEnabledChanged = [this](bool enabled) { applyShown_ = enabled; };
        around.stopAudioTests = [this] { journal_.push_back("stop tests"); };
        model_ = std::make_unique<OptionsModel>(std::move(around), kiosk);
        pages_.clear();
        for (int index = 0; index < kOptionsPageCount; ++index)
        {
            pages_.push_back(std::make_unique<RecordingPage>(kNames[index], journal_));
            model_->SetPage(static_cast<OptionsPage>(index), pages_.back().get());
        }
    }

    RecordingPage& Page(OptionsPage page) { return *pages_[static_cast<size_t>(page)]; }

    std::vector<std::string> Journal(const char* verb) const
    {
        std::vector<std::string> names;
        const std::string prefix = std::string(verb) + " ";
        for (const std::string& line : journal_)
        {
            if (line.rfind(prefix, 0) == 0)
                names.push_back(line.substr(prefix.size()));
        }
        return names;
    }

    std::vector<std::string> journal_;
    std::vector<std::unique_ptr<RecordingPage>> pages_;
    std::unique_ptr<OptionsModel> model_;
    bool applyShown_ = false;
};

const std::vector<std::string> kApplyOrder = {"general", "network", "language",     "video",
                                              "audio",   "chat",    "notification", "sip"};

TEST_F(OptionsModelTest, ApplyWhileDisabledAsksNoPageAndStaysDisabled)
{
    EXPECT_TRUE(model_->Apply().applied);
    EXPECT_TRUE(journal_.empty());
    EXPECT_FALSE(model_->IsApplyEnabled());
}

TEST_F(OptionsModelTest, AChangeOnAnyPageEnablesApply)
{
    for (int index = 0; index < kOptionsPageCount; ++index)
    {
        model_->EnableApply(false);
        pages_[index]->UserChanged();
        EXPECT_TRUE(model_->IsApplyEnabled()) << kNames[index];
        EXPECT_TRUE(applyShown_) << kNames[index];
    }
}

TEST_F(OptionsModelTest, ApplyValidatesEveryPageThenWritesInOrderAndSavesOnce)
{
    Page(OptionsPage::Chat).UserChanged();
    const OptionsApplyResult result = model_->Apply();
    EXPECT_TRUE(result.applied);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(Journal("validate"), kApplyOrder);
    EXPECT_EQ(Journal("write"), kApplyOrder);
    // No page writes before the last one has validated, and the settings are saved after the
    // last write.
    EXPECT_EQ(journal_[kOptionsPageCount - 1], "validate sip");
    EXPECT_EQ(journal_.back(), "save");
    EXPECT_FALSE(model_->IsApplyEnabled());
    EXPECT_FALSE(applyShown_);
}

// A refusal at any place of the apply order: nothing is written (also by the pages before it),
// Apply stays enabled and the refusing page is named with its message.
TEST_F(OptionsModelTest, ARefusingPageAnywhereLeavesEverySettingUnwritten)
{
    for (size_t place = 0; place < kApplyOrder.size(); ++place)
    {
        Make(false);
        journal_.clear();
        const OptionsPage refusing = OptionsModel::ApplyOrder()[place];
        Page(refusing).Refuse("Bad value");
        Page(OptionsPage::General).UserChanged();

        const OptionsApplyResult result = model_->Apply();
        SCOPED_TRACE(kApplyOrder[place]);
        EXPECT_FALSE(result.applied);
        EXPECT_TRUE(result.refused);
        EXPECT_EQ(result.refusedPage, refusing);
        EXPECT_EQ(result.message, "Bad value");
        EXPECT_TRUE(Journal("write").empty());
        EXPECT_EQ(Journal("validate"),
                  std::vector<std::string>(kApplyOrder.begin(), kApplyOrder.begin() + place + 1));
        EXPECT_TRUE(Journal("save").empty());
        EXPECT_TRUE(model_->IsApplyEnabled());

        // OK keeps the window open with the refusal; once the page accepts, OK writes and hides.
        OptionsApplyResult okResult;
        EXPECT_FALSE(model_->Ok(&okResult));
        EXPECT_EQ(okResult.refusedPage, refusing);
        EXPECT_TRUE(Journal("write").empty());
        Page(refusing).Refuse("");
        EXPECT_TRUE(model_->Ok());
        EXPECT_EQ(Journal("write"), kApplyOrder);
    }
}

TEST_F(OptionsModelTest, OkAppliesStopsTheTestsAndHides)
{
    Page(OptionsPage::Language).UserChanged();
    EXPECT_TRUE(model_->Ok());
    EXPECT_EQ(Journal("write"), kApplyOrder);
    EXPECT_EQ(journal_.back(), "stop tests");
    EXPECT_FALSE(model_->IsApplyEnabled());
}

class KioskOptionsModelTest : public OptionsModelTest
{
protected:
    KioskOptionsModelTest() : OptionsModelTest(true) {}
};

TEST_F(KioskOptionsModelTest, OkAndApplyWriteNothing)
{
    Page(OptionsPage::General).UserChanged();
    EXPECT_TRUE(model_->ApplyButton().applied);
    EXPECT_TRUE(model_->Ok());
    EXPECT_TRUE(Journal("validate").empty());
    EXPECT_TRUE(Journal("write").empty());
    EXPECT_TRUE(Journal("save").empty());
    EXPECT_EQ(journal_, std::vector<std::string>{"stop tests"});
}

TEST_F(OptionsModelTest, CancelAsksEveryPageInItsOrderAndDisablesApply)
{
    Page(OptionsPage::Sip).UserChanged();
    model_->Cancel();
    const std::vector<std::string> cancelOrder = {"general", "network",      "language", "video",
                                                  "audio",   "notification", "chat",     "sip"};
    EXPECT_EQ(Journal("cancel"), cancelOrder);
    EXPECT_TRUE(Journal("write").empty());
    EXPECT_EQ(journal_.back(), "stop tests");
    EXPECT_FALSE(model_->IsApplyEnabled());
}

TEST_F(OptionsModelTest, LoadConfigAsksTheSelfLoadingPagesAndDisablesApply)
{
    Page(OptionsPage::Video).UserChanged();
    model_->LoadConfig();
    // The video and audio pages are filled by their own controllers; the User account page's
    // names come last.
    const std::vector<std::string> loadOrder = {"general",      "network",  "chat",
                                                "notification", "language", "sip"};
    EXPECT_EQ(Journal("load"), loadOrder);
    EXPECT_FALSE(model_->IsApplyEnabled());
}

TEST_F(OptionsModelTest, CloseKeepsTheUnappliedChanges)
{
    Page(OptionsPage::General).UserChanged();
    model_->Close();
    EXPECT_TRUE(model_->IsApplyEnabled());
    EXPECT_TRUE(Journal("write").empty());
    EXPECT_TRUE(Journal("cancel").empty());
    EXPECT_EQ(journal_, std::vector<std::string>{"stop tests"});
}

TEST_F(OptionsModelTest, AbsentPagesAreSkipped)
{
    for (int index = 0; index < kOptionsPageCount; ++index)
    {
        if (static_cast<OptionsPage>(index) != OptionsPage::Language)
            model_->SetPage(static_cast<OptionsPage>(index), nullptr);
    }
    // A page no longer set no longer enables Apply.
    Page(OptionsPage::Chat).UserChanged();
    EXPECT_FALSE(model_->IsApplyEnabled());
    Page(OptionsPage::Language).UserChanged();
    EXPECT_TRUE(model_->Apply().applied);
    EXPECT_EQ(Journal("write"), std::vector<std::string>{"language"});
}

TEST(OptionsPageTable, CommandsNameTheirPagesAndPlaces)
{
    struct Case
    {
        int command;
        OptionsPage page;
        int position;
        const char* titleKey;
    };
    const Case cases[] = {
        {200, OptionsPage::General, 0, "General Settings"},
        {201, OptionsPage::Network, 2, "Network Settings"},
        {202, OptionsPage::Sip, 1, "Sip Settings"},
        {203, OptionsPage::Language, 5, "Language Settings"},
        {204, OptionsPage::Video, 3, "Video Settings"},
        {205, OptionsPage::Audio, 4, "Audio Settings"},
        {206, OptionsPage::Chat, 6, "Chat Settings"},
        {207, OptionsPage::Notification, 7, "Notification Settings"},
    };
    for (const Case& c : cases)
    {
        const OptionsPageRow* row = FindOptionsPageByCommand(c.command);
        ASSERT_NE(row, nullptr) << c.command;
        EXPECT_EQ(row->page, c.page);
        EXPECT_EQ(row->position, c.position);
        EXPECT_STREQ(row->titleKey, c.titleKey);
        EXPECT_EQ(GetOptionsPageRow(c.page).command, c.command);
    }
    EXPECT_EQ(FindOptionsPageByCommand(199), nullptr);
    EXPECT_EQ(FindOptionsPageByCommand(208), nullptr);

    OptionsModel model({}, false);
    EXPECT_EQ(model.GetCurrentCommand(), 200);
    EXPECT_TRUE(model.SelectCommand(203));
    EXPECT_FALSE(model.SelectCommand(208));
    EXPECT_EQ(model.GetCurrentCommand(), 203);
}

} // namespace
