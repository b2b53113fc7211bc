// Detached Ed25519 signature check of downloaded program files with OpenSSL.
#include "app/update_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/system_settings.h"
#include "base/debug/debug.h"

namespace
{

// Checks a downloaded program against the signature stored beside it, with a public key read from
// a PEM file. VerifyUpdateSignature takes the key's path from the system settings and hands over
// to VerifyUpdateSignatureWithKey, which loads the key, the signature and the program in that
// order and then asks OpenSSL. A step that fails there logs a line and returns false.
constexpr size_t kSignatureBytes = 64;
// A program file larger than this is not a program of ours.
constexpr long long kMaxProgramBytes = 1024LL * 1024 * 1024;

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads a whole file of at most maxBytes; false when it cannot be read or is larger.
bool ReadWholeFile(const std::string& path, long long maxBytes, std::vector<unsigned char>* data)
{
    File file(fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return false;
    const long long size = ftello(file.get());
    if (size < 0 || size > maxBytes)
        return false;
    if (fseeko(file.get(), 0, SEEK_SET) != 0)
        return false;
    data->resize(static_cast<size_t>(size));
    if (size > 0 && fread(data->data(), 1, data->size(), file.get()) != data->size())
        return false;
    // The file must not have grown since its size was taken.
    return fgetc(file.get()) == EOF;
}

} // namespace

bool VerifyUpdateSignatureWithKey(const std::string& programPath, const std::string& publicKeyPath)
{
    File keyFile(fopen(publicKeyPath.c_str(), "r"));
    if (!keyFile)
    {
        DEBUG_ERROR("cannot read the update key %s", LogSafeText(publicKeyPath).c_str());
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PUBKEY(keyFile.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // PEM_read_PUBKEY returns null for a file it cannot parse. A readable key of another type,
    // such as RSA, is refused here too.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
    {
        DEBUG_ERROR("the update key %s is not an Ed25519 public key", LogSafeText(publicKeyPath).c_str());
        return false;
    }
    std::vector<unsigned char> signature;
    // A file of 65 bytes already fails in ReadWholeFile, whose limit is only an upper one; the
    // size test catches shorter files, such as 63 bytes or none.
    if (!ReadWholeFile(programPath + ".sig", kSignatureBytes, &signature) ||
        signature.size() != kSignatureBytes)
    {
        DEBUG_ERROR("no valid signature file for %s", LogSafeText(programPath).c_str());
        return false;
    }
    std::vector<unsigned char> program;
    if (!ReadWholeFile(programPath, kMaxProgramBytes, &program))
    {
        DEBUG_ERROR("cannot read the program file %s", LogSafeText(programPath).c_str());
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest type stays null because Ed25519 does its own hashing and takes no separate
    // digest.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    {
        DEBUG_ERROR("cannot set up the signature check");
        return false;
    }
    // Only 1 means a match. A failure can also be a negative value, which a plain truth test would
    // take for success. Ed25519 is verified in one call, so the whole program must be in memory.
    if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), program.data(), program.size()) !=
        1)
    {
        DEBUG_ERROR("the signature of %s does not verify", LogSafeText(programPath).c_str());
        return false;
    }
    return true;
}

bool VerifyUpdateSignature(const std::string& programPath)
{
    const std::string keyPath = SystemSettings().GetUpdatePublicKeyPath();
    // A key that is absent and one with an empty value both end here.
    if (keyPath.empty())
    {
        DEBUG_ERROR("no update key configured in %s", SystemSettings::GetPath().c_str());
        return false;
    }
    return VerifyUpdateSignatureWithKey(programPath, keyPath);
}
