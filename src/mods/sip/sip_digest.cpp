// Digest authentication: MD5 hashes, the challenge checks and the authorisation header fields.
#include "mods/sip/sip_digest.h"

#include <osipparser2/osip_md5.h>
#include <osipparser2/osip_port.h>
#include <strings.h>

#include <cstdio>

#include "base/random/random.h"

namespace
{

constexpr const char* kNonceCount = "00000001";
constexpr const char* kQopAuth = "auth";
constexpr size_t kMinQopOptionsLength = 4;

// The fields of a challenge as the parser gave them (quoted strings keep their quotes).
struct Challenge
{
    const char* authType = nullptr;
    const char* realm = nullptr;
    const char* nonce = nullptr;
    const char* opaque = nullptr;
    const char* algorithm = nullptr;
    const char* qopOptions = nullptr;
};

// The parser keeps WWW-Authenticate and Proxy-Authenticate in one type, so one reader serves both.
Challenge ReadChallenge(osip_www_authenticate_t* header)
{
    Challenge challenge;
    challenge.authType = osip_www_authenticate_get_auth_type(header);
    challenge.realm = osip_www_authenticate_get_realm(header);
    challenge.nonce = osip_www_authenticate_get_nonce(header);
    challenge.opaque = osip_www_authenticate_get_opaque(header);
    challenge.algorithm = osip_www_authenticate_get_algorithm(header);
    challenge.qopOptions = osip_www_authenticate_get_qop_options(header);
    return challenge;
}

class Md5
{
public:
    Md5() { osip_MD5Init(&context_); }
    Md5& Add(const std::string& text)
    {
        osip_MD5Update(&context_, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                       static_cast<unsigned int>(text.size()));
        return *this;
    }
    std::string HexDigest()
    {
        uint8_t hash[16];
        osip_MD5Final(hash, &context_);
        return CvtHex(hash);
    }

private:
    osip_MD5_CTX context_;
};

bool IsAcceptedAlgorithm(const char* algorithm)
{
    if (algorithm == nullptr)
        return true;
    return strcasecmp(algorithm, "MD5") == 0 || strcasecmp(algorithm, "\"MD5\"") == 0;
}

// The checks both builders make; false when the challenge cannot be answered.
bool CheckChallenge(const Challenge& challenge, const std::string* password)
{
    if (password == nullptr)
        return false;
    if (challenge.authType == nullptr || challenge.realm == nullptr || challenge.nonce == nullptr)
        return false;
    if (strcasecmp(challenge.authType, "Digest") != 0)
        return false;
    return IsAcceptedAlgorithm(challenge.algorithm);
}

char* Duplicate(const std::string& text)
{
    return osip_strdup(text.c_str());
}
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Fills the fields both headers share; qop fields only when clientNonce is not empty.
void FillHeader(osip_authorization_t* header, const Challenge& challenge, const std::string& username,
                const std::string& requestUri, const std::string& response, const std::string& clientNonce)
{
    osip_authorization_set_auth_type(header, Duplicate("Digest"));
    osip_authorization_set_username(header, Duplicate(Quoted(username)));
    osip_authorization_set_realm(header, osip_strdup(challenge.realm));
    osip_authorization_set_nonce(header, osip_strdup(challenge.nonce));
    osip_authorization_set_uri(header, Duplicate(Quoted(requestUri)));
    osip_authorization_set_response(header, Duplicate(Quoted(response)));
    osip_authorization_set_algorithm(header, Duplicate("MD5"));
    if (!clientNonce.empty())
        osip_authorization_set_cnonce(header, Duplicate(Quoted(clientNonce)));
    if (challenge.opaque != nullptr)
        osip_authorization_set_opaque(header, osip_strdup(challenge.opaque));
    if (!clientNonce.empty())
    {
        osip_authorization_set_message_qop(header, Duplicate(kQopAuth));
        osip_authorization_set_nonce_count(header, Duplicate(kNonceCount));
    }
}

int Build(const Challenge& challenge, bool answerQop, const std::string& requestUri,
          const std::string& username, const std::string* password, const char* ha1,
          osip_authorization_t** out, const std::string& method)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (!CheckChallenge(challenge, password))
        return -1;

