// HttpSocket: the libcurl easy transfer with its options, body, progress and TLS hook.
#include "mods/http/http_socket.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>

#include "base/debug/debug.h"
#include "mods/http/http_connection.h"
#include "mods/http/ssl_verifier.h"

namespace
{

// What a progress callback returns to make libcurl abort the transfer.
constexpr int kAbortTransfer = 42;

const char kAcceptEncoding[] = "identity, *;q=0";
const char kAcceptCharsetHeader[] = "Accept-Charset: utf-8, *;q=0";

size_t WriteBody(char* data, size_t size, size_t count, void* userData)
{
    HttpConnection* request = static_cast<HttpConnection*>(userData);
    size_t length = size * count;
    if (!request->AppendResponseBytes(data, length))
    {
        return 0; // makes libcurl end the transfer with a write error
    }
    return length;
}

int Progress(void* userData, curl_off_t downloadTotal, curl_off_t /*downloadNow*/, curl_off_t /*uploadTotal*/,
             curl_off_t /*uploadNow*/)
{
    HttpConnection* request = static_cast<HttpConnection*>(userData);
    request->SetExpectedSize(static_cast<int32_t>(static_cast<uint32_t>(downloadTotal)));
    request->CountProgressReport();
    return request->IsAborted() ? kAbortTransfer : 0;
}

CURLcode SslContextHook(CURL* handle, void* sslContext, void* verifier)
{
    SSLVerifier::SslCtxCallback(handle, sslContext, verifier);
    return CURLE_OK;
}

// Parses a URL the way libcurl does for a transfer.
CURLU* ParseUrl(const char* url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
    {
        return nullptr;
    }
    if (curl_url_set(parsed, CURLUPART_URL, url, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        curl_url_cleanup(parsed);
        return nullptr;
    }
    return parsed;
}

// The protocols a plain request may use, also after a redirect (an http service may send
// its client on to https); a secure request stays on https.
const char kPlainProtocols[] = "http,https";
const char kSecureProtocols[] = "https";

// Whether a request of this form may start at the URL; a URL libcurl cannot parse is left
// to libcurl, which fails it as malformed.
bool SchemeAllowed(const char* url, bool tls)
{
    const std::string scheme = UrlScheme(url);
    return scheme.empty() || scheme == "https" || (!tls && scheme == "http");
}

} // namespace

std::string UrlScheme(const char* url)
{
    CURLU* parsed = ParseUrl(url);
    if (parsed == nullptr)
    {
        return std::string();
    }
    char* scheme = nullptr;
    std::string text;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme != nullptr)
    {
        text = scheme;
        for (char& c : text)
        {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    curl_free(scheme);
    curl_url_cleanup(parsed);
    return text;
}

bool UrlHasWebScheme(const char* url)
{
    const std::string scheme = UrlScheme(url);
    return scheme == "http" || scheme == "https";
}

bool UrlGoesOverTls(const char* url)
{
    return UrlScheme(url) == "https";
}

bool UrlHasUserInfo(const char* url)
{
    CURLU* parsed = ParseUrl(url);
    if (parsed == nullptr)
    {
        return false;
    }
    bool found = false;
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD})
    {
        char* value = nullptr;
        if (curl_url_get(parsed, part, &value, 0) == CURLUE_OK && value != nullptr)
        {
            found = true;
        }
        curl_free(value);
    }
    curl_url_cleanup(parsed);
    return found;
}

int32_t HttpSocket::Get(const RefPtr<HttpConnection>& request)
{
    return DoGetPost(request, false);
}

int32_t HttpSocket::Post(const RefPtr<HttpConnection>& request)
{
    return DoGetPost(request, true);
}

int32_t HttpSocket::DoGetPost(const RefPtr<HttpConnection>& request, bool post)
{
    return Transfer(request, post, false);
}

void HttpSocket::ReadCharset(void* handle, HttpConnection* request)
{
    char* contentType = nullptr;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_CONTENT_TYPE, &contentType) != CURLE_OK ||
        contentType == nullptr)
    {
        return;
    }
    request->SetCharset(CharsetFromContentType(contentType));
}

