// HttpConnectionManager: the process-wide dispatcher that hands queued requests to five HTTP workers.
#pragma once

#include <atomic>

#include "base/event/event.h"
#include "base/queue/queue_object.h"
#include "base/queue/safe_queue.h"
#include "base/queue/shared_object.h"
#include "base/thread/thread.h"
#include "mods/http/counting_semaphore.h"
#include "mods/http/http_connection.h"

class HttpThread;

// Kind 2 of an input queue: a request, or none (the stop marker).
class HttpConnectionQueueObject : public QueueObject
{
public:
    explicit HttpConnectionQueueObject(const RefPtr<HttpConnection>& request)
        : QueueObject(QueueObjectKind::HttpRequest), request_(request)
    {
    }

    const RefPtr<HttpConnection>& GetRequest() const { return request_; }

private:
    RefPtr<HttpConnection> request_;
};

// Callers only queue; the dispatcher thread waits for an idle worker and gives it the
// next request, so at most five transfers run at once and the rest wait in order.
//
// Stop ends the work quickly: running requests are aborted, and requests still queued
// before the stop marker are dispatched already aborted, so they end at their first
// progress report. None of them sends a response event.
class HttpConnectionManager : public EventSender, public Thread, public SharedObject
{
public:
    static constexpr int kWorkerCount = 5;
    static constexpr const char* kThreadName = "HttpConnection";
    static constexpr const char* kWorkerThreadName = "HttpThread";

    // The process-wide manager, created (with its workers running) on first use.
    static HttpConnectionManager* GetInstance();
    // Deletes the manager; call after its thread ended (the destructor stops it otherwise).
    static void DeleteInstance();

    void Queue(const RefPtr<HttpConnection>& request);
    // Sets the stop flag, aborts the running requests and queues the stop marker.
    void Stop();

    bool IsStopRequested() const { return stop_.load(); }
    // Number of workers that were started.
    int GetStartedWorkerCount() const { return started_; }
    // Number of workers idle now.
    int GetIdleWorkerCount();

    // A worker is done with its request: it goes back to the idle list.
    void WorkerIdle(HttpThread* worker);

protected:
    void Entry() override;

private:
    HttpConnectionManager();
    ~HttpConnectionManager() override;

    void Dispatch(const RefPtr<HttpConnection>& request);
    // Takes the first idle worker under the lock (the last idle entry moves into its place).
    HttpThread* TakeIdleWorker() REQUIRES(this);
    void StopWorkers();

    SafeQueue<QueueObject> queue_;
    HttpThread* workers_[kWorkerCount] GUARDED_BY(this) = {};
    int workerCount_ GUARDED_BY(this) = 0;
    HttpThread* idle_[kWorkerCount] GUARDED_BY(this) = {};
    int idleCount_ GUARDED_BY(this) = 0;
    CountingSemaphore idleSemaphore_{kWorkerCount};
    int started_ = 0;
    std::atomic<bool> stop_{false};
    bool workersStopped_ = false;

    static Mutex instanceLock_;
    static HttpConnectionManager* instance_ GUARDED_BY(instanceLock_);
};
