// Guards the reading of config.ini on its own: the records are read only when all four top
// keys are there, a top key that cannot be read keeps its default, counts above the cap read
// no more than the cap, profile records without a usable settings file are left out and named
// for the report, and book records with a file not of a book's form are left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_ini_file.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

// These keys stand before the first group heading, so this text has to come first in a file.
// kBooks opens a group, and keys added after it belong to that group.
const char kTop[] = "profile_number=3\nask_for_profile_on_startup=0\nactive_profile=2\n";
const char kBooks[] = "[address_books]\naddress_book_number=1\n";

// The expected header lists the number of profiles, the ask flag, the active profile and the
// number of books, in that order. A -99 there says that the call left the header untouched.
struct HeaderCase
{
    std::string name;
    std::string text;
    bool read;
    ConfigIniFile::Header expected;
};

class ConfigIniHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(ConfigIniHeader, ReadOnlyWithAllFourKeys)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.File("config.ini"), GetParam().text, 0600));
    ConfigIniFile file(dir.Path(), [] {});
    ASSERT_TRUE(file.Existed());
    ConfigIniFile::Header header;
    header.profileNumber = -99; // stays when nothing is read
    EXPECT_EQ(file.ReadHeader(&header), GetParam().read);
    const ConfigIniFile::Header& expected = GetParam().expected;
    EXPECT_EQ(header.profileNumber, expected.profileNumber);
    EXPECT_EQ(header.askForProfile, expected.askForProfile);
    EXPECT_EQ(header.activeProfileId, expected.activeProfileId);
    EXPECT_EQ(header.bookNumber, expected.bookNumber);
}

// A missing key and an unreadable value differ. Without the ask key nothing is read and -99 stays;
// with profile_number=x the read succeeds and the number becomes the default 1. The case name
// becomes part of the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigIniHeader,
    ::testing::Values(
        HeaderCase{"AllKeys", std::string(kTop) + kBooks, true, {3, false, 2, 1}},
        HeaderCase{"NoBookNumber", kTop, false, {-99, true, 1, 0}},
        HeaderCase{"NoAskKey",
                   std::string("profile_number=3\nactive_profile=2\n") + kBooks,
                   false,
                   {-99, true, 1, 0}},
        HeaderCase{"UnreadableValuesKeepTheirDefaults",
                   std::string("profile_number=x\nask_for_profile_on_startup=maybe\nactive_profile=\n") +
                       "[address_books]\naddress_book_number=many\n",
                   true,
                   {1, true, 1, 0}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(ConfigIniRecords, UnusableRecordsAreLeftOutAndNamed)
{
    TempDir dir;
    // Profile 2 has a name, but its file path climbs out through "..". Profile 3 has neither name
    // nor file. Book 2 points to an ini file and book 3 to none.
    const std::string text =
        std::string(kTop) +
        "id1=1\nid2=2\nid3=3\n"
        "[profile1]\nprofile_name=Good\nfile=/profile/profile1.ini\nid=1\naddress_book_id=1\n"
        "[profile2]\nprofile_name=Outside\nfile=/../elsewhere.ini\nid=2\naddress_book_id=1\n"
        "[profile3]\nid=3\naddress_book_id=1\n"
        "[address_books]\naddress_book_number=3\nid1=1\nid2=2\nid3=3\n"
        "[address_books/address_book1]\nname=Book\nfile=/contacts/addressbook.xml\n"
        "[address_books/address_book2]\nname=Settings\nfile=/vorlan_config.ini\n"
        "[address_books/address_book3]\nname=NoFile\n";
    ASSERT_TRUE(WriteTextFile(dir.File("config.ini"), text, 0600));
    ConfigIniFile file(dir.Path(), [] {});

    std::vector<std::string> skipped;
    const auto profiles = file.ReadProfiles(3, &skipped);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->GetName(), "Good");
    EXPECT_EQ(profiles[0]->GetFile(), "/profile/profile1.ini");
    // The report keeps the order of the records and uses the name where there is one; the nameless
    // third record appears as "#3".
    EXPECT_EQ(skipped, (std::vector<std::string>{"Outside", "#3"}));

    const auto books = file.ReadAddressBooks(3);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0]->GetName(), "Book");
}

TEST(ConfigIniRecords, CountsAboveTheCapReadNoMoreThanIt)
{
    TempDir dir;
    std::string text = "profile_number=99999\nask_for_profile_on_startup=0\nactive_profile=1\n";
    // The id lines need a loop of their own: written after a [profile1] heading, they would become
    // keys of that group.
    for (int n = 1; n <= ConfigIniFile::kMaxRecords + 2; ++n)
        text += "id" + std::to_string(n) + "=" + std::to_string(n) + "\n";
    for (int n = 1; n <= ConfigIniFile::kMaxRecords + 2; ++n)
    {
        // Each record is given a usable file, so the cap alone explains why two are missing.
        text += "[profile" + std::to_string(n) + "]\nfile=/p" + std::to_string(n) +
                ".ini\nid=" + std::to_string(n) + "\n";
    }
    text += kBooks;
    ASSERT_TRUE(WriteTextFile(dir.File("config.ini"), text, 0600));
    ConfigIniFile file(dir.Path(), [] {});
    std::vector<std::string> skipped;
    EXPECT_EQ(file.ReadProfiles(99999, &skipped).size(), static_cast<size_t>(ConfigIniFile::kMaxRecords));
    // Records beyond the cap are not reported as skipped; that list is for records that were read
    // and found unusable.
    EXPECT_TRUE(skipped.empty());
}

} // namespace
