// SSLVerifier: PEM texts of a TLS request and the hook that installs them into OpenSSL.
#include "mods/http/ssl_verifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "base/debug/debug.h"

namespace
{

// The longest secret or key file read; real ones are a few kilobytes.
constexpr off_t kMaxSecretFileBytes = 1 << 20;

// A length of 0 means the text is null-terminated and gets measured; any other length is taken as
// given. Null gives an empty string, which the loaders below treat as not configured.
std::string CopyText(const char* text, size_t length)
{
    if (text == nullptr)
    {
        return std::string();
    }
    if (length == 0)
    {
        length = std::strlen(text);
    }
    return std::string(text, length);
}

// Hands the pass phrase to OpenSSL when it decrypts the key.
int PassPhraseCallback(char* buffer, int size, int /*rwflag*/, void* userData)
{
    const std::string* passPhrase = static_cast<const std::string*>(userData);
    if (passPhrase == nullptr || size <= 0)
    {
        return 0;
    }
    size_t length = passPhrase->size();
    // A phrase that exactly fills the buffer is accepted, since OpenSSL goes by the returned
    // length and needs no terminator.
    if (length > static_cast<size_t>(size))
    {
        return 0; // does not fit: treated as a wrong pass phrase
    }
    std::memcpy(buffer, passPhrase->data(), length);
    return static_cast<int>(length);
}

// Opens a file that must be a regular file of this user without group or other access.
bool ReadOwnerOnlyFile(const std::string& path, std::string* content)
{
    content->clear();
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        DEBUG_ERROR("Cannot open secret file %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    struct stat info;
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        DEBUG_ERROR("Secret file %s is not a regular file", LogSafeText(path).c_str());
        close(fd);
        return false;
    }
    // The mask 077 picks the group and other bits: 0640 leaves 040 and is refused, while 0600 and
    // 0400 leave 0 and pass.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0)
    {
        DEBUG_ERROR("Secret file %s must belong to this user and have mode 0600 (has %04o)",
                    LogSafeText(path).c_str(), static_cast<unsigned>(info.st_mode & 07777));
        close(fd);
        return false;
    }
    // Checked before the resize below, so the file's size cannot force a huge allocation; exactly
    // 1048576 bytes still pass.
    if (info.st_size > kMaxSecretFileBytes)
    {
        DEBUG_ERROR("Secret file %s is too large", LogSafeText(path).c_str());
        close(fd);
        return false;
    }
    content->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may deliver fewer bytes than asked for, so it is repeated from the current offset; a
    // call interrupted by a signal is simply tried again.
    while (done < content->size())
    {
        ssize_t got = read(fd, &(*content)[done], content->size() - done);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    // Drops the zero bytes that the first resize left behind the data: a file that shrank from 100
    // to 60 bytes while being read yields 60.
    content->resize(done);
    return true;
}

} // namespace

SSLVerifier::~SSLVerifier()
{
    Wipe(key_);
    Wipe(passPhrase_);
}

void SSLVerifier::Wipe(std::string& text)
{
    if (!text.empty())
    {
        OPENSSL_cleanse(&text[0], text.size());
    }
    text.clear();
}

// Call this before the request's first TLS context is set up: the installed mark is not reset
// here, so later texts would not reach a context. The pass phrase has no length parameter and
// always ends at its null character.
void SSLVerifier::SetCertificates(const char* certificate, const char* key, const char* passPhrase,
                                  const char* caCertificate, size_t certificateLength, size_t keyLength,
                                  size_t caLength)
{
    Wipe(key_);
    Wipe(passPhrase_);
    certificate_ = CopyText(certificate, certificateLength);
    key_ = CopyText(key, keyLength);
    passPhrase_ = CopyText(passPhrase, 0);
    caCertificate_ = CopyText(caCertificate, caLength);
}

// Runs through the SSL context hook that Transfer registers, once libcurl has created the context
// and before the handshake uses it.
int SSLVerifier::SslCtxCallback(void* /*curlHandle*/, void* sslContext, void* verifier)
{
    SSLVerifier* self = static_cast<SSLVerifier*>(verifier);
    if (self == nullptr || sslContext == nullptr)
    {
        return 0;
    }
    if (self->IsInstalled())
    {
        return 0; // only the first TLS context of a request gets the texts
    }
    self->Install(static_cast<SSL_CTX*>(sslContext));
    return 0;
}

void SSLVerifier::Install(SSL_CTX* context)
{
    LoadX509(context, caCertificate_, false);
    LoadX509(context, certificate_, true);
    // The key comes after the certificate because OpenSSL then checks that the two belong together
    // and rejects a key that does not match.
    CreatePrivateKey(context, key_, passPhrase_);
    // Set whatever the three loads returned, so a failed load is not tried again on a later
    // context.
    SetInstalled();
}

bool SSLVerifier::LoadX509(SSL_CTX* context, const std::string& pem, bool asOwnCertificate)
{
    if (pem.empty())
    {
        return false; // nothing configured: the handshake decides
    }
    // The BIO reads straight from the string without copying it, so pem must stay unchanged until
    // the BIO is freed.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
    {
        DEBUG_ERROR("couldn't load X509 certificate");
        return false;
    }
    if (asOwnCertificate)
    {
        // The context's own certificate is the first of the text.
        X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (certificate == nullptr)
        {
            ERR_clear_error();
            DEBUG_ERROR("couldn't load X509 certificate");
            return false;
        }
        bool ok = SSL_CTX_use_certificate(context, certificate) == 1;
        if (!ok)
        {
            DEBUG_ERROR("couldn't use X509 certificate as own certificate");
        }
        // The context holds its own reference after a successful use, so this gives up only the
        // local one.
        X509_free(certificate);
        ERR_clear_error();
        return ok;
    }
    // A CA text may be a whole bundle: every certificate in it is trusted.
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    size_t added = 0;
    bool ok = true;
    for (;;)
    {
        // Each call reads the next certificate of the text; the AUX form also accepts the "TRUSTED
        // CERTIFICATE" header.
        X509* certificate = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);
        if (certificate == nullptr)
        {
            // Running out of certificates shows up as a "no start line" error, not as a separate
            // result. With a bundle of three, the fourth read fails this way while added is 3,
            // which is the normal end. The same error with added at 0 means the text held no
            // certificate, and any other error means a damaged entry.
            const unsigned long error = ERR_peek_last_error();
            const bool atEnd =
                ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE;
            if (!atEnd || added == 0)
            {
                DEBUG_ERROR("couldn't load X509 certificate (%zu read before)", added);
                ok = false;
            }
            break;
        }
        if (X509_STORE_add_cert(store, certificate) == 1)
        {
            ++added;
        }
        else
        {
            DEBUG_ERROR("Couldn't add X509 certificate to store");
            ok = false;
        }
        X509_free(certificate);
    }
    BIO_free(bio);
    // Even a normal end leaves its error in the thread's OpenSSL queue, where a later TLS call
    // could take it for its own failure.
    ERR_clear_error();
    // False does not mean that nothing was added: certificates read before a bad one stay in the
    // store.
    return ok && added > 0;
}

