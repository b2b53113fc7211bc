// Sha256Hex: the SHA-256 digest of bytes as lower-case hex, to compare with the digests a node prints.
//
// Header only; the test links OpenSSL's crypto library.
#pragma once

#include <openssl/sha.h>

#include <cstddef>
#include <cstdio>
#include <string>

inline std::string Sha256Hex(const void* data, size_t size)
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

// Any contiguous byte container (std::string, std::vector<uint8_t>).
template <class Bytes> std::string Sha256Hex(const Bytes& bytes)
{
    return Sha256Hex(bytes.data(), bytes.size());
}
