// HttpThread: one HTTP worker that performs the requests the dispatcher gives it.
#pragma once

#include <atomic>

#include "base/event/ref_ptr.h"
#include "base/thread/thread.h"
#include "mods/http/counting_semaphore.h"
#include "mods/http/http_connection.h"

class HttpConnectionManager;

// Sleeps on its wake semaphore; each wake either brings a request (set by the manager
// under its lock), which it performs and reports, or the stop flag, which ends it.
class HttpThread : public Thread
{
public:
    explicit HttpThread(HttpConnectionManager* manager) : manager_(manager) {}
    ~HttpThread() override;

    // Called by the manager under its lock.
    void SetRequest(const RefPtr<HttpConnection>& request) { request_ = request; }
    const RefPtr<HttpConnection>& GetRequest() const { return request_; }
    void SetStop() { stop_.store(true); }
    void Wake() { wake_.Release(); }

protected:
    void Entry() override;

private:
    HttpConnectionManager* const manager_;
    RefPtr<HttpConnection> request_; // guarded by the manager's lock
    std::atomic<bool> stop_{false};
    CountingSemaphore wake_{0};
};
