// HttpConnection: one HTTP request, its settings and its result; HttpsConnection adds the TLS verifier.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/queue/shared_object.h"
#include "mods/http/http_url.h"
#include "mods/http/ssl_verifier.h"

class EventReceiver;
class HttpListener;

// Character set of an answer, from the charset parameter of its content type.
namespace HttpCharset
{
constexpr int32_t Utf8 = 1;
constexpr int32_t Utf16 = 2;
constexpr int32_t Utf32 = 3;
constexpr int32_t Iso88591 = 4;
constexpr int32_t Other = 6; // other or not given; decoded as UTF-8
} // namespace HttpCharset

// Result codes of a request besides libcurl's own ones.
namespace HttpResult
{
constexpr int32_t NotRun = 55;    // the transfer has not run yet
constexpr int32_t InitFailed = 2; // no transfer could be started
} // namespace HttpResult

// Bounds of one transfer, so that a stalled, endlessly redirecting or endlessly sending
// server cannot keep a worker (and so the shut-down) waiting or exhaust the memory.
struct HttpLimits
{
    // The largest body any kind of transfer takes (an update's program file).
    static constexpr uint64_t kDefaultMaxBodyBytes = uint64_t{1} << 30;

    int32_t connectTimeoutMs = 15000; // until the connection (and TLS handshake) stands
    int32_t stallTimeoutS = 30;       // no byte received for this long ends the transfer
    int32_t transferTimeoutS = 3600;  // the whole transfer, including a large download
    int32_t maxRedirects = 10;
    // An answer that announces a longer body is refused before its body is read, and one
    // that sends more ends as soon as it passes the limit (result CURLE_FILESIZE_EXCEEDED).
    uint64_t maxBodyBytes = kDefaultMaxBodyBytes;
};

class HttpConnection : public SharedObject
{
public:
    HttpConnection(bool tls, const HttpUrl& url, const ProxyUrl& proxy, const std::string& postData,
                   EventReceiver* receiver, HttpListener* listener, bool get, const HttpLimits& limits,
                   const std::string& userAgent);
    ~HttpConnection() override;

    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool IsTls() const { return tls_; }
    bool IsGet() const { return get_ != 0; }
    const HttpUrl& GetUrl() const { return url_; }
    const ProxyUrl& GetProxy() const { return proxy_; }
    const std::string& GetPostData() const { return postData_; }
    EventReceiver* GetEventReceiver() const { return receiver_; }
    HttpListener* GetListener() const { return listener_; }
    const HttpLimits& GetLimits() const { return limits_; }
    const std::string& GetUserAgent() const { return userAgent_; }

    // Any thread may cancel a request: it then stops at its next progress report and
    // sends no response event.
    void SetAbort() { abort_.store(1, std::memory_order_relaxed); }
    bool IsAborted() const { return abort_.load(std::memory_order_relaxed) != 0; }

    // libcurl's result code (0 success, NotRun until the transfer ran).
    // These three may be polled from other threads while the transfer runs.
    int32_t GetResult() const { return result_.load(std::memory_order_acquire); }
    void SetResult(int32_t result) { result_.store(result, std::memory_order_release); }
    // HTTP status of the last response (0 until known).
    int32_t GetResponseCode() const { return responseCode_.load(std::memory_order_acquire); }
    void SetResponseCode(int32_t code) { responseCode_.store(code, std::memory_order_release); }
    int32_t GetCharset() const { return charset_.load(std::memory_order_acquire); }
    void SetCharset(int32_t charset) { charset_.store(charset, std::memory_order_release); }

    void* GetTransferHandle() const { return transferHandle_; }
    void SetTransferHandle(void* handle) { transferHandle_ = handle; }

    // The received body; read it after the response event. Always NUL-terminated.
    const std::string& GetResponseBytes() const { return responseBytes_; }
    size_t GetResponseLength() const { return responseBytes_.size(); }
    // Appends received bytes; false when the body would pass the limit of its transfer or
    // memory ran out (the transfer then fails).
    bool AppendResponseBytes(const char* data, size_t length);
    // True once received bytes were refused because the body passed its limit.
    bool IsBodyOverLimit() const { return bodyOverLimit_; }

    // Readable from any thread while the transfer runs (for a progress display).
    uint64_t GetReceivedByteCount() const { return receivedBytes_.load(std::memory_order_relaxed); }
    // Download size the progress reports announce; -1 until the first report, 0 unknown.
    int32_t GetExpectedSize() const { return expectedSize_.load(std::memory_order_relaxed); }
    void SetExpectedSize(int32_t size) { expectedSize_.store(size, std::memory_order_relaxed); }
    // Number of progress reports so far.
    uint32_t GetProgressReportCount() const { return progressReports_.load(std::memory_order_relaxed); }
    void CountProgressReport() { progressReports_.fetch_add(1, std::memory_order_relaxed); }

    // The body decoded by its character set into UTF-8 (UTF-16 and UTF-32 little-endian);
    // empty for an unknown set code or bytes that are not valid in their set. Converted
    // once and cached.
    std::string GetResponseText();

    // The verifier of a TLS request, or null.
    virtual SSLVerifier* GetVerifier() const { return nullptr; }

private:
    const bool tls_;
    const HttpUrl url_;
    const ProxyUrl proxy_;
    const std::string postData_;
    EventReceiver* const receiver_;
    HttpListener* const listener_;
    const uint8_t get_;
    const HttpLimits limits_;
    const std::string userAgent_;

    std::atomic<uint8_t> abort_{0};
    std::atomic<int32_t> result_{HttpResult::NotRun};
    std::atomic<int32_t> responseCode_{0};
    void* transferHandle_ = nullptr;
    std::string responseBytes_;
    bool bodyOverLimit_ = false;
    std::atomic<uint64_t> receivedBytes_{0};
    std::atomic<int32_t> expectedSize_{-1};
    std::atomic<uint32_t> progressReports_{0};
    std::atomic<int32_t> charset_{HttpCharset::Other};
    bool textDecoded_ = false;
    std::string responseText_;
};

// A TLS request: owns its verifier.
class HttpsConnection : public HttpConnection
{
public:
    HttpsConnection(const HttpUrl& url, const ProxyUrl& proxy, const std::string& postData,
                    EventReceiver* receiver, HttpListener* listener, bool get, const HttpLimits& limits,
                    const std::string& userAgent, SSLVerifier* verifier);
    ~HttpsConnection() override = default;

    SSLVerifier* GetVerifier() const override { return verifier_.get(); }

private:
    std::unique_ptr<SSLVerifier> verifier_;
};

// Character set code of a content type: the value of "charset=" (written in small
// letters) compared without regard to case; Other when absent or unknown.
int32_t CharsetFromContentType(const char* contentType);

// Decodes bytes of the given set code into UTF-8; false for an unknown code or bytes
// that are not valid in their set.
bool DecodeToUtf8(const std::string& bytes, int32_t charset, std::string* utf8);
