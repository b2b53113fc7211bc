// Digest authentication of SIP requests (RFC 2617 with MD5): the Authorization and Proxy-Authorization
// builders.
#pragma once

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <cstdint>
#include <string>

// 16 bytes as 32 lowercase hexadecimal characters.
std::string CvtHex(const uint8_t hash[16]);

// H(A1) = MD5(username ":" realm ":" password); for "MD5-sess" (any case) the RFC's
// session form MD5(H(A1) ":" nonce ":" cnonce). realm and nonce without quotes.
std::string DigestCalcHA1(const std::string& algorithm, const std::string& username, const std::string& realm,
                          const std::string& password, const std::string& nonce,
                          const std::string& clientNonce);

// The request digest. qop is compared exactly with "auth-int" and "auth"; any other text
// (or an empty one) gives the form without quality of protection, MD5(HA1:nonce:HA2).
// hEntity is the hash of the body, used only with "auth-int".
std::string DigestCalcResponse(const std::string& ha1, const std::string& nonce,
                               const std::string& nonceCount, const std::string& clientNonce,
                               const std::string& qop, const std::string& method, const std::string& uri,
                               const std::string& hEntity);

// The text between the surrounding double quotes, or the text itself when it has none.
std::string UnquoteDigestValue(const char* text);

// A fresh client nonce: 8 lowercase hexadecimal digits from the random source.
std::string MakeClientNonce();

// Build the header that answers the first WWW-Authenticate (BuildAuthorization) or the
// first Proxy-Authenticate (BuildProxyAuthorization) of response, for the request with
// this Request-URI text and method. password null: no password (an empty one is fine).
// ha1 null: computed from the credentials. Returns 0 and the new header in *out (the
// caller frees it), or -1 with nothing built when the challenge is missing, is not
// Digest, or names an algorithm other than MD5.
//
// BuildAuthorization answers a challenge that offers qop (an options text of at least 4
// characters) with qop=auth, nc=00000001 and a new client nonce per call;
// BuildProxyAuthorization answers every challenge without qop.
int BuildAuthorization(osip_message_t* response, const std::string& requestUri, const std::string& username,
                       const std::string* password, const char* ha1, osip_authorization_t** out,
                       const std::string& method);
int BuildProxyAuthorization(osip_message_t* response, const std::string& requestUri,
                            const std::string& username, const std::string* password, const char* ha1,
                            osip_proxy_authorization_t** out, const std::string& method);
