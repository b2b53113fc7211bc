// Guards what the conference log window shows: the running log's lines in order, the start
// lines, the entries and "End of conference", the same text the history file holds; an entry
// made before a conference starts (the invitation that led to it) is carried into it, the
// finished conference's entries stay until the next one starts and are not carried into it;
// every change is announced, and the shown lines of one start only grow.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/observer.h"
#include "gui/conference_control/conference_log.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

struct Lines : Observer
{
    void UpdateText(int32_t aspect, std::string text) override
    {
        if (aspect == ConferenceLog::AspectLine)
            seen.push_back(text);
    }
    std::vector<std::string> seen;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ConferenceLogTest : public ::testing::Test
{
protected:
    void SetUp() override { log.Attach(&lines); }
    void TearDown() override { log.Detach(&lines); }

    TempDir dir;
    ConferenceLog log{dir.Path(), true};
    Lines lines;
    const std::time_t now = std::time(nullptr);
};

TEST_F(ConferenceLogTest, TheShownLinesFollowTheConferenceAndMatchTheHistoryFile)
{
    log.AddEntry("Sent invitation to 127.0.0.1:5530", now);
    ASSERT_EQ(log.GetShownLines().size(), 1u);
    const uint32_t before = log.GetGeneration();

    log.StartLog("Weekly", "Plans", now);
    log.AddEntry("Own joined conference", now);
    log.AddEntry("Peer joined conference", now);
    EXPECT_NE(log.GetGeneration(), before);
    std::vector<std::string> shown = log.GetShownLines();
    ASSERT_EQ(shown.size(), 4u + 3u) << Joined(shown);
    EXPECT_NE(shown[1].find("Weekly"), std::string::npos);
    EXPECT_NE(shown[2].find("Plans"), std::string::npos);
    EXPECT_TRUE(EndsWith(shown[4], "]  Sent invitation to 127.0.0.1:5530")) << "carried into the conference";
    EXPECT_TRUE(EndsWith(shown[6], "]  Peer joined conference"));
    const std::string file = dir.File(log.GetHistoryFile());
    log.Flush();
    EXPECT_EQ(ReadTextFile(file), Joined(shown));

    log.EndLog(now);
    shown = log.GetShownLines();
    EXPECT_EQ(shown.back(), "End of conference");
    log.Flush();
    EXPECT_EQ(ReadTextFile(file), Joined(shown));
    // After the end: a new entry comes after the end line, the file stays as it was.
    const uint32_t ended = log.GetGeneration();
    log.AddEntry("Sent invitation to 127.0.0.2:5530", now);
    shown = log.GetShownLines();
    ASSERT_EQ(shown.size(), 4u + 3u + 2u);
    EXPECT_EQ(shown[7], "End of conference");
    EXPECT_TRUE(EndsWith(shown[8], "127.0.0.2:5530"));
    EXPECT_EQ(log.GetGeneration(), ended);
    log.Flush();
    EXPECT_TRUE(EndsWith(ReadTextFile(file), "End of conference\n"));

    // The next conference starts with the entry made since, not with the last conference's.
    log.StartLog("Next", "", now + 1);
    log.AddEntry("Own joined conference", now + 1);
    shown = log.GetShownLines();
    ASSERT_EQ(shown.size(), 4u + 2u) << Joined(shown);
    EXPECT_TRUE(EndsWith(shown[4], "127.0.0.2:5530"));
    EXPECT_EQ(Joined(shown).find("Peer joined"), std::string::npos);
    EXPECT_EQ(Joined(shown).find("End of conference"), std::string::npos);
}

TEST_F(ConferenceLogTest, EveryChangeIsAnnounced)
{
    log.AddEntry("one", now);
    log.StartLog("Title", "", now);
    log.AddEntry("two", now);
    log.EndLog(now);
    log.EndLog(now); // ended already: nothing more
    ASSERT_EQ(lines.seen.size(), 4u);
    EXPECT_TRUE(EndsWith(lines.seen[0], "]  one"));
    EXPECT_NE(lines.seen[1].find("Title"), std::string::npos) << "the start lines";
    EXPECT_TRUE(EndsWith(lines.seen[2], "]  two"));
    EXPECT_EQ(lines.seen[3], "End of conference");
}

TEST_F(ConferenceLogTest, ConferencesStartedWithinOneSecondKeepAHistoryFileEach)
{
    // The second and third conference of the same second (also from another log, as after a
    // restart of the program) take the next free name; none replaces an earlier one.
    ConferenceLog other{dir.Path(), true};
    ConferenceLog* logs[] = {&log, &other, &log};
    std::vector<std::string> files;
    for (size_t i = 0; i < 3; ++i)
    {
        logs[i]->StartLog("Conference " + std::to_string(i), "", now);
        logs[i]->EndLog(now);
        logs[i]->Flush();
        files.push_back(logs[i]->GetHistoryFile());
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_NE(files[1], files[2]);
    EXPECT_NE(files[0], files[2]);
    EXPECT_TRUE(EndsWith(files[1], "_2.hst")) << files[1];
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(ReadTextFile(dir.File(files[i])).find("Conference " + std::to_string(i)), std::string::npos)
            << files[i];
    }
}

} // namespace
