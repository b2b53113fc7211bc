// SSLVerifier: the client certificate, private key, pass phrase and CA certificate of one TLS request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// Holds the PEM texts that the TLS set-up puts into the first TLS context of its request.
// The texts come from the owner (the account-service client builds its own verifier on
// this class); the verifier knows nothing of where they come from.
//
// Peer and host verification are on from construction and the transfer keeps them on
// whatever a derived class answers: there is no way to talk to a service unverified.
class SSLVerifier
{
public:
    SSLVerifier() = default;
    virtual ~SSLVerifier();

    SSLVerifier(const SSLVerifier&) = delete;
    SSLVerifier& operator=(const SSLVerifier&) = delete;

    virtual bool VerifyPeer() const { return verifyPeer_ != 0; }
    virtual bool VerifyHost() const { return verifyHost_ != 0; }

    // Copies each text with the given length (0: up to its NUL); the pass phrase is taken
    // up to its NUL. Null pointers give empty texts.
    virtual void SetCertificates(const char* certificate, const char* key, const char* passPhrase,
                                 const char* caCertificate, size_t certificateLength, size_t keyLength,
                                 size_t caLength);

    // True once the texts have been put into a TLS context.
    virtual bool IsInstalled() const { return installed_ != 0; }
    virtual void SetInstalled() { installed_ = 1; }

    // libcurl's TLS-context hook: puts the CA certificate into the context's store and the
    // client certificate and key into the context, once per verifier. Always lets the
    // handshake go on; a failure shows up as a failed transfer or verification.
    static int SslCtxCallback(void* curlHandle, void* sslContext, void* verifier);

    // Adds every PEM certificate of the text (a CA bundle) to the context's store, or, with
    // asOwnCertificate, makes the text's first certificate the context's own certificate.
    static bool LoadX509(SSL_CTX* context, const std::string& pem, bool asOwnCertificate);
    // Reads a PEM private key, decrypting it with the pass phrase, and makes it the
    // context's private key.
    static bool CreatePrivateKey(SSL_CTX* context, const std::string& pem, const std::string& passPhrase);

    const std::string& GetCertificate() const { return certificate_; }
    const std::string& GetKey() const { return key_; }
    const std::string& GetCaCertificate() const { return caCertificate_; }

protected:
    void SetVerifyPeer(bool on) { verifyPeer_ = on ? 1 : 0; }
    void SetVerifyHost(bool on) { verifyHost_ = on ? 1 : 0; }

private:
    void Install(SSL_CTX* context);
    static void Wipe(std::string& text);

    std::string certificate_;
    std::string key_;
    std::string caCertificate_;
    std::string passPhrase_;
    uint8_t verifyPeer_ = 1;
    uint8_t verifyHost_ = 1;
    uint8_t installed_ = 0;
};

// Reads a secret (a pass phrase) from a file that only its owner may read or write: a
// regular file of this user with no group or other permission bits (mode 0600 or
// stricter). The first line is the secret, without its line end. False, with one log line
// that names the file but not its content, when the file is missing or too open.
bool ReadSecretFile(const std::string& path, std::string* secret);

// Reads a whole file that holds a private key: the same ownership and mode checks as
// ReadSecretFile, the whole content is kept.
bool ReadPrivateKeyFile(const std::string& path, std::string* pem);
