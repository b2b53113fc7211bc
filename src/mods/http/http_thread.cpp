// HttpThread: performs one request at a time and hands the result to its receiver.
#include "mods/http/http_thread.h"

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "mods/http/http_connection.h"
#include "mods/http/http_connection_manager.h"
#include "mods/http/http_events.h"
#include "mods/http/https_socket.h"

HttpThread::~HttpThread()
{
    // The manager stops and joins every worker before it deletes it.
    Wait(0);
}

// Each wake is handled in full before the stop flag is looked at, so a wake that finds both a
// request and the flag still performs the request.
void HttpThread::Entry()
{
    HttpsSocket socket;
    for (;;)
    {
        wake_.Acquire();
        RefPtr<HttpConnection> request;
        {
            // The lock covers just the copy; holding it through the transfer would block the
            // manager for as long as the download runs.
            SharedObjectLocker locker(manager_);
            request = request_;
        }
        if (request)
        {
            int32_t result = request->IsGet() ? socket.Get(request) : socket.Post(request);
            request->SetResult(result);
            if (!request->IsAborted())
            {
                RefPtr<Event> event(new HttpConnectionResponseEvent(request));
                EventReceiver* receiver = request->GetEventReceiver();
                if (receiver != nullptr)
                {
                    receiver->Receive(event);
                }
                else
                {
                    EventDistributor::GetInstance()->Dispatch(event);
                }
            }
            // The reference is dropped first, because after WorkerIdle the dispatcher may give
            // this worker its next request.
            request.Release();
            manager_->WorkerIdle(this);
        }
        if (stop_.load())
        {
            return;
        }
    }
}
