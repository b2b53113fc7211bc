// NodeOutput: the one writer of vorlan-node's standard output, one JSON object per line.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Lines are queued from any thread and written in order by a thread of their own, so a
// slow reader of the output never blocks a module thread. Until Ready is called every line
// is held back, so that the ready line is always the first.
class NodeOutput
{
public:
    NodeOutput();
    ~NodeOutput(); // writes what is queued, then ends the writer

    NodeOutput(const NodeOutput&) = delete;
    NodeOutput& operator=(const NodeOutput&) = delete;

    // Queues one line (without its newline).
    void Line(const std::string& text);
    // Writes readyLine, then everything held back, and lets later lines through.
    void Ready(const std::string& readyLine);
    // Waits until every queued line has been written.
    void Flush();

private:
    void Writer();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    bool ready_ = false;
    bool stopping_ = false;
    bool writing_ = false;
    std::thread writer_;
};
