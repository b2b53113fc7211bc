// Guards the main window's event log: every entry is one line with the date and time before
// it, line breaks and control characters of a text become single blanks, a text is never read
// as a format, the newest 500 lines are kept and each added line is announced.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/observer.h"
#include "gui/conference_control/event_log.h"

namespace
{

struct Lines : Observer
{
    void UpdateText(int32_t aspect, std::string text) override
    {
        if (aspect == EventLog::AspectLine)
            added.push_back(text);
    }
    std::vector<std::string> added;
};

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    return std::mktime(&when);
}

TEST(EventLogTest, OneDatedLinePerEntry)
{
    const struct
    {
        const char* text;
        const char* line;
    } cases[] = {
        {"Sent invitation to Ann Lee", "[2026-03-04 05:06:07]  Sent invitation to Ann Lee"},
        // A key's text that ends in a line break, followed by the members.
        {"Initialized conference\nParticipants: Ann, Bob",
         "[2026-03-04 05:06:07]  Initialized conference Participants: Ann, Bob"},
        {"  Bob\r\n\x1b[2J  has left\tconference \n", "[2026-03-04 05:06:07]  Bob [2J has left conference"},
        {"%s %n %d", "[2026-03-04 05:06:07]  %s %n %d"},
    };
    const std::time_t now = LocalTime(2026, 3, 4, 5, 6, 7);
    for (const auto& c : cases)
    {
        EventLog log;
        Lines lines;
        log.Attach(&lines);
        log.AddEntry(c.text, now);
        ASSERT_EQ(log.GetLines().size(), 1u);
        EXPECT_EQ(log.GetLines().front(), c.line);
        EXPECT_EQ(lines.added, std::vector<std::string>{c.line});
        log.Detach(&lines);
    }
}

TEST(EventLogTest, KeepsTheNewestLinesAndCapsALongText)
{
    EventLog log;
    const std::time_t now = LocalTime(2026, 1, 2, 3, 4, 5);
    for (size_t i = 0; i < EventLog::kMaxLines + 3; ++i)
        log.AddEntry("line " + std::to_string(i), now);
    ASSERT_EQ(log.GetLines().size(), EventLog::kMaxLines);
    EXPECT_EQ(log.GetLines().front(), "[2026-01-02 03:04:05]  line 3");
    EXPECT_EQ(log.GetLines().back(),
              "[2026-01-02 03:04:05]  line " + std::to_string(EventLog::kMaxLines + 2));

    log.AddEntry(std::string(5000, 'x'), now);
    EXPECT_EQ(log.GetLines().back().size(),
              std::string("[2026-01-02 03:04:05]  ").size() + EventLog::kMaxTextChars);
}

} // namespace
