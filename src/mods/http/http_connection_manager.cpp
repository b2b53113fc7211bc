// HttpConnectionManager: creation of the workers, the dispatcher loop and the staged stop.
#include "mods/http/http_connection_manager.h"

#include <curl/curl.h>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/http/http_thread.h"

namespace
{

// How long the manager waits for an idle worker's thread to end once told to stop.
constexpr int kWorkerJoinMs = 10000;
// How long the destructor waits for a dispatcher that is still running.
constexpr int kDispatcherJoinMs = 30000;

} // namespace

Mutex HttpConnectionManager::instanceLock_;
HttpConnectionManager* HttpConnectionManager::instance_ = nullptr;

HttpConnectionManager* HttpConnectionManager::GetInstance()
{
    MutexLock guard(instanceLock_);
    if (instance_ == nullptr)
    {
        instance_ = new HttpConnectionManager();
    }
    return instance_;
}

void HttpConnectionManager::DeleteInstance()
{
    MutexLock guard(instanceLock_);
    delete instance_;
    instance_ = nullptr;
}

HttpConnectionManager::HttpConnectionManager()
{
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
    {
        DEBUG_ERROR("Could not initialise libcurl");
    }
    for (int slot = 0; slot < kWorkerCount; ++slot)
    {
        HttpThread* worker = new HttpThread(this);
        if (!worker->Run(kWorkerThreadName))
        {
            DEBUG_ERROR("Could not start Http thread");
            delete worker;
            idleSemaphore_.TryAcquire();
            continue;
        }
        SharedObjectLocker locker(this);
        workers_[workerCount_++] = worker;
        idle_[idleCount_++] = worker;
        ++started_;
    }
}

HttpConnectionManager::~HttpConnectionManager()
{
    if (IsRunning())
    {
        Stop();
        if (!Wait(kDispatcherJoinMs))
        {
            DEBUG_ERROR("HTTP dispatcher did not end");
        }
    }
    else
    {
        Wait(0); // joins a dispatcher that has ended
    }
    if (!workersStopped_)
    {
        Stop(); // aborts what the workers still hold
        StopWorkers();
    }
    curl_global_cleanup();
}

void HttpConnectionManager::Queue(const RefPtr<HttpConnection>& request)
{
    if (!request)
    {
        return;
    }
    queue_.Push(new HttpConnectionQueueObject(request));
}

void HttpConnectionManager::Stop()
{
    stop_.store(true);
    {
        // Requests already running end at their next progress report, so a stalled
        // server cannot hold up the shut-down.
        SharedObjectLocker locker(this);
        for (int i = 0; i < workerCount_; ++i)
        {
            const RefPtr<HttpConnection>& request = workers_[i]->GetRequest();
            if (request)
            {
                request->SetAbort();
            }
        }
    }
    queue_.Push(new HttpConnectionQueueObject(RefPtr<HttpConnection>()));
}

int HttpConnectionManager::GetIdleWorkerCount()
{
    SharedObjectLocker locker(this);
    return idleCount_;
}

void HttpConnectionManager::Entry()
{
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Http)));
    for (;;)
    {
        QueueObject* object = queue_.Pop();
        if (object->GetKind() != QueueObjectKind::HttpRequest)
        {
            DEBUG_ERROR("Unexpected queue object of kind %d", object->GetKind());
            delete object;
            continue;
        }
        RefPtr<HttpConnection> request = static_cast<HttpConnectionQueueObject*>(object)->GetRequest();
        delete object;
        if (!request)
        {
            break; // the stop marker: everything queued before it has been dispatched
        }
        Dispatch(request);
    }
    StopWorkers();
}

void HttpConnectionManager::Dispatch(const RefPtr<HttpConnection>& request)
{
    idleSemaphore_.Acquire();
    HttpThread* worker;
    {
        SharedObjectLocker locker(this);
        worker = TakeIdleWorker();
        if (worker == nullptr)
        {
            DEBUG_ASSERT("No idle HTTP worker although the count said so");
            return;
        }
        if (stop_.load())
        {
            request->SetAbort();
        }
        worker->SetRequest(request);
    }
    worker->Wake();
}

HttpThread* HttpConnectionManager::TakeIdleWorker()
{
    if (idleCount_ == 0)
    {
        return nullptr;
    }
    HttpThread* worker = idle_[0];
    idle_[0] = idle_[--idleCount_];
    idle_[idleCount_] = nullptr;
    return worker;
}

void HttpConnectionManager::WorkerIdle(HttpThread* worker)
{
    {
        SharedObjectLocker locker(this);
        worker->SetRequest(RefPtr<HttpConnection>());
        idle_[idleCount_++] = worker;
    }
    idleSemaphore_.Release();
}

void HttpConnectionManager::StopWorkers()
{
    // Each worker is stopped once it is idle, so a busy one finishes (or aborts) first.
    for (int i = 0; i < started_; ++i)
    {
        idleSemaphore_.Acquire();
        HttpThread* worker;
        {
            SharedObjectLocker locker(this);
            worker = TakeIdleWorker();
            if (worker == nullptr)
            {
                continue;
            }
            worker->SetStop();
        }
        worker->Wake();
    }
    HttpThread* ending[kWorkerCount] = {};
    int endingCount;
    {
        SharedObjectLocker locker(this);
        endingCount = workerCount_;
        for (int i = 0; i < workerCount_; ++i)
        {
            ending[i] = workers_[i];
            workers_[i] = nullptr;
        }
        workerCount_ = 0;
    }
    for (int i = 0; i < endingCount; ++i)
    {
        if (!ending[i]->Wait(kWorkerJoinMs))
        {
            DEBUG_ERROR("HTTP worker did not end");
            continue; // left running rather than deleted under its feet
        }
        delete ending[i];
    }
    workersStopped_ = true;
}
