// HttpConnection: request fields, the received body and its decoding by character set.
#include "mods/http/http_connection.h"

#include <regex.h>
#include <strings.h>

#include <new>

#include "base/debug/debug.h"
#include "base/debug/utf8.h"

namespace
{

bool IsScalarValue(uint32_t codePoint)
{
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

bool DecodeUtf16Le(const std::string& bytes, std::string* out)
{
    if (bytes.size() % 2 != 0)
    {
        return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i)
    {
        uint32_t unit = p[2 * i] | (p[2 * i + 1] << 8);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            return false; // low surrogate without a high one
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (i + 1 >= units)
            {
                return false;
            }
            uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low < 0xDC00 || low > 0xDFFF)
            {
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        AppendUtf8(unit, *out);
    }
    return true;
}

bool DecodeUtf32Le(const std::string& bytes, std::string* out)
{
    if (bytes.size() % 4 != 0)
    {
        return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t codePoint = static_cast<uint32_t>(p[i]) | (static_cast<uint32_t>(p[i + 1]) << 8) |
                             (static_cast<uint32_t>(p[i + 2]) << 16) |
                             (static_cast<uint32_t>(p[i + 3]) << 24);
        if (!IsScalarValue(codePoint))
        {
            return false;
        }
        AppendUtf8(codePoint, *out);
    }
    return true;
}

// The expression that finds the character set in a content type; compiled once.
class CharsetExpression
{
public:
    CharsetExpression() { valid_ = regcomp(&expression_, "charset=([[:alnum:]-]+)", REG_EXTENDED) == 0; }
    ~CharsetExpression()
    {
        if (valid_)
        {
            regfree(&expression_);
        }
    }
    // The first group of the first match, or false.
    bool Match(const char* text, std::string* group) const
    {
        regmatch_t matches[2];
        if (!valid_ || regexec(&expression_, text, 2, matches, 0) != 0 || matches[1].rm_so < 0)
        {
            return false;
        }
        group->assign(text + matches[1].rm_so, static_cast<size_t>(matches[1].rm_eo - matches[1].rm_so));
        return true;
    }

private:
    regex_t expression_;
    bool valid_ = false;
};

} // namespace

int32_t CharsetFromContentType(const char* contentType)
{
    static const CharsetExpression expression;
    std::string name;
    if (contentType == nullptr || !expression.Match(contentType, &name))
    {
        return HttpCharset::Other;
    }
    static const struct
    {
        const char* name;
        int32_t code;
    } kCharsets[] = {
        {"utf-8", HttpCharset::Utf8},
        {"utf-16", HttpCharset::Utf16},
        {"utf-32", HttpCharset::Utf32},
        {"ISO-8859-1", HttpCharset::Iso88591},
    };
    for (const auto& row : kCharsets)
    {
        if (strcasecmp(name.c_str(), row.name) == 0)
        {
            return row.code;
        }
    }
    return HttpCharset::Other;
}

bool DecodeToUtf8(const std::string& bytes, int32_t charset, std::string* utf8)
{
    utf8->clear();
    bool ok = false;
    switch (charset)
    {
    case HttpCharset::Utf8:
    case HttpCharset::Other:
        ok = IsValidUtf8(bytes);
        if (ok)
        {
            *utf8 = bytes;
        }
        break;
    case HttpCharset::Utf16:
        ok = DecodeUtf16Le(bytes, utf8);
        break;
    case HttpCharset::Utf32:
        ok = DecodeUtf32Le(bytes, utf8);
        break;
    case HttpCharset::Iso88591:
        for (unsigned char c : bytes)
        {
            AppendUtf8(c, *utf8);
        }
        ok = true;
        break;
    default:
        break;
    }
    if (!ok)
    {
        utf8->clear();
    }
    return ok;
}

HttpConnection::HttpConnection(bool tls, const HttpUrl& url, const ProxyUrl& proxy,
                               const std::string& postData, EventReceiver* receiver, HttpListener* listener,
                               bool get, const HttpLimits& limits, const std::string& userAgent)
    : tls_(tls), url_(url), proxy_(proxy), postData_(postData), receiver_(receiver), listener_(listener),
      get_(get ? 1 : 0), limits_(limits), userAgent_(userAgent)
{
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::AppendResponseBytes(const char* data, size_t length)
{
    const uint64_t limit = limits_.maxBodyBytes;
    if (responseBytes_.size() > limit || length > limit - responseBytes_.size())
    {
        if (!bodyOverLimit_)
        {
            DEBUG_ERROR("Answer ended: its body passes the limit of %llu bytes for this transfer",
                        static_cast<unsigned long long>(limit));
        }
        bodyOverLimit_ = true;
        return false;
    }
    // std::string grows geometrically, so a large download costs linear time.
    try
    {
        responseBytes_.append(data, length);
    }
    catch (const std::bad_alloc&)
    {
        DEBUG_ERROR("Out of memory for a response body of %zu bytes", responseBytes_.size() + length);
        return false;
    }
    catch (const std::length_error&)
    {
        DEBUG_ERROR("Response body too large");
        return false;
    }
    receivedBytes_.fetch_add(length, std::memory_order_relaxed);
    return true;
}

std::string HttpConnection::GetResponseText()
{
    SharedObjectLocker locker(this);
    if (!textDecoded_)
    {
        textDecoded_ = true;
        if (!DecodeToUtf8(responseBytes_, GetCharset(), &responseText_) && !responseBytes_.empty())
        {
            DEBUG_ERROR("Response body of %zu bytes is not valid in its character set %d",
                        responseBytes_.size(), GetCharset());
        }
    }
    return responseText_;
}

HttpsConnection::HttpsConnection(const HttpUrl& url, const ProxyUrl& proxy, const std::string& postData,
                                 EventReceiver* receiver, HttpListener* listener, bool get,
                                 const HttpLimits& limits, const std::string& userAgent,
                                 SSLVerifier* verifier)
    : HttpConnection(true, url, proxy, postData, receiver, listener, get, limits, userAgent),
      verifier_(verifier)
{
}
