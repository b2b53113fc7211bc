// HttpConnectionResponseEvent: a finished HTTP request on its way to the GUI thread.
#pragma once

#include "base/event/event.h"
#include "mods/http/http_connection.h"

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
