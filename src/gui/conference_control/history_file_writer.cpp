// HistoryFileWriter: the newest content of each history file, written atomically on its own thread.
#include "gui/conference_control/history_file_writer.h"

#include "base/debug/debug.h"
#include "config/safe_file.h"

// Write() files the newest bytes under their path in pending_, and Run() takes one entry at a time
// on the writer thread and writes it with the lock released. lock_ guards pending_, writing_ and
// stopping_, while changed_ carries the wake-ups in both directions. thread_ is the last member,
// so the lock, the map and the flags exist before Run() starts.
HistoryFileWriter::HistoryFileWriter() : thread_([this] { Run(); }) {}

HistoryFileWriter::~HistoryFileWriter()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void HistoryFileWriter::Write(const std::string& path, std::string bytes)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_[path] = std::move(bytes);
    }
    changed_.notify_all();
}

void HistoryFileWriter::Flush()
{
    std::unique_lock<std::mutex> guard(lock_);
    // An entry leaves pending_ before its bytes are written, so an empty map alone does not mean
    // the work is done.
    changed_.wait(guard, [this] { return pending_.empty() && !writing_; });
}

void HistoryFileWriter::Run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;)
    {
        changed_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        // Tests the map and not stopping_, so a stop request still drains the remaining entries
        // first.
        if (pending_.empty())
            return; // stopping, and everything handed over is written
        auto next = pending_.begin();
        const std::string path = next->first;
        const std::string bytes = std::move(next->second);
        pending_.erase(next);
        writing_ = true;
        // Path and bytes are already local here, so a Write() for the same path during the disk
        // work makes a fresh entry, written in a later round.
        guard.unlock();
        if (!WriteFileAtomically(path, bytes))
            DEBUG_ERROR("history file %s could not be written", path.c_str());
        guard.lock();
        writing_ = false;
        changed_.notify_all();
    }
}
