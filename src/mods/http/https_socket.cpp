// HttpsSocket: routes TLS requests to the TLS transfer and tunnels through a proxy.
#include "mods/http/https_socket.h"

#include <curl/curl.h>

#include "mods/http/http_connection.h"

int32_t HttpsSocket::Get(const RefPtr<HttpConnection>& request)
{
    return request->IsTls() ? DoGetPost(request, false) : HttpSocket::Get(request);
}

int32_t HttpsSocket::Post(const RefPtr<HttpConnection>& request)
{
    return request->IsTls() ? DoGetPost(request, true) : HttpSocket::Post(request);
}

void HttpsSocket::SetProxy(void* handle, const ProxyUrl& proxy)
{
    HttpSocket::SetProxy(handle, proxy);
    if (proxy.HasText())
    {
        // With CONNECT, the proxy just relays bytes, for plain http requests too; Transfer reaches
        // this override through its virtual SetProxy call.
        curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
}

int32_t HttpsSocket::DoGetPost(const RefPtr<HttpConnection>& request, bool post)
{
    // Plain requests arrive here as well, because HttpSocket::Get and Post call the virtual
    // DoGetPost; hence the flag is read again.
    return Transfer(request, post, request->IsTls());
}
