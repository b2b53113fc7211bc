// MessageAdmission: a bound on the received messages that may wait in a module's queue.
#pragma once

#include <atomic>
#include <cstdint>

// A module whose queue is fed from the network admits each received message before
// queueing it and releases it once handled. At most `limit` wait at once; more are
// refused, so a flood cannot grow the queue while the module thread is busy. Refusals are
// reported with one log line per episode (until the queue has drained to half), not one
// per message. Admit may be called from any thread, Release from the module thread.
class MessageAdmission
{
public:
    MessageAdmission(const char* moduleName, int32_t limit) : moduleName_(moduleName), limit_(limit) {}

    // True when the message may be queued.
    bool Admit();
    // A queued message has been taken out of the queue.
    void Release();
    int32_t Waiting() const { return waiting_; }
    int32_t Limit() const { return limit_; }

private:
    const char* moduleName_;
    const int32_t limit_;
    std::atomic<int32_t> waiting_{0};
    std::atomic<bool> refusing_{false};
};