void HttpSocket::ReadResponseCode(void* handle, HttpConnection* request)
{
    long code = 0;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
    {
        request->SetResponseCode(static_cast<int32_t>(code));
    }
}

bool HttpSocket::SetUrl(void* handle, const HttpUrl& url)
{
    CURL* curl = static_cast<CURL*>(handle);
    const char* text = url.GetText().c_str();
    bool credentials = url.HasCredentials() || UrlHasUserInfo(text);
    if (credentials && !UrlGoesOverTls(text))
    {
        // A password over plain HTTP can be read by anyone on the way; never send it.
        DEBUG_ERROR("Request refused: it would send credentials over plain HTTP");
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, text);
    if (url.HasCredentials())
    {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
        curl_easy_setopt(curl, CURLOPT_USERPWD, url.GetCredentials().c_str());
    }
    return true;
}

void HttpSocket::SetProxy(void* handle, const ProxyUrl& proxy)
{
    if (!proxy.HasText())
    {
        return;
    }
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.GetText().c_str());
    if (proxy.HasCredentials())
    {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, proxy.GetCredentials().c_str());
    }
}

int32_t HttpSocket::Transfer(const RefPtr<HttpConnection>& request, bool post, bool tls)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        if (tls)
        {
            DEBUG_ERROR("Error on curl init");
        }
        return HttpResult::InitFailed;
    }
    request->SetTransferHandle(curl);
    curl_slist* headers = curl_slist_append(nullptr, kAcceptCharsetHeader);
    const HttpLimits& limits = request->GetLimits();

    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    const char* urlText = request->GetUrl().GetText().c_str();
    if (!SchemeAllowed(urlText, tls))
    {
        // A file, ftp, dict... address would read local files or reach other services.
        DEBUG_ERROR("Request refused: its scheme \"%s\" is not %s", LogSafeText(UrlScheme(urlText)).c_str(),
                    tls ? "https" : "http or https");
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        request->SetTransferHandle(nullptr);
        return CURLE_UNSUPPORTED_PROTOCOL;
    }
    if (!SetUrl(curl, request->GetUrl()))
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        request->SetTransferHandle(nullptr);
        return CURLE_LOGIN_DENIED;
    }
    SetProxy(curl, request->GetProxy());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.Get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, request.Get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request->GetUserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTimeoutS));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.transferTimeoutS));
    // An announced length above the limit is refused before the body; the write callback
    // ends a body that passes it without announcing it.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<uint64_t>(limits.maxBodyBytes, INT64_MAX)));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? kSecureProtocols : kPlainProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, tls ? kSecureProtocols : kPlainProtocols);
    // TLS reached through a plain request's redirect is verified as well (libcurl's own
    // CA bundle); the secure form below sets its own CA.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    if (tls)
    {
        // A secure request never leaves TLS, not even through a redirect, and always
        // checks the server's certificate chain against the verifier's CA and its name.
        SSLVerifier* verifier = request->GetVerifier();
        if (verifier != nullptr && (!verifier->VerifyPeer() || !verifier->VerifyHost()))
        {
            DEBUG_ERROR("TLS peer and host verification stay on for every secure request");
        }
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        // No certificate store is kept across the connections of a request, so only its
        // first TLS context gets the verifier's CA.
        curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        if (verifier != nullptr)
        {
            if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SslContextHook) != CURLE_OK)
            {
                DEBUG_ERROR("The TLS library of libcurl takes no client certificates");
            }
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, verifier);
        }
    }
    if (post)
    {
        const std::string& data = request->GetPostData();
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.c_str());
    }

    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_WRITE_ERROR && request->IsBodyOverLimit())
    {
        result = CURLE_FILESIZE_EXCEEDED; // the same code as for a length announced too large
    }
    else if (result == CURLE_FILESIZE_EXCEEDED)
    {
        DEBUG_ERROR("Answer refused: it announces a body above the limit of %llu bytes for this transfer",
                    static_cast<unsigned long long>(limits.maxBodyBytes));
    }

    ReadResponseCode(curl, request.Get());
    ReadCharset(curl, request.Get());
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    request->SetTransferHandle(nullptr);
    return static_cast<int32_t>(result);
}
