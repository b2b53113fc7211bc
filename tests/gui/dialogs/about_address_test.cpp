// The About box's licence address: the build, product line 20, os "linux" and the language code
// in the query; a language code never carries other query parts in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/browser.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/enter_names_dialog.h"
#include "gui/dialogs/support_site.h"

namespace
{

// Checks the addresses that the dialogs hand to the browser, and the test for missing names. Each
// address is built from a build number and a language code, must be accepted by IsBrowserUrl, and
// is then compared from the page name on. The host in front is left open.
TEST(AboutAddressTest, LicensePageQuery)
{
    struct Case
    {
        int build;
        std::string code;
        std::string query;
    };
    // Build 0 is still written out. The hyphen of "pt-BR" stays, while "de&os=windows" loses its &
    // and = and becomes "deoswindows", one value instead of a second os entry.
    const std::vector<Case> cases = {
        {1234, "de", "license.php?current=1234&line=20&os=linux&lang=de&ver=0"},
        {0, "en", "license.php?current=0&line=20&os=linux&lang=en&ver=0"},
        {7, "pt-BR", "license.php?current=7&line=20&os=linux&lang=pt-BR&ver=0"},
        {7, "de&os=windows", "license.php?current=7&line=20&os=linux&lang=deoswindows&ver=0"},
    };
    for (const Case& c : cases)
    {
        const std::string url = GetLicenseUrl(c.build, c.code);
        EXPECT_TRUE(IsBrowserUrl(url)) << url;
        const size_t at = url.find("license.php?");
        // Without a match, substr below would throw on npos.
        ASSERT_NE(at, std::string::npos) << url;
        EXPECT_EQ(url.substr(at), c.query);
    }
    EXPECT_TRUE(IsBrowserUrl(GetMakerSiteUrl()));
    EXPECT_STREQ(GetReleaseCodeName(), "Oru");
}

// Compares the end of each address, from the slash before the page name. In the last row the line
// break and the # are dropped, so "fr\n#x" gives "frx" and the # cannot cut off the ver part.
TEST(AboutAddressTest, SupportSitePagesShareTheQuery)
{
    const struct
    {
        const char* page;
        int build;
        const char* code;
        const char* tail;
    } rows[] = {
        {"support.php", 12, "en", "/support.php?current=12&line=20&os=linux&lang=en&ver=0"},
        {"manual.php", 12, "de", "/manual.php?current=12&line=20&os=linux&lang=de&ver=0"},
        {"siplist.php", 3, "pl", "/siplist.php?current=3&line=20&os=linux&lang=pl&ver=0"},
        {"manual.php", 3, "fr\n#x", "/manual.php?current=3&line=20&os=linux&lang=frx&ver=0"},
    };
    for (const auto& row : rows)
    {
        const std::string url = GetSupportSiteUrl(row.page, row.build, row.code);
        EXPECT_TRUE(IsBrowserUrl(url)) << url;
        // Keeps the unsigned subtraction below from wrapping when an address is shorter than its
        // expected tail.
        ASSERT_GE(url.size(), std::string(row.tail).size());
        EXPECT_EQ(url.substr(url.size() - std::string(row.tail).size()), row.tail) << url;
    }
}

// One empty name is enough to count as missing, whichever side it is on.
TEST(AboutAddressTest, NamesAreMissingWhenEitherIsEmpty)
{
    EXPECT_TRUE(AreNamesMissing("", ""));
    EXPECT_TRUE(AreNamesMissing("Ada", ""));
    EXPECT_TRUE(AreNamesMissing("", "Lovelace"));
    EXPECT_FALSE(AreNamesMissing("Ada", "Lovelace"));
}

} // namespace
