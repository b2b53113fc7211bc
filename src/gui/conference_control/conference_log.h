// ConferenceLog: the running conference's log lines and its history file.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/subject/aspects.h"
#include "base/subject/subject.h"
#include "gui/conference_control/history_file_writer.h"

// Lines read "[HH:MM:SS]  text". While a conference runs, the history file
// "<folder>/history/conference_%Y-%m-%d_%H-%M-%S.hst" (named by the start time) holds the
// start, the title, the description, every line and, at the end, "End of conference"; it is
// written whole through a temporary file after every line (on the writer's thread, so that the
// GUI thread never waits for the disk), so that a crash never leaves half a file. A second
// conference started within the same second gets "_2" (and so on) before ".hst". No file in
// kiosk mode (or without a folder).
//
// Entries added while no conference runs (an invitation sent before the conference starts) are
// carried into the next conference's log; those of a finished conference stay shown until the
// next one starts.
//
// Notifications: ConferenceLogLine (Subject::NotifyText) a line was added, the line as text;
// also for the start lines (several lines in one text) and for "End of conference".
class ConferenceLog : public Subject
{
public:
    static constexpr int32_t AspectLine = Aspect::ConferenceLogLine;

    // folder: the data folder; writeFiles false in kiosk mode.
    ConferenceLog(std::string folder, bool writeFiles);

    // Translates a text key (English when not set).
    void SetTranslator(std::function<std::string(const std::string&)> translator)
    {
        translate_ = std::move(translator);
    }

    void StartLog(const std::string& title, const std::string& description, std::time_t now);
    void AddEntry(const std::string& text, std::time_t now);
    void EndLog(std::time_t now);

    bool IsRunning() const { return running_; }
    const std::vector<std::string>& GetLines() const { return lines_; }
    // What the log window shows and the history file holds: the start lines (once a conference
    // started), the entries and, once it ended, "End of conference".
    std::vector<std::string> GetShownLines() const;
    // Counts the starts: the shown lines of one generation only grow.
    uint32_t GetGeneration() const { return generation_; }
    // The history file of the running (or last) conference, relative to the folder; empty
    // when none was written.
    const std::string& GetHistoryFile() const { return historyFile_; }
    // Waits until the history file holds everything logged so far.
    void Flush();

private:
    static constexpr int kMaxSameSecondFiles = 99;

    std::string Tr(const std::string& key) const;
    void OpenFile(std::time_t now);
    void WriteFile();

    std::string folder_;
    bool writeFiles_;
    std::function<std::string(const std::string&)> translate_;
    bool running_ = false;
    std::vector<std::string> header_;
    std::vector<std::string> lines_;
    std::string footer_;
    std::string historyFile_;
    // Entries of the last finished conference (the first ones of lines).
    size_t finishedEntries_ = 0;
    uint32_t generation_ = 0;
    // Last member: it is destroyed (and flushes) first.
    HistoryFileWriter writer_;
};
