// HttpSocket: performs one plain HTTP request with libcurl's easy interface.
#pragma once

#include <cstdint>
#include <string>

#include "base/event/ref_ptr.h"

class HttpConnection;
class HttpUrl;
class ProxyUrl;

// One easy handle per request, configured, performed and cleaned up within Get or Post.
// The worker keeps one transfer object for its whole life; it holds no state of its own.
class HttpSocket
{
public:
    HttpSocket() = default;
    virtual ~HttpSocket() = default;

    // Perform the request and return libcurl's result code (also stored by the caller).
    virtual int32_t Get(const RefPtr<HttpConnection>& request);
    virtual int32_t Post(const RefPtr<HttpConnection>& request);

    // Sets the request's character set from the answer's content type.
    virtual void ReadCharset(void* handle, HttpConnection* request);
    // Sets the request's HTTP status when libcurl knows it.
    virtual void ReadResponseCode(void* handle, HttpConnection* request);
    // Sets the URL and, only for a URL that goes out over TLS, the server credentials.
    // False when the request would send credentials over plain HTTP: it is then refused.
    virtual bool SetUrl(void* handle, const HttpUrl& url);
    // Sets the proxy and its credentials when there is one.
    virtual void SetProxy(void* handle, const ProxyUrl& proxy);
    // The plain HTTP transfer.
    virtual int32_t DoGetPost(const RefPtr<HttpConnection>& request, bool post);

protected:
    // The transfer shared by the plain and the TLS form.
    int32_t Transfer(const RefPtr<HttpConnection>& request, bool post, bool tls);
};

// The scheme, in small letters, that libcurl would use for this URL (the one it guesses for a
// URL without scheme); empty when the URL cannot be parsed.
std::string UrlScheme(const char* url);
// True when that scheme is http or https: the only ones a request may use, redirects included.
bool UrlHasWebScheme(const char* url);
// True when libcurl would reach this URL over TLS (its scheme, or the one libcurl guesses
// for a URL without scheme, is https).
bool UrlGoesOverTls(const char* url);
// True when the URL text itself carries a user name or password.
bool UrlHasUserInfo(const char* url);
