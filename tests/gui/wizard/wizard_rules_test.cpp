// The first-run wizard's field rules without a display: the network page's rows for stored
// values and typed bandwidths, the names, the SIP account page's port and period, and the
// import user name and password read in one pass with a length limit.
#include "gui/wizard/wizard_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(WizardRulesTest, StoredBandwidthsSelectTheirRow)
{
    const struct
    {
        int upload;
        int download;
        int row;
        int userUpload;
        int userDownload;
    } rows[] = {
        {384, 2048, 3, 0, 0},      // DSL 2000+
        {192, 2048, 2, 0, 0},      // DSL 2000
        {128, 2048, 7, 128, 2048}, // an upload of one row with a download of another
        {64, 384, 0, 0, 0},        // DSL light
        {1024, 16384, 6, 0, 0},    // DSL 16000
        {100, 2048, 7, 100, 2048}, // an upload of no row
        {512, 999, 7, 512, 999},   // a download of no row
        {77, 999, 7, 77, 999},     // neither
    };
    for (const auto& row : rows)
    {
        const WizardBandwidthRow found = FindWizardPreset(row.upload, row.download);
        EXPECT_EQ(found.row, row.row) << row.upload << "/" << row.download;
        if (found.row == kWizardUserDefined)
        {
            EXPECT_EQ(found.userUpload, row.userUpload) << row.upload << "/" << row.download;
            EXPECT_EQ(found.userDownload, row.userDownload) << row.upload << "/" << row.download;
        }
    }
    EXPECT_STREQ(WizardPresets()[5].name, "DSL 6000");
    EXPECT_EQ(WizardPresets()[5].download, 6144);
    EXPECT_EQ(WizardPresets()[5].upload, 512);
}

TEST(WizardRulesTest, TypedBandwidthsAreAtLeast64)
{
    const struct
    {
        const char* text;
        int value;
    } rows[] = {{"10", 64}, {"", 64},   {"  ", 64},     {"63", 64},
                {"64", 64}, {"65", 65}, {"2048", 2048}, {"99999999999", 2147483647}};
    for (const auto& row : rows)
        EXPECT_EQ(TypedWizardBandwidth(row.text), row.value) << row.text;
}

TEST(WizardRulesTest, NamesNeedBothTrimmed)
{
    EXPECT_TRUE(AreWizardNamesComplete("Ada", "Lovelace"));
    EXPECT_TRUE(AreWizardNamesComplete(" Ada ", "\tL"));
    EXPECT_FALSE(AreWizardNamesComplete("   ", "Lovelace"));
    EXPECT_FALSE(AreWizardNamesComplete("Ada", ""));
    EXPECT_EQ(TrimBoth("  Grace  "), "Grace");
}

TEST(WizardRulesTest, PortAndRegistrationPeriod)
{
    const struct
    {
        const char* text;
        bool port;
        bool period;
    } rows[] = {
        {"", true, true},      {"65535", true, false}, {"65536", false, false},       {"0", false, false},
        {"300", true, true},   {"3600", true, true},   {"299", true, false},          {"3601", true, false},
        {"5060", true, false}, {"12a", false, false},  {"99999999999", false, false},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(IsSipPortText(row.text), row.port) << row.text;
        EXPECT_EQ(IsRegistrationPeriodText(row.text), row.period) << row.text;
    }
}

TEST(WizardRulesTest, ImportUserNamesAndPasswords)
{
    const struct
    {
        std::string text;
        bool valid;
    } names[] = {
        {"ab", false},
        {"abc", true},
        {"a.b_c", true},
        {"a..bc", false},
        {".abc", false},
        {"abc.", false},
        {"a-b-c", true},
        {"a.-bc", false},
        {"abc@example.org", true},
        {"abc@example.o", false},
        {"abc@example", false},
        {"abc@example.o2", false},
        {"abc@sub.example.de", true},
        {"abc@1example.de", false},
        {"abc@exa..mple.de", false},
        {"ab@example.org", false},
        {"a b c", false},
        {"", false},
        {std::string(254, 'a'), true},
        {std::string(255, 'a'), false},
    };
    for (const auto& row : names)
        EXPECT_EQ(IsImportUserName(row.text), row.valid) << row.text;

    const struct
    {
        std::string text;
        bool valid;
    } passwords[] = {{"abcde", false},
                     {"abcdef", true},
                     {std::string(25, 'x'), true},
                     {std::string(26, 'x'), false},
                     {"abc def", false},
                     {"a!#$%'*+/=?^_`{|}~-.", true}};
    for (const auto& row : passwords)
        EXPECT_EQ(IsImportPassword(row.text), row.valid) << row.text;
}

// A name the nested pattern would make a backtracking matcher try without end (a regular
// expression library that backtracks runs out of its stack or the test's time on it).
TEST(WizardRulesTest, ImportUserNameOfRepeatedSeparatorsIsRefused)
{
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "a.";
    EXPECT_FALSE(IsImportUserName(name + "!"));
    EXPECT_FALSE(IsImportUserName(name.substr(0, 200) + "@x"));
    EXPECT_TRUE(IsImportUserName(name + "abc"));
}

TEST(WizardRulesTest, ProviderFormNeedsAnAddressAndValidNumbersTogether)
{
    const struct
    {
        const char* address;
        const char* port;
        const char* period;
        bool complete;
    } rows[] = {
        {"alice@example.org", "", "", true},
        {"  alice@example.org ", "5060", "600", true},
        {"", "5060", "600", false},
        {"   ", "", "", false},
        // An address typed after a bad port or period does not let them through.
        {"alice@example.org", "65536", "", false},
        {"alice@example.org", "0", "", false},
        {"alice@example.org", "", "299", false},
        {"alice@example.org", "", "3601", false},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(IsProviderFormComplete(row.address, row.port, row.period), row.complete)
            << row.address << " / " << row.port << " / " << row.period;
    }
}

TEST(WizardRulesTest, UserNameHelpJoinsTheExampleAddress)
{
    const struct
    {
        const char* name;
        const char* domain;
        const char* expected;
    } rows[] = {
        {"ann.lee", "vorlan.example", "Help. Example:  ann.lee@vorlan.example.\n"},
        // The user's text is joined as it stands, never read as a format.
        {"%s%n%d", "x.org", "Help. Example:  %s%n%d@x.org.\n"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(UserNameHelpWithExample("Help.", "Example:", row.name, row.domain), row.expected)
            << row.name;
    }
}

} // namespace
