// ProxyFromSettings: the proxy address of a request from the profile's proxy rows.
#include "mods/http/vorlan_http.h"

ProxyUrl ProxyFromSettings(const HttpProxySettings& settings, bool secure)
{
    if (!settings.useProxy)
    {
        return ProxyUrl();
    }
    // The https row counts only for a secure request while useProxyForAll is off; otherwise the
    // http row serves both.
    bool useHttpsRow = secure && !settings.useProxyForAll;
    const std::string& address = useHttpsRow ? settings.httpsAddress : settings.httpAddress;
    uint16_t port = useHttpsRow ? settings.httpsPort : settings.httpPort;
    if (address.empty())
    {
        return ProxyUrl();
    }
    // A bare IPv6 address needs brackets to keep its colons apart from the port: "::1" with 8080
    // becomes "[::1]:8080".
    bool ipv6 = address.find(':') != std::string::npos && address.front() != '[';
    std::string host = ipv6 ? "[" + address + "]" : address;
    return ProxyUrl(host + ":" + std::to_string(port));
}
