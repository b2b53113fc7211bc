// VeskController: the account service's client (create and import accounts, suggest user names over HTTPS).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/event/ref_ptr.h"
#include "gui/sip/account_records.h"
#include "mods/http/http_listener.h"

class EventReceiver;
class HttpConnection;
class SSLVerifier;
class VorlanHttps;

// Where the service is and the certificate material of its connection, from the system
// settings file: the base address ("https://host[:port]"), the CA that signs the service's
// certificate, the client certificate, its private key and the key's pass phrase (the key
// and the pass phrase in files only their owner may read, mode 0600), and the service's
// default SIP domain. Nothing of it is built into the program.
struct AccountServiceSettings
{
    std::string baseUrl;
    std::string caCertificateFile;
    std::string clientCertificateFile;
    std::string clientKeyFile;
    std::string passPhraseFile;
    std::string defaultDomain;
};

// Sends each request as an HTTPS POST of form fields (every name and value form-encoded) to
// "<base>/request/<operation>", with peer and host verification against the configured CA
// and the client certificate, through the configured HTTPS proxy. Each request carries a
// cookie that is unique in this process (it counts up), which the answer must repeat; a
// request stays in the table until its result was delivered (answered or failed) or it was
// removed, then it is freed. The transfers run on the HTTP module's threads; finished ones
// come back through the given event receiver (the GUI's event bridge) as OnHttpResponse in
// the GUI thread, which is the only thread that calls this class.
class VeskController : public HttpListener
{
public:
    // Posts a body to a URL with a verifier (owned by the request); the HTTP module's
    // VorlanHttps by default, a recording stand-in in tests.
    using Poster = std::function<RefPtr<HttpConnection>(const std::string& url, SSLVerifier* verifier,
                                                        const std::string& body)>;

    VeskController(EventReceiver* receiver, const AccountServiceSettings& settings, Poster poster = Poster());
    ~VeskController() override;

    VeskController(const VeskController&) = delete;
    VeskController& operator=(const VeskController&) = delete;

    // Each sends its request and returns its cookie.
    int32_t CreateAccount(const CreateUser& request, VeskObserver* observer);
    int32_t ImportAccount(const std::string& userName, const std::string& password, VeskObserver* observer);
    int32_t SuggestUserName(const SuggestUser& request, VeskObserver* observer);

    // Removes a request (its transfer is cancelled and no result is delivered); true when it
    // was still waiting for its answer.
    bool RemovePendingRequest(int32_t cookie);
    bool IsPending(int32_t cookie) const { return pending_.count(cookie) != 0; }
    size_t GetPendingCount() const { return pending_.size(); }

    void OnHttpResponse(RefPtr<HttpConnection> request) override;

    const AccountServiceSettings& GetSettings() const { return settings_; }

    // The request bodies (exposed for tests).
    static std::string CreateBody(const CreateUser& request, int32_t cookie);
    static std::string ImportBody(const std::string& userName, const std::string& password, int32_t cookie);
    static std::string SuggestBody(const SuggestUser& request, int32_t cookie);
    // application/x-www-form-urlencoded: letters, digits and "*-._" stay, a blank becomes
    // "+", every other byte "%XX".
    static std::string FormEncode(const std::string& text);

    // The request version every body carries.
    static constexpr int32_t kVersion = 0;

private:
    struct PendingRequest
    {
        int32_t cookie = 0;
        AccountRequestKind kind = AccountRequestKind::Suggest;
        RefPtr<HttpConnection> connection;
        VeskObserver* observer = nullptr;
        std::string password;
    };

    int32_t Send(AccountRequestKind kind, const std::string& path, const std::string& body,
                 const std::string& password, VeskObserver* observer, int32_t cookie);
    int32_t NextCookie();
    SSLVerifier* MakeVerifier() const;
    // Reads the answer and delivers the result; the request is freed afterwards.
    void Deliver(const PendingRequest& request, HttpConnection& connection);
    static void Fail(const PendingRequest& request, const std::string& key, int32_t code);

    AccountServiceSettings settings_;
    std::unique_ptr<VorlanHttps> https_;
    Poster poster_;
    std::map<int32_t, PendingRequest> pending_;
    int32_t lastCookie_ = 0;
};
