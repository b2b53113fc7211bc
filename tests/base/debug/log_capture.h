// LogCapture: collects the log lines written while it exists, for tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/debug/debug.h"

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
    ~LogCapture() { Debug::SetLineHook(nullptr); }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

    // Number of lines that contain text.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock_);
        int count = 0;
        for (const std::string& line : lines_)
        {
            if (line.find(text) != std::string::npos)
            {
                count++;
            }
        }
        return count;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};
