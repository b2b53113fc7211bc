// Guards the parts of the HTTP client that need no server: character sets and their
// decoding, address texts and credentials, the user agent rule, the verifier's texts
// and defaults, and the owner-only secret files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/config.h"
#include "http_test_peers.h"
#include "languages/service/language.h"
#include "mods/http/http.h"
#include "mods/http/vorlan_http.h"
#include "support/client_pieces.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Checks the HTTP client's helper functions and value classes without starting a server. Most
// rules are tables: a case struct holds input and expected result, a parameterized test makes the
// call, and the instantiation lists the rows. Single tests cover what needs several steps on one
// object, such as cached text, copied credentials or a file without a line end. Output strings are
// often filled with old text before a call, so a function that fails without clearing them is
// noticed. The secret file tests write real files into a TempDir, because modes and links are what
// they check.
struct CharsetCase
{
    const char* contentType;
    int32_t expected;
};

class CharsetFromContentTypeTest : public ::testing::TestWithParam<CharsetCase>
{
};

TEST_P(CharsetFromContentTypeTest, GivesTheSetCode)
{
    // The table has a row with a null contentType. Streaming it into the failure message is fine,
    // as GoogleTest prints a null pointer as "(null)".
    EXPECT_EQ(CharsetFromContentType(GetParam().contentType), GetParam().expected) << GetParam().contentType;
}

// The value is compared without regard to case, as "Utf-16" shows, unlike the parameter name. In
// the quoted row the character after "=" is a quotation mark, so the leading run is empty and the
// result is Other. In "utf-8x" the run includes the x and matches no known name.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, CharsetFromContentTypeTest,
    ::testing::Values(CharsetCase{"text/plain; charset=UTF-8", HttpCharset::Utf8},
                      CharsetCase{"text/plain; charset=utf-8", HttpCharset::Utf8},
                      CharsetCase{"text/html; charset=iso-8859-1", HttpCharset::Iso88591},
                      CharsetCase{"text/plain;charset=Utf-16", HttpCharset::Utf16},
                      CharsetCase{"text/plain; charset=UTF-32; format=flowed", HttpCharset::Utf32},
                      CharsetCase{"text/plain; charset=windows-1252", HttpCharset::Other},
                      // The parameter name is matched case-sensitively.
                      CharsetCase{"text/plain; Charset=iso-8859-1", HttpCharset::Other},
                      CharsetCase{"text/plain; charset=\"utf-8\"", HttpCharset::Other},
                      CharsetCase{"text/plain", HttpCharset::Other}, CharsetCase{"", HttpCharset::Other},
                      CharsetCase{nullptr, HttpCharset::Other},
                      // Only the leading run of letters, digits and dashes is the name.
                      CharsetCase{"text/plain; charset=utf-8;q=1", HttpCharset::Utf8},
                      CharsetCase{"text/plain; charset=utf-8x", HttpCharset::Other}));

struct DecodeCase
{
    const char* name;
    // A std::string and not a char pointer, because UTF-16 and UTF-32 bodies contain zero bytes.
    // Such rows give the length explicitly.
    std::string bytes;
    int32_t charset;
    bool ok;
    std::string utf8;
};

class DecodeToUtf8Test : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeToUtf8Test, DecodesOrRefuses)
{
    const DecodeCase& c = GetParam();
    // The old text must be gone in both outcomes: replaced by the decoded text on success, emptied
    // on failure.
    std::string text = "left over";
    EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset, &text), c.ok) << c.name;
    EXPECT_EQ(text, c.utf8) << c.name;
}

// The literal is split before "e" because e is a hex digit, and "\x9Fe" would be read as one
// escape. The other split literals have the same reason.
const std::string kGruesseUtf8 = "Gr\xC3\xBC\xC3\x9F"
                                 "e";

