// VeskController: sending the account service's requests, reading its answers and routing them by kind.
#include "gui/sip/vesk_controller.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "config/safe_file.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"
#include "mods/http/http_connection.h"
#include "mods/http/vorlan_http.h"

namespace
{

// Sends create, import and suggest requests as form-encoded posts and turns each XML answer into
// one call on the request's observer. Each request gets a cookie that keys its entry in pending_,
// travels in the body and has to come back in the answer. Send fills the entry and starts the
// transfer; OnHttpResponse finds the entry by its connection, removes it and passes a copy to
// Deliver. Deliver checks transfer, HTTP status and document in that order and ends in Fail or a
// result callback. RemovePendingRequest and the destructor abort transfers that nobody waits for
// any more.
constexpr uint64_t kMaxPemBytes = 64 * 1024;
// An answer holds a few short elements; anything much larger is not the service's.
constexpr size_t kMaxAnswerBytes = 256 * 1024;
// Counted in bytes of UTF-8, not in characters.
constexpr size_t kMaxAnswerText = 256;
constexpr size_t kMaxSuggestedNames = 100;

const char kCreatePath[] = "request/create_account";
const char kImportPath[] = "request/import_account";
const char kSuggestPath[] = "request/suggest_username";

using Fields = std::vector<std::pair<const char*, std::string>>;

// Joins the fields as name=value pairs in the given order. Names are written as they are, so they
// must need no encoding, while the values go through FormEncode. There must be at least one field,
// because the cookie is appended with a leading "&". One field username with "anna" and cookie 7
// gives "username=anna&cookie=7&version=" and then the version number.
std::string EncodeFields(const Fields& fields, int32_t cookie)
{
    std::string body;
    for (const auto& field : fields)
    {
        if (!body.empty())
            body += '&';
        body += field.first;
        body += '=';
        body += VeskController::FormEncode(field.second);
    }
    body += "&cookie=" + std::to_string(cookie);
    body += "&version=" + std::to_string(VeskController::kVersion);
    return body;
}

// The service's texts go into menus and fields: no control characters, a bounded length.
std::string CleanText(const wxString& value)
{
    std::string text;
    for (char c : std::string(value.utf8_str()))
    {
        // The unsigned cast keeps UTF-8 bytes from 0x80 up; as signed char they would be negative
        // and be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            text += c;
        if (text.size() >= kMaxAnswerText)
            break;
    }
    return text;
}

// Leading digits after optional blanks and a sign; 0 without digits, clamped to 32 bits.
int32_t ReadNumber(const wxString& value)
{
    const std::string text(value.utf8_str());
    errno = 0;
    char* end = nullptr;
    // strtoll itself saturates at the long long limits, so even a very long number reaches the
    // clamps below with the right sign. "5060" gives 5060, "12ab" gives 12, "abc" gives 0 and
    // "9999999999" gives 2147483647.
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (number > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// Looks at direct children only and returns the first match, so a later duplicate is ignored. The
// node still belongs to its document and is valid only as long as that lives.
wxXmlNode* FirstChild(const wxXmlNode* parent, const char* name)
{
    for (wxXmlNode* child = parent->GetChildren(); child != nullptr; child = child->GetNext())
    {
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    }
    return nullptr;
}

// Copies the known elements into data. Unknown elements are skipped, a missing one leaves its
// member as it was, and of duplicates the last one counts.
void ReadAccountBody(const wxXmlNode* body, SipConfigData& data)
{
    for (wxXmlNode* child = body->GetChildren(); child != nullptr; child = child->GetNext())
    {
        // Whitespace between elements can appear as text nodes, which carry no field.
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString name = child->GetName();
        const wxString content = child->GetNodeContent();
        if (name == "username")
        {
            data.userName = CleanText(content);
        }
        else if (name == "authid")
        {
            data.authId = CleanText(content);
        }
        else if (name == "domain")
        {
            data.domain = CleanText(content);
        }
        else if (name == "registrar")
        {
            data.registrar = CleanText(content);
        }
        else if (name == "proxy")
        {
            data.proxy = CleanText(content);
        }
        else if (name == "port")
        {
            data.port = ReadNumber(content);
        }
        else if (name == "expires")
        {
            data.expires = ReadNumber(content);
        }
        else if (name == "refresh")
        {
            data.refresh = ReadNumber(content);
        }
    }
}

void ReadSuggestBody(const wxXmlNode* body, SuggestResponse& response)
{
    for (wxXmlNode* child = body->GetChildren(); child != nullptr; child = child->GetNext())
    {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // Once the limit is reached, further names are skipped, but the loop goes on, so a domain
        // after them is still read.
        if (child->GetName() == "username" && response.names.size() < kMaxSuggestedNames)
        {
            response.names.push_back(CleanText(child->GetNodeContent()));
        }
        else if (child->GetName() == "domain")
        {
            response.domain = CleanText(child->GetNodeContent());
        }
    }
}

// The client certificate material, read from its files for each request. A missing or too
// open key file is logged (by name) and the request goes without a client certificate, so the
// service refuses it and the user sees the failure.
class VeskSslVerifier : public SSLVerifier
{
public:
    explicit VeskSslVerifier(const AccountServiceSettings& settings)
    {
        const std::string ca = ReadPem(settings.caCertificateFile, "CA certificate");
        std::string certificate = ReadPem(settings.clientCertificateFile, "client certificate");
        std::string key;
        std::string passPhrase;
        // A configured key that can't be read also drops the certificate, so that no certificate
        // is presented without its key. With no key file configured, the certificate is kept.
        if (!settings.clientKeyFile.empty() && !ReadPrivateKeyFile(settings.clientKeyFile, &key))
            certificate.clear();
        // An unreadable pass phrase is only logged; the certificates are then set with an empty
        // one.
        if (!settings.passPhraseFile.empty() && !ReadSecretFile(settings.passPhraseFile, &passPhrase))
            DEBUG_ERROR("account service: no pass phrase for the client key");
        // The lengths are passed along for certificate, key and CA, but not for the pass phrase,
        // which goes as a C string only.
        SetCertificates(certificate.c_str(), key.c_str(), passPhrase.c_str(), ca.c_str(), certificate.size(),
                        key.size(), ca.size());
        // Has to follow SetCertificates, which is given pointers into these strings; wiping first
        // would hand over an empty key.
        Wipe(key);
        Wipe(passPhrase);
    }

private:
    // Returns the file's bytes, or an empty string when no path is set or the read fails. Both
    // failures are logged, with what naming the file's role, and neither stops the request.
    static std::string ReadPem(const std::string& path, const char* what)
    {
        if (path.empty())
        {
            DEBUG_ERROR("account service: no %s configured", what);
            return std::string();
        }
        FileRead read = ReadRegularFile(path, kMaxPemBytes);
        if (read.status != FileRead::Status::Read)
        {
            DEBUG_ERROR("account service: cannot read the %s %s", what, LogSafeText(path).c_str());
            return std::string();
        }
        return read.bytes;
    }
    static void Wipe(std::string& secret)
    {
        // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
        // stores before the clear.
        volatile char* bytes = secret.empty() ? nullptr : &secret[0];
        for (size_t i = 0; i < secret.size(); ++i)
            bytes[i] = 0;
        secret.clear();
    }
};

} // namespace

// A given poster replaces the posting through https_; an empty one gets the default. The default
// captures this, so it may be called only while the controller exists.
VeskController::VeskController(EventReceiver* receiver, const AccountServiceSettings& settings, Poster poster)
    : settings_(settings), https_(new VorlanHttps(receiver, this)), poster_(std::move(poster))
{
    // A longer answer ends its transfer while it arrives, as a transfer failure.
    HttpLimits limits = https_->GetLimits();
    limits.maxBodyBytes = kMaxAnswerBytes;
    https_->SetLimits(limits);
    if (!poster_)
    {
        poster_ = [this](const std::string& url, SSLVerifier* verifier, const std::string& body)
        { return https_->PostSecure(HttpUrl(url), verifier, body); };
    }
}

VeskController::~VeskController()
{
    // Transfers still running are aborted and deliver nothing.
    for (auto& entry : pending_)
    {
        // An entry has no connection until its poster has returned one, hence the test.
        if (entry.second.connection)
            entry.second.connection->SetAbort();
    }
}

std::string VeskController::FormEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text)
    {
        // As an unsigned value the byte is valid for std::isalnum, and the shift below gives an
        // index from 0 to 15 into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_')
        {
            encoded += c;
        }
        else if (c == ' ')
        {
            encoded += '+';
        }
        else
        {
            // Each remaining byte becomes "%" and two hex digits, high half first: "&" is 0x26 and
            // gives "%26", so "a b&c" becomes "a+b%26c". A character of several UTF-8 bytes gives
            // one such group per byte.
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0f];
        }
    }
    return encoded;
}

