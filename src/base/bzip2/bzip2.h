// Bzip2: one-shot buffer-to-buffer compression and expansion with libbz2.
#pragma once

#include <cstdint>

// Stateless wrapper over the bzip2 library's buffer functions. Any thread may
// call it at any time. A false result carries no reason; the destination length
// is meaningful only after success.
class Bzip2
{
public:
    virtual ~Bzip2() = default;

    // Compresses all of source into dest. destLength is dest's capacity on entry
    // and the number of bytes written on success. blockSize is 1..9 (units of
    // 100 000 bytes); anything else fails. Output that does not fit fails.
    bool Compress(void* dest, uint32_t& destLength, const void* source, uint32_t sourceLength, int blockSize);

    // Expands the complete bzip2 stream in source into dest. destLength is the
    // capacity on entry and the number of bytes written on success. Damaged or
    // truncated data, or output that does not fit, fails.
    bool Decompress(void* dest, uint32_t& destLength, const void* source, uint32_t sourceLength);
};
