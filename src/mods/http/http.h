// The HTTP(S) client: Http and Https create requests that run in the background and
// report through HttpConnectionResponseEvent; this is the module's public header.
#pragma once

#include <string>

#include "base/event/ref_ptr.h"
#include "mods/http/http_connection.h"
#include "mods/http/http_connection_manager.h"
#include "mods/http/http_events.h"
#include "mods/http/http_listener.h"
#include "mods/http/http_url.h"
#include "mods/http/https_socket.h"
#include "mods/http/ssl_verifier.h"

class EventReceiver;

// Creates plain requests. Each call returns at once with a handle to the queued request;
// the finished request goes as HttpConnectionResponseEvent to the event receiver (or,
// without one, to every subscriber of the event), whose thread then calls the listener.
class Http
{
public:
    explicit Http(EventReceiver* receiver = nullptr, HttpListener* listener = nullptr)
        : receiver_(receiver), listener_(listener)
    {
    }
    virtual ~Http() = default;

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Later requests use this proxy (no text: none).
    virtual void SetProxy(const ProxyUrl& proxy) { proxy_.Assign(proxy); }
    // POST of form data (UTF-8, already encoded as the server expects it).
    virtual RefPtr<HttpConnection> Post(const HttpUrl& url, const std::string& postData);
    virtual RefPtr<HttpConnection> Get(const HttpUrl& url);

    const ProxyUrl& GetProxy() const { return proxy_; }
    void SetLimits(const HttpLimits& limits) { limits_ = limits; }
    const HttpLimits& GetLimits() const { return limits_; }

protected:
    // Queues the request at the manager and returns the caller's handle.
    RefPtr<HttpConnection> QueueRequest(HttpConnection* request);

    ProxyUrl proxy_;
    EventReceiver* receiver_;
    HttpListener* listener_;
    HttpLimits limits_;
};

// Adds requests over TLS. The request takes ownership of the verifier, which supplies
// the CA certificate and, where the server wants one, the client certificate and key.
class Https : public Http
{
public:
    explicit Https(EventReceiver* receiver = nullptr, HttpListener* listener = nullptr)
        : Http(receiver, listener)
    {
    }
    ~Https() override = default;

    virtual RefPtr<HttpConnection> PostSecure(const HttpUrl& url, SSLVerifier* verifier,
                                              const std::string& postData);
    virtual RefPtr<HttpConnection> GetSecure(const HttpUrl& url, SSLVerifier* verifier);
};

// The user agent of every request: the own product name and version, or empty when
// it is longer than 255 bytes.
std::string HttpUserAgent();
// The same rule for a given name and version text.
std::string HttpUserAgentFrom(const std::string& nameAndVersion);
