// EventLog: the lines of the main window's event log, each with the date and time it was added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

#include "base/subject/aspects.h"
#include "base/subject/subject.h"

// One entry is one line "[YYYY-MM-DD HH:MM:SS]  text": line breaks and other control characters
// of the text become blanks (the texts of some keys end in a line break), runs of blanks
// shrink to one and the line is capped. The newest kMaxLines lines are kept. Texts are added
// translated and with their peer parts made safe by the callers; the log never reads a text as
// a format. GUI thread only.
//
// Notifications: EventLogLine (Subject::NotifyText) a line was added, the line as text.
class EventLog : public Subject
{
public:
    static constexpr int32_t AspectLine = Aspect::EventLogLine;
    static constexpr size_t kMaxLines = 500;
    static constexpr size_t kMaxTextChars = 1024;

    void AddEntry(const std::string& text, std::time_t now);

    const std::deque<std::string>& GetLines() const { return lines_; }

private:
    std::deque<std::string> lines_;
};
