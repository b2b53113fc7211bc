// NodeOutput: queued, ordered writing of the node's JSON lines.
#include "node_output.h"

#include <unistd.h>

#include <cerrno>

namespace
{

// The JSON lines go to the descriptor that was standard output when the node started; the
// process's own standard output is pointed at standard error, so that nothing a library
// prints there can end up between the JSON lines.
int JsonFd()
{
    static const int fd = []
    {
        const int json = ::dup(STDOUT_FILENO);
        if (json < 0)
            return STDOUT_FILENO;
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        return json;
    }();
    return fd;
}

void WriteAll(const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(JsonFd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the reader is gone; nothing more can be told
        done += static_cast<size_t>(n);
    }
}

} // namespace

NodeOutput::NodeOutput()
{
    JsonFd(); // standard output is redirected before any module can print
    writer_ = std::thread([this] { Writer(); });
}

NodeOutput::~NodeOutput()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        ready_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void NodeOutput::Line(const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(text + "\n");
    }
    changed_.notify_all();
}

void NodeOutput::Ready(const std::string& readyLine)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (ready_)
        {
            queue_.push_back(readyLine + "\n");
        }
        else
        {
            queue_.push_front(readyLine + "\n");
            ready_ = true;
        }
    }
    changed_.notify_all();
}

void NodeOutput::Flush()
{
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return (queue_.empty() || !ready_) && !writing_; });
}

void NodeOutput::Writer()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;)
    {
        changed_.wait(guard, [this] { return (ready_ && !queue_.empty()) || stopping_; });
        if (queue_.empty() && stopping_)
            return;
        std::string text;
        while (!queue_.empty())
        {
            text += queue_.front();
            queue_.pop_front();
        }
        writing_ = true;
        guard.unlock();
        WriteAll(text);
        guard.lock();
        writing_ = false;
        changed_.notify_all();
    }
}
