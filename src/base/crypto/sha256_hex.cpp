// Sha256Hex: OpenSSL's SHA-256 written out two hex digits a byte.
#include "base/crypto/sha256_hex.h"

#include <openssl/sha.h>

#include <cstdio>

std::string Sha256Hex(const void* data, size_t size)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), size, digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest)
    {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}