std::string VeskController::CreateBody(const CreateUser& request, int32_t cookie)
{
    return EncodeFields({{"first_name", request.GetFirstName()},
                         {"last_name", request.GetLastName()},
                         {"nick_name", request.GetNickName()},
                         {"username", request.GetUserName()},
                         {"password", request.GetPassword()},
                         {"language", request.GetLanguage()},
                         {"email", request.GetEmail()}},
                        cookie);
}

std::string VeskController::ImportBody(const std::string& userName, const std::string& password,
                                       int32_t cookie)
{
    return EncodeFields({{"username", userName}, {"password", password}}, cookie);
}

std::string VeskController::SuggestBody(const SuggestUser& request, int32_t cookie)
{
    return EncodeFields({{"first_name", request.firstName},
                         {"last_name", request.lastName},
                         {"nick_name", request.nickName},
                         {"language", request.language}},
                        cookie);
}

int32_t VeskController::NextCookie()
{
    // Counts up from the clock's low bits, so two requests within one millisecond (or after a
    // restart) still differ; never 0 and never a cookie still in the table.
    if (lastCookie_ == 0)
        lastCookie_ = static_cast<int32_t>(GetTimeMs() & 0x3fffffff);
    // Tries the next number until it is free in pending_, so the new entry can't overwrite a
    // running request.
    do
    {
        // Restarting at 1 before the maximum avoids signed overflow: 2147483645 is followed by
        // 2147483646, and that by 1.
        lastCookie_ = lastCookie_ >= std::numeric_limits<int32_t>::max() - 1 ? 1 : lastCookie_ + 1;
    } while (pending_.count(lastCookie_) != 0);
    return lastCookie_;
}

