// Sha256Hex: the SHA-256 digest of bytes as lower-case hexadecimal text.
#pragma once

#include <cstddef>
#include <string>

std::string Sha256Hex(const void* data, size_t size);

// Any contiguous byte container (std::string, std::vector<uint8_t>).
template <class Bytes> std::string Sha256Hex(const Bytes& bytes)
{
    return Sha256Hex(bytes.data(), bytes.size());
}
