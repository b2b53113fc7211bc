// Guards the update check's protocol without a network: the block of this product line (and
// no other: "line=205" is not line 20), the values with their escapes, the offered build of this
// platform only, the parsed information, the request address, when the offer is shown, and the
// download progress texts.
#include "gui/update/update_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The block runs from "line=20" to the break before the next "line=". That break is dropped
// ("build=2\rline=21" leaves "build=2"), while a break at the very end of the text stays. No digit
// may follow the number, and an occurrence that fails does not end the search: with 205 first, the
// later 20 is still found.
TEST(UpdateCheckTest, TheBlockOfExactlyThisProductLineIsTaken)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool found;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"the whole answer", "line=20\nos=linux\nbuild=3000", true, "line=20\nos=linux\nbuild=3000"},
        {"the second of two", "line=19\nbuild=1\nline=20\nbuild=2\n", true, "line=20\nbuild=2\n"},
        {"ends before the next block", "line=20\nbuild=2\rline=21\nbuild=3", true, "line=20\nbuild=2"},
        {"another line's number starting with 20", "line=205\nos=linux\nbuild=9999\n", false, ""},
        {"behind a letter", "xline=20\nbuild=2\n", false, ""},
        {"behind a blank", "junk line=20\nbuild=2", true, "line=20\nbuild=2"},
        {"line=205 first, line 20 later", "line=205\nbuild=9\nline=20\nbuild=2", true, "line=20\nbuild=2"},
        {"at the very end", "os=linux\nline=20", true, "line=20"},
        {"none", "os=linux\nbuild=2", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string block;
        std::string rest;
        EXPECT_EQ(ExtractUpdateBlock(c.text, UpdateCheck::kProductLine, block, rest), c.found);
        // After a refusal the content of block is left open, so it is compared only when one was
        // found.
        if (c.found)
        {
            EXPECT_EQ(block, c.block);
        }
    }
    std::string block;
    std::string rest;
    // The blank lets "line=20" count as an occurrence, but the 5 behind it rules it out.
    EXPECT_FALSE(ExtractUpdateBlock("a line=205\nnews=http://n/", 20, block, rest));
    // What the search left: the text behind the occurrence that did not count.
    EXPECT_EQ(rest, "5\nnews=http://n/");
}

