// ConferenceLog: time-stamped lines and the history file written whole after each of them.
#include "gui/conference_control/conference_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/debug/debug.h"
#include "config/config_wrapper.h"

namespace
{
// Gives local time. The result is empty when the formatted text does not fit the 64-byte buffer.
std::string FormatTime(std::time_t when, const char* format)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    return std::strftime(text, sizeof(text), format, &local) > 0 ? std::string(text) : std::string();
}

// Strips spaces as well as newlines from the end, so "Conference title: " becomes "Conference
// title:" and StartLog can add exactly one space whatever the translation ends with.
std::string TrimNewlines(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}
} // namespace

ConferenceLog::ConferenceLog(std::string folder, bool writeFiles)
    : folder_(std::move(folder)), writeFiles_(writeFiles)
{
}

std::string ConferenceLog::Tr(const std::string& key) const
{
    return translate_ ? translate_(key) : key;
}

void ConferenceLog::StartLog(const std::string& title, const std::string& description, std::time_t now)
{
    running_ = true;
    ++generation_;
    // The entries of the finished conference go; those since its end belong to this one.
    lines_.erase(lines_.begin(),
                 lines_.begin() + static_cast<std::ptrdiff_t>(std::min(finishedEntries_, lines_.size())));
    // From here on no entry counts as finished. With 5 lines of which 3 were finished, the erase
    // above leaves the 2 later ones as this conference's first entries.
    finishedEntries_ = 0;
    footer_.clear();
    header_ = {TrimNewlines(Tr("Conference started\n\n")) + " " + FormatTime(now, "%Y-%m-%d %H:%M:%S"),
               TrimNewlines(Tr("Conference title: ")) + " " + title,
               TrimNewlines(Tr("Description of conference: ")) + " " + description, ""};
    // Cleared before OpenFile, which may return without a file; WriteFile then does nothing
    // instead of overwriting the previous conference's history.
    historyFile_.clear();
    OpenFile(now);
    std::string started;
    for (const std::string& line : header_)
        started += (started.empty() ? "" : "\n") + line;
    NotifyText(AspectLine, started);
}

void ConferenceLog::OpenFile(std::time_t now)
{
    if (!writeFiles_ || folder_.empty())
        return;
    const std::string historyFolder = folder_ + "/history";
    if (mkdir(historyFolder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        DEBUG_ERROR("history folder %s could not be made", historyFolder.c_str());
        return;
    }
    // Two conferences started within one second would share the start time's name: the second
    // takes the first free "_2", "_3" ... beside it, reserved here, so it never replaces the first.
    const std::string stem = "history/conference_" + FormatTime(now, "%Y-%m-%d_%H-%M-%S");
    for (int n = 1; n <= kMaxSameSecondFiles; ++n)
    {
        const std::string name = stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".hst";
        // O_EXCL makes the existence test and the creation one step, so a name already taken fails
        // with EEXIST and the loop tries the next number; any other error ends the search.
        const int fd =
            open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            close(fd);
            historyFile_ = name;
            // Header and carried-over entries go to disk at once, so StartLog must have filled
            // header_ and cleared footer_ before calling OpenFile.
            WriteFile();
            return;
        }
        if (errno != EEXIST)
            break;
    }
    DEBUG_ERROR("no history file could be made for the conference started at %s", stem.c_str());
}

void ConferenceLog::AddEntry(const std::string& text, std::time_t now)
{
    const std::string line = "[" + FormatTime(now, "%H:%M:%S") + "]  " + text;
    lines_.push_back(line);
    // After EndLog historyFile_ still names the finished file, so this test keeps later entries
    // out of it.
    if (running_)
        WriteFile();
    NotifyText(AspectLine, line);
}

void ConferenceLog::EndLog(std::time_t now)
{
    (void)now;
    if (!running_)
        return;
    // Set before WriteFile so that the last write includes it; running_ is still true there, which
    // puts the footer after every entry.
    footer_ = Tr("End of conference");
    WriteFile();
    running_ = false;
    finishedEntries_ = lines_.size();
    NotifyText(AspectLine, footer_);
}

std::vector<std::string> ConferenceLog::GetShownLines() const
{
    // After the end: the finished conference, its end, then the entries added since.
    const size_t ended = running_ ? lines_.size() : std::min(finishedEntries_, lines_.size());
    std::vector<std::string> shown = header_;
    shown.insert(shown.end(), lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(ended));
    if (!footer_.empty())
        shown.push_back(footer_);
    shown.insert(shown.end(), lines_.begin() + static_cast<std::ptrdiff_t>(ended), lines_.end());
    return shown;
}

void ConferenceLog::WriteFile()
{
    if (historyFile_.empty())
        return;
    std::string bytes;
    for (const std::string& line : GetShownLines())
        bytes += line + "\n";
    writer_.Write(folder_ + "/" + historyFile_, std::move(bytes));
}

void ConferenceLog::Flush()
{
    writer_.Flush();
}
