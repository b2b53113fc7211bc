// VorlanHttp and VorlanHttps: requests that go through the proxy of the profile's settings.
#pragma once

#include <cstdint>
#include <string>

#include "mods/http/http.h"

// The proxy rows of the profile.
struct HttpProxySettings
{
    bool useProxy = false;       // "gui/network/use_proxy"
    bool useProxyForAll = false; // "gui/network/use_proxy_for_all"
    std::string httpAddress;     // "gui/network/http_proxy_address"
    uint16_t httpPort = 3128;    // "gui/network/http_proxy_port"
    std::string httpsAddress;    // "gui/network/https_proxy_address"
    uint16_t httpsPort = 3128;   // "gui/network/https_proxy_port"
};

// The proxy rows as the active profile holds them now.
HttpProxySettings ConfiguredProxySettings();

// The proxy for plain (secure false) or TLS requests: none unless the proxy is switched
// on; the HTTP proxy for plain requests and the HTTPS proxy for TLS ones, or the HTTP
// proxy for both when one proxy serves all protocols. No address gives no proxy; an IPv6
// address is bracketed before its port.
ProxyUrl ProxyFromSettings(const HttpProxySettings& settings, bool secure);

// Applies the configured proxy before every request.
class VorlanHttp : public Http
{
public:
    explicit VorlanHttp(EventReceiver* receiver = nullptr, HttpListener* listener = nullptr)
        : Http(receiver, listener)
    {
    }
    RefPtr<HttpConnection> Post(const HttpUrl& url, const std::string& postData) override;
    RefPtr<HttpConnection> Get(const HttpUrl& url) override;
};

class VorlanHttps : public Https
{
public:
    explicit VorlanHttps(EventReceiver* receiver = nullptr, HttpListener* listener = nullptr)
        : Https(receiver, listener)
    {
    }
    RefPtr<HttpConnection> Post(const HttpUrl& url, const std::string& postData) override;
    RefPtr<HttpConnection> Get(const HttpUrl& url) override;
    RefPtr<HttpConnection> PostSecure(const HttpUrl& url, SSLVerifier* verifier,
                                      const std::string& postData) override;
    RefPtr<HttpConnection> GetSecure(const HttpUrl& url, SSLVerifier* verifier) override;
};