// The key is passed with its "=" and must be the first thing on its line after blanks and tabs, so
// "rename=" does not answer for "name=". Case matters, blanks behind the value are cut while those
// before it stay, and a missing key gives an empty string, just like an empty value.
TEST(UpdateCheckTest, ValuesReadTheirEscapesAndEndAtTheLine)
{
    // A doubled backslash here is one in the block: "a\\nb" arrives as a backslash and an n, which
    // the reader turns into a real line break. An unknown escape such as \q keeps both characters.
    const struct
    {
        const char* block;
        const char* key;
        const char* value;
    } cases[] = {
        {"name=VORLAN 2\nnote=a\\nb", "note=", "a\nb"},
        {"note=tab\\there", "note=", "tab\there"},
        {"note=back\\\\slash", "note=", "back\\slash"},
        {"note=keep\\q", "note=", "keep\\q"},
        {"note=on\\\nnext", "note=", "on\\\nnext"}, // an escaped line break goes on
        {"  \t name=  padded  \r\n", "name=", "  padded"},
        {"rename=x\nname=y", "name=", "y"},
        {"Name=upper", "name=", ""},
        {"build=1", "name=", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(GetUpdateValue(c.block, c.key), c.value);
    }
}

// -1 means no build for this platform: the os line is missing or names another system, the build
// line is missing, or the number does not fit (99999999999 is above the int32_t maximum of
// 2147483647). Digits are read up to the first other character, so "12x" gives 12 and "none" gives
// 0.
TEST(UpdateCheckTest, TheOfferedBuildIsThisPlatformsOnly)
{
    const struct
    {
        const char* block;
        int32_t build;
    } cases[] = {
        {"line=20\nos=linux\nbuild=3000", 3000},
        {"line=20\nos=LINUX\nbuild=3000", 3000},
        {"line=20\nos=windows\nbuild=3000", -1},
        {"line=20\nbuild=3000", -1},
        {"line=20\nos=linux", -1},
        {"line=20\nos=linux\nbuild=12x", 12},
        {"line=20\nos=linux\nbuild=none", 0},
        {"line=20\nos=linux\nbuild=99999999999", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(ParseBuildNumber(c.block), c.build);
    }
}

// The two results are independent. A build counts as newer only if it can be installed or has a
// download page, while IsValid needs both the program and the licence link. A download page alone
// is thus newer but not valid, and the own build with both links is valid but not newer.
TEST(UpdateCheckTest, AnAnswerOffersANewerBuildWithSomethingToDo)
{
    const std::string links = "binary=https://h/vorlan\nlicensetext=https://h/l.txt\n";
    const struct
    {
        const char* what;
        std::string answer;
        bool newer;
        bool valid;
    } cases[] = {
        {"installable", "line=20\nos=linux\nbuild=2788\n" + links, true, true},
        {"a download page only", "line=20\nos=linux\nbuild=2788\ndownload=https://h/\n", true, false},
        {"no links", "line=20\nos=linux\nbuild=2788\nbinary=https://h/vorlan\n", false, false},
        {"the own build", "line=20\nos=linux\nbuild=2787\n" + links, false, true},
        {"another product line", "line=205\nos=linux\nbuild=9999\n" + links, false, true},
        {"another platform", "line=20\nos=windows\nbuild=9999\n" + links, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 2787 plays the running build, so 2788 is the smallest number that counts as newer.
        const CheckOutcome outcome = EvaluateCheckAnswer(c.answer, 2787);
        EXPECT_EQ(outcome.newer, c.newer);
        EXPECT_EQ(outcome.params.IsValid(), c.valid);
        if (c.newer)
        {
            EXPECT_EQ(outcome.params.build, 2788);
        }
    }
}

TEST(UpdateCheckTest, ParsingTakesEveryFieldAndTheNotesQuotes)
{
    UpdateCheckParams params;
    params.build = 7;
    params.Parse("line=20\nname=VORLAN 1.6\ndownload=d\nlicensetext=l\nbinary=b\ndate=2026-12-01\nlang=en\n"
                 "note=\"Faster \\\"file\\\" transfer\"\ninfo=i\nnews=n\n");
    EXPECT_TRUE(params.parsed);
    EXPECT_EQ(params.name, "VORLAN 1.6");
    EXPECT_EQ(params.download, "d");
    EXPECT_EQ(params.licensetext, "l");
    EXPECT_EQ(params.binary, "b");
    EXPECT_EQ(params.date, "2026-12-01");
    EXPECT_EQ(params.lang, "en");
    // The outer quotes go, but \" is not among the escapes that are translated, so the inner
    // quotes keep their backslashes.
    EXPECT_EQ(params.note, "Faster \\\"file\\\" transfer");
    EXPECT_EQ(params.info, "i");
    EXPECT_EQ(params.news, "n");
    // The text has no build line; the number set before Parse must survive it.
    EXPECT_EQ(params.build, 7);
    EXPECT_TRUE(params.IsValid());
    UpdateCheckParams empty;
    EXPECT_FALSE(empty.IsValid());
}

TEST(UpdateCheckTest, TheRequestNamesBuildLinePlatformAndLanguage)
{
    EXPECT_EQ(BuildCheckUrl("https://updates.example/vorlan/", 2787, "de"),
              "https://updates.example/vorlan/updatechecker.php?current=2787&line=20&os=linux&lang=de&ver=0");
    // A slash is added only where the address does not end in one. An empty address gives an empty
    // request, which means there is nothing to ask.
    EXPECT_EQ(BuildCheckUrl("updates.example", 1, "en"),
              "updates.example/updatechecker.php?current=1&line=20&os=linux&lang=en&ver=0");
    EXPECT_EQ(BuildCheckUrl("", 1, "en"), "");
    // The scheme is compared without regard to case, and an address without a scheme does not
    // count as secure.
    EXPECT_TRUE(IsSecureUrl("HTTPS://updates.example/"));
    EXPECT_FALSE(IsSecureUrl("http://updates.example/"));
    EXPECT_FALSE(IsSecureUrl("updates.example"));
}

TEST(UpdateCheckTest, TheOfferIsShownAsTheRemindRuleSays)
{
    // This set differs from the quiet one below in the third flag alone, so that flag is what lets
    // an offer be shown.
    const CheckFlags startup{false, false, true, false};
    const CheckFlags menu{true, true, true, true};
    const CheckFlags quiet{false, false, false, false};
    // With the start-up flags, one of three things is enough: the reminder is on, the offered
    // build is above the stored one, or the stored product line is not 20.
    const struct
    {
        const char* what;
        CheckFlags flags;
        bool remind;
        int32_t storedBuild;
        int32_t storedLine;
        int32_t offered;
        bool shown;
    } cases[] = {
        {"no reminder, already shown", startup, false, 2788, 20, 2788, false},
        {"the menu ignores the reminder", menu, false, 2788, 20, 2788, true},
        {"a higher build", startup, false, 2788, 20, 2789, true},
        {"remind me", startup, true, 2788, 20, 2788, true},
        {"another stored line", startup, false, 2788, 0, 2788, true},
        {"a check that offers nothing", quiet, true, 0, 0, 2789, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShouldShowUpdateDialog(c.flags, c.remind, c.storedBuild, c.storedLine, c.offered), c.shown);
    }
}

TEST(UpdateCheckTest, ProgressTextsShowRateSizePercentAndTimes)
{
    // Sizes count 1024 bytes to the kB and are cut (1536 gives 1), while the rate is bytes per
    // millisecond, rounded: 1536 / 500 = 3.072, shown as 3.1. The remaining 8704 bytes need 2.8 s,
    // cut to 2.
    ProgressTexts texts = FormatProgress(1536, 10240, 500);
    EXPECT_EQ(texts.received, "1 kB  ( 3.1 kB/s )");
    EXPECT_EQ(texts.fileSize, "10 kB");
    EXPECT_EQ(texts.percent, 15);
    EXPECT_EQ(texts.remaining, "0:00:02");
    EXPECT_EQ(texts.elapsed, "0:00:00");

    // From 10 kB/s on the rate loses its decimal.
    EXPECT_EQ(FormatProgress(10000, 0, 1000).received, "9 kB  ( 10 kB/s )");
    EXPECT_EQ(FormatProgress(9500, 0, 1000).received, "9 kB  ( 9.5 kB/s )");
    // Before any time passed the received kB stand for the rate.
    EXPECT_EQ(FormatProgress(4096, 0, 0).received, "4 kB  ( 4.0 kB/s )");
    // 3725 s are 1 h, 2 min and 5 s.
    EXPECT_EQ(FormatProgress(0, 0, 3725000).elapsed, "1:02:05");
    // A length not announced: the gauge pulses and no size or remaining time is known.
    texts = FormatProgress(4096, -1, 100);
    EXPECT_EQ(texts.percent, -1);
    EXPECT_EQ(texts.fileSize, "");
    EXPECT_EQ(texts.remaining, "");
    // A gigabyte's percentage does not overflow.
    EXPECT_EQ(FormatProgress(int64_t(900) << 20, int64_t(1000) << 20, 1000).percent, 90);
}

} // namespace