    const std::string realm = UnquoteDigestValue(challenge.realm);
    const std::string nonce = UnquoteDigestValue(challenge.nonce);
    const bool useQop = answerQop && challenge.qopOptions != nullptr &&
                        std::string(challenge.qopOptions).size() >= kMinQopOptionsLength;
    const std::string clientNonce = useQop ? MakeClientNonce() : std::string();

    const std::string hashA1 = ha1 != nullptr
                                   ? std::string(ha1)
                                   : DigestCalcHA1("MD5", username, realm, *password, nonce, clientNonce);
    const std::string digest = DigestCalcResponse(hashA1, nonce, useQop ? kNonceCount : "", clientNonce,
                                                  useQop ? kQopAuth : "", method, requestUri, "");

    osip_authorization_t* header = nullptr;
    if (osip_authorization_init(&header) != 0 || header == nullptr)
        return -1;
    FillHeader(header, challenge, username, requestUri, digest, clientNonce);
    *out = header;
    return 0;
}

} // namespace

std::string CvtHex(const uint8_t hash[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[hash[i] >> 4];
        text[2 * i + 1] = kDigits[hash[i] & 15];
    }
    return text;
}

std::string DigestCalcHA1(const std::string& algorithm, const std::string& username, const std::string& realm,
                          const std::string& password, const std::string& nonce,
                          const std::string& clientNonce)
{
    std::string hashA1 = Md5().Add(username).Add(":").Add(realm).Add(":").Add(password).HexDigest();
    if (strcasecmp(algorithm.c_str(), "MD5-sess") == 0)
    {
        hashA1 = Md5().Add(hashA1).Add(":").Add(nonce).Add(":").Add(clientNonce).HexDigest();
    }
    return hashA1;
}

std::string DigestCalcResponse(const std::string& ha1, const std::string& nonce,
                               const std::string& nonceCount, const std::string& clientNonce,
                               const std::string& qop, const std::string& method, const std::string& uri,
                               const std::string& hEntity)
{
    Md5 a2;
    a2.Add(method).Add(":").Add(uri);
    if (qop == "auth-int")
        a2.Add(":").Add(hEntity);
    const std::string hashA2 = a2.HexDigest();

    Md5 response;
    response.Add(ha1).Add(":").Add(nonce).Add(":");
    if (qop == "auth-int" || qop == "auth")
    {
        response.Add(nonceCount).Add(":").Add(clientNonce).Add(":").Add(qop).Add(":");
    }
    return response.Add(hashA2).HexDigest();
}

std::string UnquoteDigestValue(const char* text)
{
    if (text == nullptr)
        return std::string();
    std::string value(text);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string MakeClientNonce()
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", RandomU32());
    return std::string(text, 8);
}

int BuildAuthorization(osip_message_t* response, const std::string& requestUri, const std::string& username,
                       const std::string* password, const char* ha1, osip_authorization_t** out,
                       const std::string& method)
{
    if (out != nullptr)
        *out = nullptr;
    osip_www_authenticate_t* header = nullptr;
    if (response == nullptr || osip_message_get_www_authenticate(response, 0, &header) < 0 ||
        header == nullptr)
    {
        return -1;
    }
    return Build(ReadChallenge(header), true, requestUri, username, password, ha1, out, method);
}

int BuildProxyAuthorization(osip_message_t* response, const std::string& requestUri,
                            const std::string& username, const std::string* password, const char* ha1,
                            osip_proxy_authorization_t** out, const std::string& method)
{
    if (out != nullptr)
        *out = nullptr;
    osip_proxy_authenticate_t* header = nullptr;
    if (response == nullptr || osip_message_get_proxy_authenticate(response, 0, &header) < 0 ||
        header == nullptr)
    {
        return -1;
    }
    // A proxy's challenge is answered in the form without quality of protection, also when
    // it offers qop as a bare token.
    return Build(ReadChallenge(header), false, requestUri, username, password, ha1, out, method);
}
