// The HTTP client in vorlan-node: http-get and http-post, and the printer of their answers.
#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/crypto/sha256_hex.h"
#include "base/debug/debug.h"
#include "mods/http/vorlan_http.h"
#include "node_registry.h"

namespace
{

bool ReadTextFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// The verifier of a TLS request from --ca-file, --client-cert, --client-key and
// --key-pass-file; the key and its pass phrase must be in files only their owner can read.
std::unique_ptr<SSLVerifier> MakeVerifier(NodeContext& node)
{
    std::string ca, certificate, key, passPhrase;
    const std::string caFile = ClientOption(node.options, "--ca-file");
    const std::string certFile = ClientOption(node.options, "--client-cert");
    const std::string keyFile = ClientOption(node.options, "--client-key");
    const std::string passFile = ClientOption(node.options, "--key-pass-file");
    if (!caFile.empty() && !ReadTextFile(caFile, &ca))
    {
        node.Error("cannot read --ca-file " + LogSafeText(caFile));
        return nullptr;
    }
    if (!certFile.empty() && !ReadTextFile(certFile, &certificate))
    {
        node.Error("cannot read --client-cert " + LogSafeText(certFile));
        return nullptr;
    }
    if (!keyFile.empty() && !ReadPrivateKeyFile(keyFile, &key))
    {
        node.Error("cannot use --client-key " + LogSafeText(keyFile) + " (must be a file of mode 0600)");
        return nullptr;
    }
    if (!passFile.empty() && !ReadSecretFile(passFile, &passPhrase))
    {
        node.Error("cannot use --key-pass-file " + LogSafeText(passFile) + " (must be a file of mode 0600)");
        return nullptr;
    }
    std::unique_ptr<SSLVerifier> verifier(new SSLVerifier());
    verifier->SetCertificates(certificate.c_str(), key.c_str(), passPhrase.c_str(), ca.c_str(), 0, 0, 0);
    return verifier;
}

// Form encoding of one name or value: letters, digits and "-._~" stay, all else is %XX.
std::string FormEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain)
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

VorlanHttps& Client()
{
    // No receiver: the answers go through the event distributor to the node's printer.
    static VorlanHttps client;
    return client;
}

// The largest answer body from --http-max-bytes (without it: the module's default); false
// for a value that is not a positive number.
bool ApplyBodyLimit(NodeContext& node)
{
    const std::string text = ClientOption(node.options, "--http-max-bytes");
    HttpLimits limits = Client().GetLimits();
    limits.maxBodyBytes = HttpLimits::kDefaultMaxBodyBytes;
    if (!text.empty())
    {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0 || text[0] == '-')
        {
            node.Error("--http-max-bytes must be a positive number: " + LogSafeText(text));
            return false;
        }
        limits.maxBodyBytes = value;
    }
    Client().SetLimits(limits);
    return true;
}

// Queues a GET (post false) or POST; https addresses go over TLS with the node's verifier.
void Request(NodeContext& node, const std::string& url, bool post, const std::string& form)
{
    HttpUrl address(url);
    if (!address.HasText())
    {
        return node.Error("the URL must be ASCII: " + LogSafeText(url));
    }
    if (!ApplyBodyLimit(node))
    {
        return;
    }
    if (UrlGoesOverTls(url.c_str()))
    {
        std::unique_ptr<SSLVerifier> verifier = MakeVerifier(node);
        if (!verifier)
        {
            return;
        }
        if (post)
        {
            Client().PostSecure(address, verifier.release(), form);
        }
        else
        {
            Client().GetSecure(address, verifier.release());
        }
        return;
    }
    if (post)
    {
        Client().Post(address, form);
    }
    else
    {
        Client().Get(address);
    }
}

// The URL as printed: without a user name or password it may carry.
std::string PrintableUrl(const std::string& url)
{
    if (!UrlHasUserInfo(url.c_str()))
    {
        return url;
    }
    CURLU* parsed = curl_url();
    char* text = nullptr;
    std::string printable = "(URL with credentials)";
    if (parsed != nullptr &&
        curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
            CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
    {
        printable = text;
    }
    curl_free(text);
    curl_url_cleanup(parsed);
    return printable;
}

const NodeCommandRegistration kHttpGet{
    {"http-get", "URL", "GET the URL in the background; prints HttpConnectionResponseEvent", 1, 1,
     [](NodeContext& node, const NodeArgs& args) { Request(node, args[0], false, std::string()); }}};

const NodeCommandRegistration kHttpPost{
    {"http-post", "URL NAME=VALUE...",
     "POST the form to the URL in the background; prints HttpConnectionResponseEvent", 1, -1,
     [](NodeContext& node, const NodeArgs& args)
     {
         std::string form;
         for (size_t i = 1; i < args.size(); ++i)
         {
             size_t equals = args[i].find('=');
             if (equals == std::string::npos || equals == 0)
             {
                 return node.Error("form fields are NAME=VALUE: " + LogSafeText(args[i]));
             }
             if (!form.empty())
             {
                 form += "&";
             }
             form += FormEncode(args[i].substr(0, equals)) + "=" + FormEncode(args[i].substr(equals + 1));
         }
         Request(node, args[0], true, form);
     }}};

const NodeEventPrinterRegistration kHttpResponse{
    EventId::HttpConnectionResponse, "HttpConnectionResponseEvent",
    [](const Event& event, JsonLine& line)
    {
        const HttpConnection& request = *static_cast<const HttpConnectionResponseEvent&>(event).GetRequest();
        line.Add("url", PrintableUrl(request.GetUrl().GetText()))
            .Add("result", request.GetResult())
            .Add("status", request.GetResponseCode())
            .Add("charset", request.GetCharset())
            .Add("length", static_cast<uint64_t>(request.GetResponseLength()))
            .Add("sha256", Sha256Hex(request.GetResponseBytes().data(), request.GetResponseBytes().size()));
    }};

} // namespace
