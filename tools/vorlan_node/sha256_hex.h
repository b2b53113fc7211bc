// Sha256Hex: the SHA-256 digest of bytes as lower-case hexadecimal text, for the printed events.
#pragma once

#include <cstddef>
#include <string>

std::string Sha256Hex(const void* data, size_t size);
