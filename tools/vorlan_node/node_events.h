// NodeEventPrinterReceiver: prints every registered event as a JSON line; NodeStartWatcher waits for start
// reports.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/event/event.h"

class NodeOutput;

// Connected to every event type that has a printer. Receive formats the event in the
// sender's thread (it only reads it) and queues the line.
class NodeEventPrinterReceiver : public EventReceiver
{
public:
    explicit NodeEventPrinterReceiver(NodeOutput& output);
    ~NodeEventPrinterReceiver() override;
    void Receive(const RefPtr<Event>& event) override;

private:
    NodeOutput& output_;
};

// Counts module start reports and remembers the last socket result, so that the node can
// wait for both with a deadline.
class NodeStartWatcher : public EventReceiver
{
public:
    NodeStartWatcher();
    ~NodeStartWatcher() override;
    void Receive(const RefPtr<Event>& event) override;

    // True when count start reports arrived within timeoutMs.
    bool WaitForStarts(int count, int timeoutMs);
    // The next socket result after the last call, or -1 when none came within timeoutMs.
    int32_t WaitForSocketResult(int timeoutMs);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int starts_ = 0;
    std::vector<int32_t> socketResults_;
};