bool SSLVerifier::CreatePrivateKey(SSL_CTX* context, const std::string& pem, const std::string& passPhrase)
{
    if (pem.empty())
    {
        return false;
    }
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    // The cast only fits OpenSSL's untyped user pointer; PassPhraseCallback just reads the string,
    // and is called only if the key is encrypted.
    EVP_PKEY* key = bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, PassPhraseCallback,
                                                             const_cast<std::string*>(&passPhrase))
                                   : nullptr;
    // BIO_free accepts null, so a failed BIO needs no branch of its own and ends in the null key
    // case below.
    BIO_free(bio);
    if (key == nullptr)
    {
        ERR_clear_error();
        DEBUG_ERROR("couldn't load private key (wrong pass phrase or not a PEM key)");
        return false;
    }
    bool ok = SSL_CTX_use_PrivateKey(context, key) == 1;
    if (!ok)
    {
        DEBUG_ERROR("couldn't use private key");
    }
    EVP_PKEY_free(key);
    ERR_clear_error();
    return ok;
}

bool ReadSecretFile(const std::string& path, std::string* secret)
{
    std::string content;
    if (!ReadOwnerOnlyFile(path, &content))
    {
        secret->clear();
        return false;
    }
    // Keeps the first line only: "abc\r\n" gives "abc". Without a line break, end is npos and the
    // whole content is kept; a file that starts with a line break gives an empty secret and still
    // returns true.
    size_t end = content.find_first_of("\r\n");
    *secret = content.substr(0, end);
    // The buffer held the whole file, and its destructor would free that memory without erasing
    // it.
    OPENSSL_cleanse(&content[0], content.size());
    return true;
}

// Keeps every line, since a PEM key spans several; on failure pem is left empty.
bool ReadPrivateKeyFile(const std::string& path, std::string* pem)
{
    return ReadOwnerOnlyFile(path, pem);
}