// Creates a new verifier on each call, so certificate files replaced on disk count from the next
// request on.
SSLVerifier* VeskController::MakeVerifier() const
{
    return new VeskSslVerifier(settings_);
}

int32_t VeskController::CreateAccount(const CreateUser& request, VeskObserver* observer)
{
    // The cookie is drawn first because it goes into the body as well as into the table, and
    // Deliver compares the two.
    const int32_t cookie = NextCookie();
    return Send(AccountRequestKind::Create, kCreatePath, CreateBody(request, cookie), request.GetPassword(),
                observer, cookie);
}

int32_t VeskController::ImportAccount(const std::string& userName, const std::string& password,
                                      VeskObserver* observer)
{
    const int32_t cookie = NextCookie();
    return Send(AccountRequestKind::Import, kImportPath, ImportBody(userName, password, cookie), password,
                observer, cookie);
}

int32_t VeskController::SuggestUserName(const SuggestUser& request, VeskObserver* observer)
{
    const int32_t cookie = NextCookie();
    // A suggestion has no password, so the entry's password stays empty; Deliver uses it only for
    // create and import answers.
    return Send(AccountRequestKind::Suggest, kSuggestPath, SuggestBody(request, cookie), std::string(),
                observer, cookie);
}

int32_t VeskController::Send(AccountRequestKind kind, const std::string& path, const std::string& body,
                             const std::string& password, VeskObserver* observer, int32_t cookie)
{
    // The entry is filled before the transfer starts; its connection is set last, from what the
    // poster returns, and is what OnHttpResponse matches on.
    PendingRequest& request = pending_[cookie];
    request.cookie = cookie;
    request.kind = kind;
    request.observer = observer;
    request.password = password;
    std::string base = settings_.baseUrl;
    // Trailing slashes are removed so that joining with "/" gives exactly one, whether or not the
    // configured address ends in some.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    request.connection = poster_(base + "/" + path, MakeVerifier(), body);
    return cookie;
}

// Withdraws a request without telling its observer: with the entry gone, OnHttpResponse finds no
// match for that connection and does nothing. Returns false for a cookie that is unknown, already
// answered or already withdrawn.
bool VeskController::RemovePendingRequest(int32_t cookie)
{
    auto found = pending_.find(cookie);
    if (found == pending_.end())
        return false;
    if (found->second.connection)
        found->second.connection->SetAbort();
    pending_.erase(found);
    return true;
}

void VeskController::OnHttpResponse(RefPtr<HttpConnection> finished)
{
    for (auto entry = pending_.begin(); entry != pending_.end(); ++entry)
    {
        // Matched by connection, since the answer's cookie isn't known until the body is parsed
        // and a failed transfer may have none.
        if (entry->second.connection.Get() != finished.Get())
            continue;
        // Freed before the observer runs: whatever the observer sends next, this request is
        // done (answered or failed) and nothing of it stays behind.
        const PendingRequest request = entry->second;
        pending_.erase(entry);
        // The entry is gone, but request is a copy and finished still holds the connection, so
        // both stay valid during the callback. The loop must not go on after this, because the
        // erase invalidated entry.
        Deliver(request, *finished);
        return;
    }
}

