// HttpListener: the receiver of finished HTTP requests, called in the GUI thread.
#pragma once

#include "base/event/ref_ptr.h"

class HttpConnection;

class HttpListener
{
public:
    virtual ~HttpListener() = default;
    // A request has finished (not called for aborted requests).
    virtual void OnHttpResponse(RefPtr<HttpConnection> request) = 0;
};
