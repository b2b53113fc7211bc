// The conference information's texts: the running duration (also for a conference started at
// midnight), three member names a line, and the media grid from the bandwidth reports: shown
// once audio reports arrive, video cells empty until video reports do, rates in whole kbit/s,
// totals and the up/down texts against the user's bandwidths (0 counts as 1).
#include "gui/conference_info/media_statistics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mods/audio/audio_events.h"
#include "mods/video/video_events.h"

namespace
{

// Returns the key itself, so the expected texts below are the untranslated keys with their numbers
// filled in.
std::string English(const std::string& key)
{
    return key;
}

// Each pair is a member id and a rate in bit/s. Entries are appended through count with no check
// against the size of the event's table, so a test must pass a list that fits.
std::unique_ptr<AudioBandWidthUpdateEvent> Audio(std::vector<std::pair<uint32_t, int32_t>> entries,
                                                 int32_t sendBps, int32_t receivers)
{
    auto report = std::make_unique<AudioBandWidthUpdateEvent>();
    for (const auto& [id, rate] : entries)
        report->entries[report->count++] = {id, rate};
    report->sendBitRate = sendBps;
    report->receiverCount = receivers;
    return report;
}

// Built like the audio report, with frames per second as the third value of an entry. The same
// limit on the list's length applies.
std::unique_ptr<VideoBandWidthUpdateEvent> Video(std::vector<std::tuple<uint32_t, int32_t, double>> entries,
                                                 int32_t sendBps, double fps, int32_t receivers)
{
    auto report = std::make_unique<VideoBandWidthUpdateEvent>();
    for (const auto& [id, rate, frames] : entries)
        report->entries[report->count++] = {id, rate, frames};
    report->sendBitRate = sendBps;
    report->sendPacketRate = fps;
    report->receiverCount = receivers;
    return report;
}

TEST(MediaStatisticsTest, DurationAndMemberTexts)
{
    struct DurationCase
    {
        int64_t seconds;
        const char* text;
    };
    // 3661 is 3600 + 60 + 1. Hours run on past a day, so 90000 seconds give 25 hours, and a
    // negative duration is shown as zero.
    for (const DurationCase& c : std::vector<DurationCase>{
             {0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {90000, "25:00:00"}, {-5, "00:00:00"}})
        EXPECT_EQ(FormatConferenceDuration(c.seconds), c.text) << c.seconds;

    EXPECT_EQ(FormatConferenceMembers({}), "");
    EXPECT_EQ(FormatConferenceMembers({"A"}), "A");
    EXPECT_EQ(FormatConferenceMembers({"A", "B", "C"}), "A, B, C");
    // The separator stays at the end of the full line, so the break comes after the comma and
    // space and the fourth name starts the next line.
    EXPECT_EQ(FormatConferenceMembers({"A", "B", "C", "D"}), "A, B, C, \nD");
}

TEST(MediaStatisticsTest, FillCountsTakesOnlyFittingFormats)
{
    // The doubled percent sign prints one and takes no value, so three values match this format.
    EXPECT_EQ(FillCounts("%i / %i kbit/s (%i%%)", {10, 1, 1000}), "10 / 1 kbit/s (1000%)");
    // 7.25 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, 7.2 and not 7.3.
    EXPECT_EQ(FillCounts("%3.1f", {7.25}), "7.2");
    EXPECT_EQ(FillCounts("%i kbit/s %3.1f frames/s sending to %i client(s)", {40, 12.5, 2}),
              "40 kbit/s 12.5 frames/s sending to 2 client(s)");
    // A damaged translation: a placeholder too many, too few, or one of another kind.
    EXPECT_EQ(FillCounts("%i %i %i", {1, 2}), "");
    EXPECT_EQ(FillCounts("%i", {1, 2}), "");
    EXPECT_EQ(FillCounts("%s", {1}), "");
    // In printf this placeholder writes to memory through its argument, so a translation
    // containing it must give an empty text.
    EXPECT_EQ(FillCounts("%n", {1}), "");
}

TEST(MediaStatisticsTest, NothingUntilAnAudioReportThenVideoWhenItComes)
{
    MediaStatistics stats(&English);
    const std::vector<StatisticsMember> members = {{7, "Ada"}};
    EXPECT_FALSE(stats.Compute(members, 128, 1024).shown);

    // The report is destroyed at the end of this statement, so the later Compute must not depend
    // on it still existing.
    stats.SetVideoReport(*Video({{7, 300000, 25.0}}, 200000, 15.0, 1));
    EXPECT_FALSE(stats.Compute(members, 128, 1024).shown) << "video alone shows nothing";

    MediaStatistics audioOnly(&English);
    audioOnly.SetAudioReport(*Audio({{7, 64999}}, 20000, 1));
    MediaStatisticsTable table = audioOnly.Compute(members, 128, 1024);
    ASSERT_TRUE(table.shown) << "without a camera the audio still shows";
    // One member gives three rows: the member, an empty separator row and the totals.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].name, "Ada");
    EXPECT_EQ(table.rows[0].audio, "64") << "64,999 bit/s is 64 kbit/s";
    EXPECT_EQ(table.rows[0].total, "64");
    EXPECT_EQ(table.rows[0].video, "");
    EXPECT_EQ(table.rows[0].frameRate, "");
    EXPECT_EQ(table.rows[1].name, "");
    EXPECT_EQ(table.rows[2].name, "Total:");
    EXPECT_EQ(table.rows[2].audio, "64");
    EXPECT_EQ(table.audioText, "20 kbit/s sending to 1 client(s)");
    EXPECT_EQ(table.videoText, "---");
    // Percentages are cut, not rounded: 20 * 100 / 128 is 15.6 and shows as 15.
    EXPECT_EQ(table.upstreamText, "20 / 128 kbit/s (15%)");
    EXPECT_EQ(table.downstreamText, "64 / 1024 kbit/s (6%)");

    audioOnly.SetVideoReport(*Video({{7, 300000, 25.0}}, 200000, 15.0, 1));
    table = audioOnly.Compute(members, 128, 1024);
    EXPECT_EQ(table.rows[0].video, "300");
    // 64 audio plus 300 video.
    EXPECT_EQ(table.rows[0].total, "364");
    EXPECT_EQ(table.rows[0].frameRate, "25.0");
    EXPECT_EQ(table.rows[2].total, "364");
    EXPECT_EQ(table.rows[2].video, "300");
    EXPECT_EQ(table.videoText, "200 kbit/s 15.0 frames/s sending to 1 client(s)");
    // Upstream adds both media, 20 + 200, and the percentage may pass 100: 220 * 100 / 128 is
    // 171.8, cut to 171.
    EXPECT_EQ(table.upstreamText, "220 / 128 kbit/s (171%)");
}

TEST(MediaStatisticsTest, GridCases)
{
    MediaStatistics stats(&English);
    // 9: not in the video report; 11: in neither; 13: a negative rate; 99: not a member.
    stats.SetAudioReport(*Audio({{7, 30000}, {9, 15500}, {13, -4000}, {99, 50000}}, 10000, 3));
    stats.SetVideoReport(*Video({{7, 120000, 12.5}, {13, -1, 0.0}}, -1, -1, 0));
    const MediaStatisticsTable table = stats.Compute({{7, "Ada"}, {9, "Bob"}, {11, "Cy"}, {13, "Di"}}, 0, -3);
    // Four members, the separator and the totals. The assertion ends the test on a mismatch, so
    // the loop below can't index past the rows.
    ASSERT_EQ(table.rows.size(), 6u);
    struct Expected
    {
        const char* name;
        const char* total;
        const char* audio;
        const char* video;
        const char* frames;
    };
    // Rows keep the order of the member list. Bob's 15500 bit/s shows as 15, and the audio total
    // is 30 + 15 = 45: the 50 of id 99 is left out and Di's negative rate is not subtracted. Frame
    // rates are not summed.
    const std::vector<Expected> expected = {
        {"Ada", "150", "30", "120", "12.5"},
        {"Bob", "15", "15", "", ""},
        {"Cy", "", "", "", ""},
        {"Di", "", "", "", ""},
        {"", "", "", "", ""},
        {"Total:", "165", "45", "120", ""},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(table.rows[i].name, expected[i].name) << i;
        EXPECT_EQ(table.rows[i].total, expected[i].total) << i;
        EXPECT_EQ(table.rows[i].audio, expected[i].audio) << i;
        EXPECT_EQ(table.rows[i].video, expected[i].video) << i;
        EXPECT_EQ(table.rows[i].frameRate, expected[i].frames) << i;
    }
    // A negative send rate counts as not sending, the same text as without a video report.
    EXPECT_EQ(table.videoText, "---");
    // The audio rate counts once per receiver: 10 kbit/s to 3 receivers is 30.
    EXPECT_EQ(table.upstreamText, "30 / 1 kbit/s (3000%)") << "upload 0 counts as 1 kbit/s";
    // The negative download bandwidth also counts as 1.
    EXPECT_EQ(table.downstreamText, "165 / 1 kbit/s (16500%)");

    // A report whose count is beyond its table reads only the table.
    std::unique_ptr<AudioBandWidthUpdateEvent> wild = Audio({{7, 8000}}, 0, 0);
    wild->count = 1000000;
    stats.SetAudioReport(*wild);
    EXPECT_EQ(stats.Compute({{7, "Ada"}}, 1, 1).rows[0].audio, "8");
    // A negative count reads as an empty table. The empty cell also shows that the new report
    // replaces the old one, whose 8 would otherwise remain.
    wild->count = -5;
    stats.SetAudioReport(*wild);
    EXPECT_EQ(stats.Compute({{7, "Ada"}}, 1, 1).rows[0].audio, "");
}

TEST(MediaStatisticsTest, NoMembersNoRows)
{
    MediaStatistics stats(&English);
    stats.SetAudioReport(*Audio({{7, 30000}}, 10000, 1));
    // Whether the grid is shown depends on the audio report and not on the members; with no
    // members the separator and totals rows are dropped too.
    const MediaStatisticsTable table = stats.Compute({}, 128, 1024);
    EXPECT_TRUE(table.shown);
    EXPECT_TRUE(table.rows.empty());
}

} // namespace