// "utf16 pair" holds the units D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
// F0 9F 98 80 in UTF-8. "utf32le" is the same character as one unit. "utf32 beyond unicode" is
// 0x110000, one past the last code point. The refused UTF-8 rows are an overlong "/", the
// surrogate U+D800 and a three-byte sequence missing its last byte. One bad sequence refuses the
// whole body, so "cut utf8" does not give "ab". An empty body is valid.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeToUtf8Test,
    ::testing::Values(
        DecodeCase{"utf8", kGruesseUtf8, HttpCharset::Utf8, true, kGruesseUtf8},
        DecodeCase{"other is utf8", kGruesseUtf8, HttpCharset::Other, true, kGruesseUtf8},
        DecodeCase{"bad utf8",
                   "Gr\xFC\xDF"
                   "e",
                   HttpCharset::Utf8, false, ""},
        DecodeCase{"overlong utf8", "\xC0\xAF", HttpCharset::Utf8, false, ""},
        DecodeCase{"surrogate in utf8", "\xED\xA0\x80", HttpCharset::Utf8, false, ""},
        DecodeCase{"cut utf8", "ab\xE2\x82", HttpCharset::Other, false, ""},
        DecodeCase{"latin1",
                   "Gr\xFC\xDF"
                   "e",
                   HttpCharset::Iso88591, true, kGruesseUtf8},
        DecodeCase{"utf16le", std::string("G\0r\0\xFC\0\xDF\0e\0", 10), HttpCharset::Utf16, true,
                   kGruesseUtf8},
        DecodeCase{"utf16 pair", std::string("\x3D\xD8\x00\xDE", 4), HttpCharset::Utf16, true,
                   "\xF0\x9F\x98\x80"},
        DecodeCase{"utf16 odd length", std::string("G\0r", 3), HttpCharset::Utf16, false, ""},
        DecodeCase{"utf16 lone low surrogate", std::string("\x00\xDC", 2), HttpCharset::Utf16, false, ""},
        DecodeCase{"utf16 lone high surrogate",
                   std::string("\x3D\xD8"
                               "a\0",
                               4),
                   HttpCharset::Utf16, false, ""},
        DecodeCase{"utf32le", std::string("\x00\xF6\x01\x00", 4), HttpCharset::Utf32, true,
                   "\xF0\x9F\x98\x80"},
        DecodeCase{"utf32 beyond unicode", std::string("\x00\x00\x11\x00", 4), HttpCharset::Utf32, false, ""},
        DecodeCase{"utf32 cut", std::string("a\0\0", 3), HttpCharset::Utf32, false, ""},
        DecodeCase{"unknown code", "abc", 5, false, ""},
        DecodeCase{"empty", "", HttpCharset::Utf16, true, ""}));

TEST(HttpConnectionText, IsDecodedOnceByTheAnswersCharset)
{
    RefPtr<HttpConnection> request(new HttpConnection(false, HttpUrl("http://127.0.0.1/"), ProxyUrl(), "",
                                                      nullptr, nullptr, true, HttpLimits(), ""));
    // The body arrives in two pieces, as it can from a network, and is decoded only when the text
    // is asked for. 3 + 2 bytes make the length 5.
    ASSERT_TRUE(request->AppendResponseBytes("Gr\xFC", 3));
    ASSERT_TRUE(request->AppendResponseBytes("\xDF"
                                             "e",
                                             2));
    EXPECT_EQ(request->GetResponseLength(), 5u);
    // The buffer has a zero byte after the last body byte, which is not counted in the length.
    EXPECT_EQ(request->GetResponseBytes().c_str()[5], '\0');
    EXPECT_EQ(request->GetReceivedByteCount(), 5u);
    request->SetCharset(HttpCharset::Iso88591);
    EXPECT_EQ(request->GetResponseText(), kGruesseUtf8);
    // FC DF is not valid UTF-8, so decoding again would give an empty text. Getting the same text
    // proves that the first result was kept. The charset must therefore be set before the first
    // GetResponseText().
    request->SetCharset(HttpCharset::Utf8); // the cached text stays
    EXPECT_EQ(request->GetResponseText(), kGruesseUtf8);
}

