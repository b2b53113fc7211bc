// HttpConnectionResponseEvent: a finished HTTP request on its way to the GUI thread.
#pragma once

#include "base/event/event.h"
#include "base/event/ref_ptr.h"

// The request itself is the module's (mods/http/http_connection.h); the event only carries it.
class HttpConnection;

class HttpConnectionResponseEvent : public Event
{
public:
    explicit HttpConnectionResponseEvent(const RefPtr<HttpConnection>& request)
        : Event(EventId::HttpConnectionResponse), request_(request)
    {
    }

    const RefPtr<HttpConnection>& GetRequest() const { return request_; }

private:
    RefPtr<HttpConnection> request_;
};
