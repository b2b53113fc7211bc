// Guards digest authentication: the RFC 2617 computation, which challenges are answered and
// how, a fresh client nonce per request, and the proxy form without quality of protection.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "mods/sip/sip_digest.h"
#include "mods/sip/sip_osip.h"

namespace
{

// An MD5 of our own making, from another library, to check the hashes against.
std::string Md5Hex(const std::string& text)
{
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), hash, &length, EVP_md5(), nullptr);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", hash[i]);
    return std::string(hex, 32);
}

// A 401 or 407 response with one challenge header.
OsipMessage Challenge(int status, const std::string& header)
{
    parser_init();
    const std::string name = status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    const std::string text = "SIP/2.0 " + std::to_string(status) +
                             " Unauthorized\r\n"
                             "Via: SIP/2.0/UDP 127.0.0.1:5530;branch=z9hG4bK1\r\n"
                             "From: <sip:alice@example.org>;tag=1\r\n"
                             "To: <sip:alice@example.org>;tag=2\r\n"
                             "Call-ID: 1@example.org\r\n"
                             "CSeq: 1 REGISTER\r\n" +
                             name + ": " + header +
                             "\r\n"
                             "Content-Length: 0\r\n\r\n";
    OsipMessage message = OsipMessage::Create();
    EXPECT_EQ(osip_message_parse(message.Get(), text.c_str(), text.size()), 0) << text;
    return message;
}

// The parameters of a serialised Digest header, quotes kept.
std::map<std::string, std::string> Fields(const std::string& header)
{
    std::map<std::string, std::string> fields;
    size_t at = header.find(' ');
    while (at != std::string::npos && at < header.size())
    {
        const size_t start = header.find_first_not_of(" ,", at);
        if (start == std::string::npos)
            break;
        const size_t equals = header.find('=', start);
        if (equals == std::string::npos)
            break;
        size_t end = equals + 1;
        if (end < header.size() && header[end] == '"')
            end = header.find('"', end + 1) + 1;
        else
            end = header.find(',', end);
        if (end == std::string::npos || end == 0)
            end = header.size();
        fields[header.substr(start, equals - start)] = header.substr(equals + 1, end - equals - 1);
        at = end;
    }
    return fields;
}

std::string Unquoted(const std::string& text)
{
    return UnquoteDigestValue(text.c_str());
}

std::string HeaderText(osip_authorization_t* header)
{
    char* text = nullptr;
    EXPECT_EQ(osip_authorization_to_str(header, &text), 0);
    std::string copy = text ? text : "";
    osip_free(text);
    osip_authorization_free(header);
    return copy;
}

std::string Build(osip_message_t* response, const std::string* password, bool proxy = false)
{
    osip_authorization_t* header = nullptr;
    const int result = proxy ? BuildProxyAuthorization(response, "sip:example.org;method=REGISTER", "alice",
                                                       password, nullptr, &header, "REGISTER")
                             : BuildAuthorization(response, "sip:example.org;method=REGISTER", "alice",
                                                  password, nullptr, &header, "REGISTER");
    if (result != 0)
    {
        EXPECT_EQ(header, nullptr);
        return std::string();
    }
    return HeaderText(header);
}

TEST(SipDigestCompute, MatchesTheRfc2617Example)
{
    const std::string ha1 = DigestCalcHA1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life",
                                          "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b");
    EXPECT_EQ(ha1, Md5Hex("Mufasa:testrealm@host.com:Circle Of Life"));
    EXPECT_EQ(DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth",
                                 "GET", "/dir/index.html", ""),
              "6629fae49393a05397450978507c4ef1");
}

TEST(SipDigestCompute, UsesTheFormWithoutQopForAnyOtherQopText)
{
    const std::string ha1 = Md5Hex("alice:realm:pw");
    const std::string ha2 = Md5Hex("REGISTER:sip:example.org");
    const std::string withoutQop = Md5Hex(ha1 + ":n1:" + ha2);
    for (const char* qop : {"", "Auth", "auth-conf", "\"auth\""})
    {
        EXPECT_EQ(DigestCalcResponse(ha1, "n1", "00000001", "c", qop, "REGISTER", "sip:example.org", ""),
                  withoutQop)
            << qop;
    }
    EXPECT_EQ(DigestCalcResponse(ha1, "n1", "00000001", "c", "auth-int", "REGISTER", "sip:example.org", "e"),
              Md5Hex(ha1 + ":n1:00000001:c:auth-int:" + Md5Hex("REGISTER:sip:example.org:e")));
    EXPECT_EQ(DigestCalcHA1("md5-sess", "alice", "realm", "pw", "n1", "c"), Md5Hex(ha1 + ":n1:c"));
}