TEST(HttpConnectionFields, StartAsNotRun)
{
    HttpConnection request(false, HttpUrl("http://127.0.0.1/"), ProxyUrl(), "", nullptr, nullptr, true,
                           HttpLimits(), "");
    EXPECT_EQ(request.GetResult(), HttpResult::NotRun);
    EXPECT_EQ(request.GetResponseCode(), 0);
    // -1 stands for a size not known yet, which keeps it apart from an announced size of 0.
    EXPECT_EQ(request.GetExpectedSize(), -1);
    EXPECT_EQ(request.GetCharset(), HttpCharset::Other);
    EXPECT_FALSE(request.IsAborted());
    request.SetAbort();
    EXPECT_TRUE(request.IsAborted());
}

// One byte outside ASCII drops the whole text, not just that byte, so callers can test HasText()
// and never see a shortened address. An empty text counts as no text.
TEST(HttpUrlText, KeepsOnlyAsciiText)
{
    EXPECT_EQ(HttpUrl("http://127.0.0.1/a?b=c").GetText(), "http://127.0.0.1/a?b=c");
    EXPECT_FALSE(HttpUrl("http://127.0.0.1/gr\xC3\xBC\xC3\x9F"
                         "e")
                     .HasText());
    EXPECT_FALSE(HttpUrl("").HasText());
    EXPECT_FALSE(ProxyUrl("").HasText());
    EXPECT_FALSE(ProxyUrl("pr\xC3\xB6xy:3128").HasText());
    EXPECT_EQ(ProxyUrl("proxy:3128").GetText(), "proxy:3128");
}

TEST(HttpUrlText, CopiesCredentialsOnlyWhenPresent)
{
    HttpUrl withCredentials("https://127.0.0.1/");
    withCredentials.SetCredentials("user:password", 7);
    HttpUrl copy(withCredentials);
    EXPECT_TRUE(copy.HasCredentials());
    EXPECT_EQ(copy.GetCredentials(), "user:password");
    EXPECT_EQ(copy.GetValue(), 7);

    HttpUrl plain("https://127.0.0.1/other");
    // The target still holds "user:password" and 7 from the first copy. Assigning an address
    // without credentials must remove both, or they would go along to a different address.
    copy = plain;
    EXPECT_EQ(copy.GetText(), "https://127.0.0.1/other");
    EXPECT_FALSE(copy.HasCredentials());
    EXPECT_EQ(copy.GetCredentials(), "");
    EXPECT_EQ(copy.GetValue(), 0);

    ProxyUrl proxy("proxy:3128");
    proxy.SetCredentials("p:q", 1);
    ProxyUrl other;
    other.Assign(proxy);
    EXPECT_EQ(other.GetText(), "proxy:3128");
    EXPECT_EQ(other.GetCredentials(), "p:q");
    // Assigning an empty proxy clears text and credentials alike, under the same rule as for
    // HttpUrl.
    other.Assign(ProxyUrl());
    EXPECT_FALSE(other.HasText());
    EXPECT_FALSE(other.HasCredentials());
}

TEST(HttpUrlScheme, TellsWhetherCredentialsWouldTravelOverTls)
{
    EXPECT_TRUE(UrlGoesOverTls("https://127.0.0.1/"));
    EXPECT_TRUE(UrlGoesOverTls("HTTPS://127.0.0.1/"));
    EXPECT_FALSE(UrlGoesOverTls("http://127.0.0.1/"));
    EXPECT_FALSE(UrlGoesOverTls("127.0.0.1/")); // libcurl guesses http
    EXPECT_FALSE(UrlGoesOverTls(""));
    EXPECT_TRUE(UrlHasUserInfo("http://user:pw@127.0.0.1/"));
    EXPECT_TRUE(UrlHasUserInfo("http://user@127.0.0.1/"));
    // An @ counts only in the part before the path. Here it stands in the query, so it names no
    // user.
    EXPECT_FALSE(UrlHasUserInfo("http://127.0.0.1/?user=a@b"));
}

