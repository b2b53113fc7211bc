// LogCapture: collects the log lines written while it lives, for tests that expect a report.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/debug/debug.h"

// Use:
//   LogCapture log;
//   ... code that should report ...
//   EXPECT_TRUE(log.Contains("refused to free"));
// Only one LogCapture may live at a time (it owns the log's line hook).
class LogCapture
{
public:
    LogCapture()
    {
        Debug::SetLineHook(
            [this](const std::string& line)
            {
                std::lock_guard<std::mutex> guard(lock_);
                lines_.push_back(line);
            });
    }
    ~LogCapture() { Debug::SetLineHook({}); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Contains(const std::string& text) const { return Count(text) > 0; }

    // Number of captured lines that contain text.
    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t count = 0;
        for (const std::string& line : lines_)
        {
            if (line.find(text) != std::string::npos)
                ++count;
        }
        return count;
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};