TEST(SipDigestAuthorization, AnswersQopWithAuthAndAFreshClientNonce)
{
    OsipMessage response = Challenge(401, "Digest realm=\"example.org\", nonce=\"abc123\", qop=\"auth\", "
                                          "opaque=\"xyz\"");
    const std::string password = "secret";
    std::set<std::string> clientNonces;
    for (int i = 0; i < 5; ++i)
    {
        const std::string header = Build(response.Get(), &password);
        ASSERT_FALSE(header.empty());
        EXPECT_EQ(header.compare(0, 25, "Digest username=\"alice\", "), 0) << header;
        auto fields = Fields(header);
        EXPECT_EQ(fields["realm"], "\"example.org\"");
        EXPECT_EQ(fields["nonce"], "\"abc123\"");
        EXPECT_EQ(fields["uri"], "\"sip:example.org;method=REGISTER\"");
        EXPECT_EQ(fields["algorithm"], "MD5");
        EXPECT_EQ(fields["opaque"], "\"xyz\"");
        EXPECT_EQ(fields["qop"], "auth");
        EXPECT_EQ(fields["nc"], "00000001");
        const std::string clientNonce = Unquoted(fields["cnonce"]);
        ASSERT_EQ(clientNonce.size(), 8u) << header;
        EXPECT_EQ(clientNonce.find_first_not_of("0123456789abcdef"), std::string::npos);
        clientNonces.insert(clientNonce);
        const std::string expected =
            Md5Hex(Md5Hex("alice:example.org:secret") + ":abc123:00000001:" + clientNonce +
                   ":auth:" + Md5Hex("REGISTER:sip:example.org;method=REGISTER"));
        EXPECT_EQ(fields["response"], "\"" + expected + "\"");
        // The order the fields are written in.
        EXPECT_LT(header.find("response="), header.find("algorithm="));
        EXPECT_LT(header.find("cnonce="), header.find("opaque="));
        EXPECT_LT(header.find("qop="), header.find("nc="));
    }
    EXPECT_EQ(clientNonces.size(), 5u) << "the client nonce repeats";
}

TEST(SipDigestAuthorization, AnswersAChallengeWithoutQopInTheOldForm)
{
    OsipMessage response = Challenge(401, "Digest realm=\"example.org\", nonce=\"abc123\"");
    const std::string password = "secret";
    const auto fields = Fields(Build(response.Get(), &password));
    EXPECT_EQ(fields.count("qop"), 0u);
    EXPECT_EQ(fields.count("nc"), 0u);
    EXPECT_EQ(fields.count("cnonce"), 0u);
    EXPECT_EQ(fields.count("opaque"), 0u);
    EXPECT_EQ(fields.at("response"), "\"" +
                                         Md5Hex(Md5Hex("alice:example.org:secret") + ":abc123:" +
                                                Md5Hex("REGISTER:sip:example.org;method=REGISTER")) +
                                         "\"");
}

TEST(SipDigestAuthorization, AcceptsOnlyDigestWithMd5)
{
    const struct
    {
        const char* header;
        bool answered;
    } cases[] = {
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5", true},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=\"MD5\"", true},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=md5", true},
        {"digest realm=\"r\", nonce=\"n\"", true},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess", false},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", false},
        {"Basic realm=\"r\"", false},
        {"Digest nonce=\"n\"", false},
        {"Digest realm=\"r\"", false},
    };
    const std::string password = "pw";
    for (const auto& c : cases)
    {
        OsipMessage response = Challenge(401, c.header);
        EXPECT_EQ(!Build(response.Get(), &password).empty(), c.answered) << c.header;
    }
}

TEST(SipDigestAuthorization, NeedsAChallengeAndAPasswordButAllowsAnEmptyOne)
{
    OsipMessage response = Challenge(401, "Digest realm=\"r\", nonce=\"n\"");
    EXPECT_TRUE(Build(response.Get(), nullptr).empty());
    const std::string empty;
    const auto fields = Fields(Build(response.Get(), &empty));
    EXPECT_EQ(fields.at("response"),
              "\"" + Md5Hex(Md5Hex("alice:r:") + ":n:" + Md5Hex("REGISTER:sip:example.org;method=REGISTER")) +
                  "\"");

    // A 407 has no WWW-Authenticate, a 401 no Proxy-Authenticate.
    const std::string password = "pw";
    OsipMessage proxyChallenge = Challenge(407, "Digest realm=\"r\", nonce=\"n\"");
    EXPECT_TRUE(Build(proxyChallenge.Get(), &password).empty());
    EXPECT_TRUE(Build(response.Get(), &password, true).empty());
}

TEST(SipDigestProxyAuthorization, AnswersWithoutQopFields)
{
    const std::string password = "secret";
    for (const char* header :
         {"Digest realm=\"proxy\", nonce=\"p1\", qop=\"auth\"", "Digest realm=\"proxy\", nonce=\"p1\""})
    {
        OsipMessage response = Challenge(407, header);
        const std::string text = Build(response.Get(), &password, true);
        ASSERT_FALSE(text.empty()) << header;
        const auto fields = Fields(text);
        EXPECT_EQ(fields.count("qop"), 0u) << header;
        EXPECT_EQ(fields.count("nc"), 0u) << header;
        EXPECT_EQ(fields.count("cnonce"), 0u) << header;
        EXPECT_EQ(fields.at("response"), "\"" +
                                             Md5Hex(Md5Hex("alice:proxy:secret") + ":p1:" +
                                                    Md5Hex("REGISTER:sip:example.org;method=REGISTER")) +
                                             "\"")
            << header;
    }
    // The stack does not take a challenge whose qop is a bare token: nothing to answer.
    OsipMessage bareToken = Challenge(407, "Digest realm=\"proxy\", nonce=\"p1\", qop=auth");
    EXPECT_TRUE(Build(bareToken.Get(), &password, true).empty());
}

} // namespace