void VeskController::Fail(const PendingRequest& request, const std::string& key, int32_t code)
{
    // Logged even when there is no observer, and with numbers only, so neither the password nor
    // the account fields reach the log here.
    DEBUG_INFO("account service request %d failed with %d", request.cookie, code);
    if (request.observer != nullptr)
        request.observer->RequestFailed(request.cookie, request.kind, Translate(key), code);
}

void VeskController::Deliver(const PendingRequest& request, HttpConnection& connection)
{
    using TextKeys::AccountAnswerFault;
    // The transfer result comes first, because without a completed transfer the HTTP status and
    // body say nothing reliable.
    if (connection.GetResult() != 0)
    {
        const TextKeys::AccountServiceOutcome outcome =
            TextKeys::AccountTransferFailed(connection.GetResult());
        Fail(request, outcome.key, outcome.number);
        return;
    }
    if (connection.GetResponseCode() != 200)
    {
        const TextKeys::AccountServiceOutcome outcome =
            TextKeys::AccountHttpStatus(connection.GetResponseCode());
        Fail(request, outcome.key, outcome.number);
        return;
    }
    // Turns a fault of the answer into the key and number for Fail. It returns nothing, so "return
    // fault(...)" reports and leaves Deliver in one statement.
    const auto fault = [&](AccountAnswerFault kind)
    {
        const TextKeys::AccountServiceOutcome outcome = TextKeys::AccountAnswer(kind);
        Fail(request, outcome.key, outcome.number);
    };
    const int32_t charset = connection.GetCharset();
    const std::string& bytes = connection.GetResponseBytes();
    const bool readable =
        charset == HttpCharset::Utf8 || charset == HttpCharset::Utf16 || charset == HttpCharset::Iso88591;
    wxXmlDocument document;
    bool loaded = false;
    // An unreadable charset or an oversized body skips parsing and ends as NoDocument. The size is
    // tested here too, since the limit set on https_ applies only to its own transfers.
    if (readable && bytes.size() <= kMaxAnswerBytes)
    {
        wxLogNull quiet; // a broken answer is a failure here, not a toolkit message
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        loaded = document.Load(stream);
    }
    const wxXmlNode* root = loaded ? document.GetRoot() : nullptr;
    if (root == nullptr)
        return fault(AccountAnswerFault::NoDocument);
    if (root->GetName() != "response")
        return fault(AccountAnswerFault::WrongRoot);
    const wxXmlNode* cookie = FirstChild(root, "cookie");
    if (cookie == nullptr)
        return fault(AccountAnswerFault::NoCookie);
    // An answer carrying another request's cookie is refused, even though it came over this
    // request's connection. Text without digits reads as 0, which NextCookie never hands out, so
    // it can't match.
    if (ReadNumber(cookie->GetNodeContent()) != request.cookie)
        return fault(AccountAnswerFault::OtherCookie);
    const wxXmlNode* code = FirstChild(root, "returncode");
    if (code == nullptr)
        return fault(AccountAnswerFault::NoReturnCode);
    const int32_t returnCode = ReadNumber(code->GetNodeContent());
    const std::string text = CleanText(code->GetAttribute("text"));
    const wxXmlNode* body = FirstChild(root, "body");
    // A body is required only with code 200. Any other code goes to the observer as a normal
    // result with its code and text, not through RequestFailed.
    if (returnCode == 200 && body == nullptr)
        return fault(AccountAnswerFault::NoBody);
    // Only a good answer gets this far; without an observer there is nobody to take it.
    if (request.observer == nullptr)
        return;
    if (request.kind == AccountRequestKind::Suggest)
    {
        SuggestResponse response;
        response.returnCode = returnCode;
        response.text = text;
        // body is known to be non-null here, as the test above has already refused code 200
        // without one.
        if (returnCode == 200)
            ReadSuggestBody(body, response);
        request.observer->SuggestUserNameResult(request.cookie, response);
        return;
    }
    ImportResponse response;
    response.returnCode = returnCode;
    response.text = text;
    if (returnCode == 200)
    {
        ReadAccountBody(body, response.data);
        // The service does not send the password back.
        response.data.password = request.password;
    }
    // Create and import answers have the same form and share the reading above; only the callback
    // differs.
    if (request.kind == AccountRequestKind::Create)
    {
        request.observer->CreateAccountResult(request.cookie, response);
    }
    else
    {
        request.observer->ImportAccountResult(request.cookie, response);
    }
}
