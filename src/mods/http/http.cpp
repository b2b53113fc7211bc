// Http and Https: build a request from the caller's settings and queue it.
#include "mods/http/http.h"

RefPtr<HttpConnection> Http::Post(const HttpUrl& url, const std::string& postData)
{
    return QueueRequest(new HttpConnection(false, url, proxy_, postData, receiver_, listener_, false, limits_,
                                           HttpUserAgent()));
}

RefPtr<HttpConnection> Http::Get(const HttpUrl& url)
{
    return QueueRequest(new HttpConnection(false, url, proxy_, std::string(), receiver_, listener_, true,
                                           limits_, HttpUserAgent()));
}

RefPtr<HttpConnection> Http::QueueRequest(HttpConnection* request)
{
    RefPtr<HttpConnection> handle(request);
    HttpConnectionManager::GetInstance()->Queue(handle);
    return handle;
}

RefPtr<HttpConnection> Https::PostSecure(const HttpUrl& url, SSLVerifier* verifier,
                                         const std::string& postData)
{
    return QueueRequest(new HttpsConnection(url, proxy_, postData, receiver_, listener_, false, limits_,
                                            HttpUserAgent(), verifier));
}

RefPtr<HttpConnection> Https::GetSecure(const HttpUrl& url, SSLVerifier* verifier)
{
    return QueueRequest(new HttpsConnection(url, proxy_, std::string(), receiver_, listener_, true, limits_,
                                            HttpUserAgent(), verifier));
}

std::string HttpUserAgentFrom(const std::string& nameAndVersion)
{
    // The agent is built in a 256-byte buffer: what does not fit with its NUL is dropped whole.
    constexpr size_t kMaxUserAgentBytes = 255;
    return nameAndVersion.size() > kMaxUserAgentBytes ? std::string() : nameAndVersion;
}
