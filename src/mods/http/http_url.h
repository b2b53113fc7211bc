// HttpUrl and ProxyUrl: the address of a request and of its proxy, with optional credentials.
#pragma once

#include <cstdint>
#include <string>

// The text, credentials and value shared by both address kinds. The text is kept only
// when it is pure ASCII: a URL or proxy given with other characters becomes empty, and
// the transfer then fails in libcurl rather than going to a garbled address.
class UrlText
{
public:
    UrlText() = default;
    explicit UrlText(const std::string& utf8Text);
    UrlText(const UrlText& other);
    UrlText& operator=(const UrlText& other);
    ~UrlText();

    bool HasText() const { return !text_.empty(); }
    const std::string& GetText() const { return text_; }

    // "user:password", kept only in memory and wiped when dropped.
    bool HasCredentials() const { return hasCredentials_; }
    const std::string& GetCredentials() const { return credentials_; }
    int32_t GetValue() const { return value_; }
    void SetCredentials(const std::string& userColonPassword, int32_t value);

private:
    void ClearCredentials();

    std::string text_;
    bool hasCredentials_ = false;
    std::string credentials_;
    int32_t value_ = 0;
};

// The URL of a request; the credentials are the server's user name and password.
class HttpUrl : public UrlText
{
public:
    HttpUrl() = default;
    explicit HttpUrl(const std::string& utf8Url) : UrlText(utf8Url) {}
    virtual ~HttpUrl() = default;
    HttpUrl(const HttpUrl&) = default;
    HttpUrl& operator=(const HttpUrl&) = default;
};

// A proxy as "host:port"; no text means no proxy. The credentials are the proxy's.
class ProxyUrl : public UrlText
{
public:
    ProxyUrl() = default;
    explicit ProxyUrl(const std::string& utf8HostAndPort) : UrlText(utf8HostAndPort) {}
    virtual ~ProxyUrl() = default;
    ProxyUrl(const ProxyUrl&) = default;
    ProxyUrl& operator=(const ProxyUrl&) = default;

    // Replaces this proxy by a copy of another one.
    virtual void Assign(const ProxyUrl& other) { *this = other; }
};
