// HttpsSocket: performs HTTP and HTTPS requests; TLS requests get the verifier's certificates.
#pragma once

#include "mods/http/http_socket.h"

// The worker's transfer object: a request with the TLS flag goes through the TLS form of
// the transfer, any other through the plain one. With a proxy, every request is tunnelled.
class HttpsSocket : public HttpSocket
{
public:
    int32_t Get(const RefPtr<HttpConnection>& request) override;
    int32_t Post(const RefPtr<HttpConnection>& request) override;
    void SetProxy(void* handle, const ProxyUrl& proxy) override;
    int32_t DoGetPost(const RefPtr<HttpConnection>& request, bool post) override;
};