TEST(HttpUserAgent, IsEmptyWhenLongerThan255Bytes)
{
    EXPECT_EQ(HttpUserAgentFrom("VORLAN Home 1.2.3"), "VORLAN Home 1.2.3");
    EXPECT_EQ(HttpUserAgentFrom(std::string(255, 'a')), std::string(255, 'a'));
    // One byte over the limit gives an empty agent and not one cut to 255 bytes.
    EXPECT_EQ(HttpUserAgentFrom(std::string(256, 'a')), "");
    EXPECT_EQ(HttpUserAgent().rfind("VORLAN", 0), 0u) << HttpUserAgent();
}

TEST(SSLVerifierTexts, CopyGivenLengthOrUpToNul)
{
    SSLVerifier verifier;
    const char cert[] = "CERTIFICATE-and-more";
    // The three numbers are the lengths of certificate, key and CA text. 11 takes just
    // "CERTIFICATE" from the longer array, 2 takes "CA" from "CA-text", and 0 copies up to the
    // terminating zero. The pass phrase has no length of its own.
    verifier.SetCertificates(cert, "KEY", "pass", "CA-text", 11, 0, 2);
    EXPECT_EQ(verifier.GetCertificate(), "CERTIFICATE");
    EXPECT_EQ(verifier.GetKey(), "KEY");
    EXPECT_EQ(verifier.GetCaCertificate(), "CA");
    // Null pointers are accepted and replace the earlier texts with empty ones.
    verifier.SetCertificates(nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(verifier.GetCertificate(), "");
}

// A new verifier checks both the chain and the host name without being told to. Being installed is
// a separate state that starts out false.
TEST(SSLVerifierDefaults, VerifyPeerAndHostFromTheStart)
{
    SSLVerifier verifier;
    EXPECT_TRUE(verifier.VerifyPeer());
    EXPECT_TRUE(verifier.VerifyHost());
    EXPECT_FALSE(verifier.IsInstalled());
    verifier.SetInstalled();
    EXPECT_TRUE(verifier.IsInstalled());
}

struct SecretFileCase
{
    const char* name;
    // Octal permission bits for the file that is written. In the symlink row they belong to the
    // target.
    int mode;
    bool symlink;
    bool ok;
};

class ReadSecretFileTest : public ::testing::TestWithParam<SecretFileCase>
{
};

TEST_P(ReadSecretFileTest, AcceptsOnlyOwnerOnlyFiles)
{
    const SecretFileCase& c = GetParam();
    TempDir dir;
    std::string path = dir.File("pass");
    ASSERT_TRUE(WriteTextFile(path, "s3cret phrase\nsecond line\n", c.mode));
    // The target has mode 0600, which is accepted when opened directly, so the refusal in this row
    // comes from the link itself.
    if (c.symlink)
    {
        std::string link = dir.File("link");
        ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
        path = link;
    }
    std::string secret = "stale";
    EXPECT_EQ(ReadSecretFile(path, &secret), c.ok) << c.name;
    // The file has two lines and only the first is the secret, without its line end. On refusal
    // the old "stale" must be gone, so that a caller who ignores the return value does not use an
    // old phrase.
    EXPECT_EQ(secret, c.ok ? "s3cret phrase" : "") << c.name;
}

// 0640 and 0604 test group and others separately, so a check that looks at just one of them fails
// a row. 0400 shows that the owner need not have write permission.
INSTANTIATE_TEST_SUITE_P(Modes, ReadSecretFileTest,
                         ::testing::Values(SecretFileCase{"0600", 0600, false, true},
                                           SecretFileCase{"0400", 0400, false, true},
                                           SecretFileCase{"0640", 0640, false, false},
                                           SecretFileCase{"0604", 0604, false, false},
                                           SecretFileCase{"0644", 0644, false, false},
                                           SecretFileCase{"symlink", 0600, true, false}));

TEST(ReadSecretFile, RefusesAMissingFileAndAFolder)
{
    TempDir dir;
    std::string secret;
    EXPECT_FALSE(ReadSecretFile(dir.File("missing"), &secret));
    // The folder gets owner-only permissions, so its mode cannot be the reason for the refusal: it
    // is refused for not being a regular file.
    chmod(dir.Path().c_str(), 0700);
    EXPECT_FALSE(ReadSecretFile(dir.Path(), &secret));
}

TEST(ReadSecretFile, KeepsAPhraseWithoutLineEnd)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.File("pass"), "no newline", 0600));
    std::string secret;
    EXPECT_TRUE(ReadSecretFile(dir.File("pass"), &secret));
    EXPECT_EQ(secret, "no newline");
    // For a file written with Windows line ends, the carriage return has to go as well, or it
    // would become part of the phrase.
    ASSERT_TRUE(WriteTextFile(dir.File("crlf"), "windows\r\n", 0600));
    EXPECT_TRUE(ReadSecretFile(dir.File("crlf"), &secret));
    EXPECT_EQ(secret, "windows");
}

} // namespace

