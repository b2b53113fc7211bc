// Profile and book actions on a real configuration in a fresh data folder: activating a profile
// whose first-run wizard is not finished switches back and removes it, one that is finished (or
// without a wizard to run) stays active and config.ini names it at once; the fallback of a
// removal is a profile whose settings file exists; a duplicate is a byte copy sharing the book;
// a book duplicate is a byte copy listed in config.ini, and a failed copy leaves no book behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/book_manager.h"
#include "gui/profiles/profile_actions.h"

using namespace config_test;

namespace
{

class ProfileActionsTest : public DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        ASSERT_TRUE(Global()->Load());
        pieces_.Make<AddressBookModel>();
    }
    void TearDown() override
    {
        SetProfileWizardRunner(nullptr);
        pieces_.End<AddressBookModel>();
        DataDirectoryTest::TearDown();
    }
    GlobalConfig* Global() { return StartedGlobal(); }
    std::string ConfigIni() { return ReadTextFile(dataDir_ + "/config.ini"); }
};

TEST_F(ProfileActionsTest, AnUnfinishedWizardRollsTheSwitchBack)
{
    const int32_t first = Global()->GetActiveProfileId();
    const int32_t fresh = NewProfile(*Global());
    ASSERT_GE(fresh, 0);
    const std::string file = dataDir_ + Global()->FindProfile(fresh)->GetFile();
    ASSERT_TRUE(Exists(file));
    int32_t askedPage = -1;
    SetProfileWizardRunner(
        [&askedPage](int32_t page)
        {
            askedPage = page;
            return false;
        });
    EXPECT_FALSE(ActivateProfile(*Global(), fresh));
    EXPECT_EQ(askedPage, 0);
    EXPECT_EQ(Global()->GetActiveProfileId(), first);
    EXPECT_EQ(Global()->FindProfile(fresh), nullptr);
    EXPECT_FALSE(Exists(file));
}

TEST_F(ProfileActionsTest, AFinishedWizardOrNoneKeepsTheProfileAndConfigIniNamesIt)
{
    for (bool withWizard : {true, false})
    {
        const int32_t fresh = NewProfile(*Global());
        if (withWizard)
        {
            SetProfileWizardRunner([](int32_t) { return true; });
        }
        else
        {
            SetProfileWizardRunner(nullptr);
        }
        ASSERT_TRUE(ActivateProfile(*Global(), fresh)) << withWizard;
        EXPECT_EQ(Global()->GetActiveProfileId(), fresh);
        EXPECT_NE(ConfigIni().find("active_profile=" + std::to_string(fresh)), std::string::npos)
            << ConfigIni();
    }
}

TEST_F(ProfileActionsTest, TheFallbackIsAProfileWhoseFileExists)
{
    const int32_t first = Global()->GetActiveProfileId();
    const int32_t second = NewProfile(*Global());
    const int32_t third = NewProfile(*Global());
    EXPECT_EQ(FindFallbackProfile(*Global(), first), second);
    ASSERT_EQ(unlink((dataDir_ + Global()->FindProfile(second)->GetFile()).c_str()), 0);
    EXPECT_EQ(FindFallbackProfile(*Global(), first), third);
    EXPECT_EQ(FindFallbackProfile(*Global(), third), first);
}

TEST_F(ProfileActionsTest, ADuplicateCopiesTheSettingsAndSharesTheBook)
{
    const std::string settings = "[app]\nconfig_file_version=1\n[user_info]\nforename=Ann\n";
    const int32_t source = NewProfile(*Global());
    WriteFile(dataDir_ + Global()->FindProfile(source)->GetFile(), settings);
    const int32_t copy = DuplicateProfile(*Global(), source);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(ReadTextFile(dataDir_ + Global()->FindProfile(copy)->GetFile()), settings);
    EXPECT_EQ(Global()->FindProfile(copy)->GetAddressBookId(),
              Global()->FindProfile(source)->GetAddressBookId());
    EXPECT_TRUE(OtherProfileUsesAddressBook(*Global(), copy));
    EXPECT_EQ(DuplicateProfile(*Global(), 999), -1);
}

TEST_F(ProfileActionsTest, ABookDuplicateIsAByteCopyAndAFailedOneLeavesNoBook)
{
    // A book that is not the active one (the active one is saved from the model first).
    AddressBook* source = Global()->CreateAddressBook();
    Global()->AddAddressBook(source);
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<addressbook>\n  <contact_number>0"
                              "</contact_number>\n</addressbook>\n";
    WriteFile(dataDir_ + source->GetFile(), bytes);
    const int32_t sourceId = source->GetId();
    const DuplicateResult copy = DuplicateAddressBook(*Global(), *AddressBookModel::GetInstance(), sourceId);
    ASSERT_TRUE(copy.ok) << copy.error;
    AddressBook* made = Global()->FindAddressBook(copy.bookId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ReadTextFile(dataDir_ + made->GetFile()), bytes);
    EXPECT_NE(ConfigIni().find(made->GetFile()), std::string::npos);

    // The source's file is gone: nothing is listed and no empty file is left.
    ASSERT_EQ(unlink((dataDir_ + Global()->FindAddressBook(sourceId)->GetFile()).c_str()), 0);
    const int32_t books = Global()->GetAddressBookCount();
    std::vector<std::string> before;
    for (int n = 1; n < 10; ++n)
    {
        before.push_back(Exists(dataDir_ + "/contacts/addressbook" + std::to_string(n) + ".xml") ? "y" : "n");
    }
    const DuplicateResult failed =
        DuplicateAddressBook(*Global(), *AddressBookModel::GetInstance(), sourceId);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_EQ(Global()->GetAddressBookCount(), books);
    for (int n = 1; n < 10; ++n)
    {
        EXPECT_EQ(Exists(dataDir_ + "/contacts/addressbook" + std::to_string(n) + ".xml") ? "y" : "n",
                  before[static_cast<size_t>(n - 1)])
            << n;
    }
}

TEST(BookQuestionTest, TheQuestionNamesTheProfilesOneALine)
{
    ClientPieces pieces;
    pieces.Make<Language>();
    EXPECT_EQ(RemoveBookQuestion("B", {}), "Do you really want to delete the address book \"B\"?");
    EXPECT_EQ(
        RemoveBookQuestion("B", {"Home"}),
        "The address book \"B\" is currently used by profile \"Home\".\nDo you really want to delete this "
        "address book?");
    EXPECT_EQ(
        RemoveBookQuestion("B", {"Home", "Office"}),
        "The address book \"B\" is currently used by profiles\n  - Home\n  - Office.\nDo you really want to "
        "delete this address book?");
    // A name with a format directive stays as it is.
    EXPECT_EQ(RemoveBookQuestion("%s%n", {}), "Do you really want to delete the address book \"%s%n\"?");
}

} // namespace
