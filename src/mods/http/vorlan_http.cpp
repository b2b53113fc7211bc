// VorlanHttp and VorlanHttps: the configured proxy applied before each request.
#include "mods/http/vorlan_http.h"

#include "config/config.h"

// Reads the proxy rows from the configuration again for every request, turns them into a proxy
// URL, sets it on the connection object and then lets the base class make the request. A changed
// setting therefore counts from the next request on, without building a new object. SetProxy has
// to come before the base call, which makes the request with the proxy set by then.
HttpProxySettings ConfiguredProxySettings()
{
    Config* config = Config::GetInstance();
    HttpProxySettings settings;
    settings.useProxy = config->GetNetworkUseProxy();
    settings.useProxyForAll = config->GetNetworkUseProxyForAll();
    settings.httpAddress = config->GetNetworkHttpProxyAddress();
    settings.httpPort = config->GetNetworkHttpProxyPort();
    settings.httpsAddress = config->GetNetworkHttpsProxyAddress();
    settings.httpsPort = config->GetNetworkHttpsProxyPort();
    return settings;
}

RefPtr<HttpConnection> VorlanHttp::Post(const HttpUrl& url, const std::string& postData)
{
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), false));
    return Http::Post(url, postData);
}

RefPtr<HttpConnection> VorlanHttp::Get(const HttpUrl& url)
{
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), false));
    return Http::Get(url);
}

RefPtr<HttpConnection> VorlanHttps::Post(const HttpUrl& url, const std::string& postData)
{
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), false));
    return Https::Post(url, postData);
}

RefPtr<HttpConnection> VorlanHttps::Get(const HttpUrl& url)
{
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), false));
    return Https::Get(url);
}

RefPtr<HttpConnection> VorlanHttps::PostSecure(const HttpUrl& url, SSLVerifier* verifier,
                                               const std::string& postData)
{
    // With true the HTTPS proxy row is chosen, unless useProxyForAll sends both kinds through the
    // HTTP one; the verifier goes on to the base class untouched.
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), true));
    return Https::PostSecure(url, verifier, postData);
}

RefPtr<HttpConnection> VorlanHttps::GetSecure(const HttpUrl& url, SSLVerifier* verifier)
{
    SetProxy(ProxyFromSettings(ConfiguredProxySettings(), true));
    return Https::GetSecure(url, verifier);
}
