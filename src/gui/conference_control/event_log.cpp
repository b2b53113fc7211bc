// EventLog: dating, flattening and keeping the event log's lines.
#include "gui/conference_control/event_log.h"

#include "gui/conference_control/peer_text.h"

namespace
{
std::string DateAndTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    return std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) > 0 ? std::string(text)
                                                                              : std::string();
}

// One line: every control character a blank, runs of blanks one, none at either end.
std::string OneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (char c : text)
    {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
        if (blank)
        {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
            continue;
        }
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}
} // namespace

void EventLog::AddEntry(const std::string& text, std::time_t now)
{
    const std::string line = "[" + DateAndTime(now) + "]  " + SanitizePeerText(OneLine(text), kMaxTextChars);
    lines_.push_back(line);
    while (lines_.size() > kMaxLines)
        lines_.pop_front();
    NotifyText(AspectLine, line);
}
