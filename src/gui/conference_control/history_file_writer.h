// HistoryFileWriter: writes history files on a thread of its own, so the GUI thread never waits on a disk
// sync.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Write(path, bytes) hands over the whole new content of a file; the writer thread replaces the
// file atomically (temporary file, sync, rename). A content handed over before the thread got to
// the previous one of the same file replaces it, so only the newest content is written. Flush()
// waits until everything handed over is on disk; the destructor flushes.
class HistoryFileWriter
{
public:
    HistoryFileWriter();
    ~HistoryFileWriter();
    HistoryFileWriter(const HistoryFileWriter&) = delete;
    HistoryFileWriter& operator=(const HistoryFileWriter&) = delete;

    void Write(const std::string& path, std::string bytes);
    void Flush();

private:
    void Run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::string> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