namespace
{

struct ProxyCase
{
    const char* name;
    HttpProxySettings settings;
    // True for an HTTPS request, which normally takes the https address and port of the settings.
    bool secure;
    const char* expected; // "" for no proxy
};

// Fills the settings from one line, so each table row shows its values side by side: the two
// switches, then address and port for http, then for https.
HttpProxySettings Rows(bool use, bool forAll, const char* http, uint16_t httpPort, const char* https,
                       uint16_t httpsPort)
{
    HttpProxySettings settings;
    settings.useProxy = use;
    settings.useProxyForAll = forAll;
    settings.httpAddress = http;
    settings.httpPort = httpPort;
    settings.httpsAddress = https;
    settings.httpsPort = httpsPort;
    return settings;
}

class ProxyFromSettingsTest : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(ProxyFromSettingsTest, PicksTheRowOfTheRequestKind)
{
    const ProxyCase& c = GetParam();
    ProxyUrl proxy = ProxyFromSettings(c.settings, c.secure);
    EXPECT_EQ(proxy.GetText(), c.expected) << c.name;
    // Ties HasText() to the table's convention that "" means no proxy, so a result with empty text
    // that still claims to have one fails.
    EXPECT_EQ(proxy.HasText(), c.expected[0] != '\0') << c.name;
    // The settings filled here carry no user or password, so the result must not have credentials
    // either.
    EXPECT_FALSE(proxy.HasCredentials()) << c.name;
}

// "off secure" shows that useProxyForAll has no effect while useProxy is false. With both on, a
// secure request takes the http row, "web:8080". In "no secure address" the missing https address
// means no proxy, without falling back to the http one. A bare IPv6 address gets brackets, because
// in "::1:3128" the port could not be told from the address, and one that has them is not wrapped
// twice. The non-ASCII host ends as no proxy, in line with ProxyUrl dropping such text.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProxyFromSettingsTest,
    ::testing::Values(
        ProxyCase{"off", Rows(false, false, "web", 8080, "tls", 8443), false, ""},
        ProxyCase{"off secure", Rows(false, true, "web", 8080, "tls", 8443), true, ""},
        ProxyCase{"plain", Rows(true, false, "web", 8080, "tls", 8443), false, "web:8080"},
        ProxyCase{"secure", Rows(true, false, "web", 8080, "tls", 8443), true, "tls:8443"},
        ProxyCase{"one for all", Rows(true, true, "web", 8080, "tls", 8443), true, "web:8080"},
        ProxyCase{"no address", Rows(true, false, "", 8080, "tls", 8443), false, ""},
        ProxyCase{"no secure address", Rows(true, false, "web", 8080, "", 8443), true, ""},
        ProxyCase{"defaults", HttpProxySettings(), false, ""},
        ProxyCase{"ipv6", Rows(true, false, "::1", 3128, "", 0), false, "[::1]:3128"},
        ProxyCase{"bracketed ipv6", Rows(true, false, "[::1]", 3128, "", 0), false, "[::1]:3128"},
        ProxyCase{"non-ascii host", Rows(true, false, "pr\xC3\xB6xy", 3128, "", 0), false, ""}));

} // namespace
