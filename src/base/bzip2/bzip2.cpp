// Bzip2: one library call per operation, its result mapped to true or false.
#include "base/bzip2/bzip2.h"

#include <bzlib.h>

namespace
{
constexpr int kVerbosity = 0;
constexpr int kWorkFactor = 30;
constexpr int kSmallMemory = 0;
} // namespace

bool Bzip2::Compress(void* dest, uint32_t& destLength, const void* source, uint32_t sourceLength,
                     int blockSize)
{
    if (blockSize < 1 || blockSize > 9)
        return false;
    if (dest == nullptr && destLength != 0)
        return false;
    if (source == nullptr && sourceLength != 0)
        return false;
    // libbz2 needs a non-null pointer even for an empty buffer.
    char empty = 0;
    char* out = dest != nullptr ? static_cast<char*>(dest) : &empty;
    char* in = source != nullptr ? static_cast<char*>(const_cast<void*>(source)) : &empty;
    unsigned int length = destLength;
    const int result =
        BZ2_bzBuffToBuffCompress(out, &length, in, sourceLength, blockSize, kVerbosity, kWorkFactor);
    if (result != BZ_OK)
        return false;
    destLength = length;
    return true;
}

bool Bzip2::Decompress(void* dest, uint32_t& destLength, const void* source, uint32_t sourceLength)
{
    if (dest == nullptr && destLength != 0)
        return false;
    if (source == nullptr || sourceLength == 0)
        return false;
    char empty = 0;
    char* out = dest != nullptr ? static_cast<char*>(dest) : &empty;
    char* in = static_cast<char*>(const_cast<void*>(source));
    unsigned int length = destLength;
    const int result = BZ2_bzBuffToBuffDecompress(out, &length, in, sourceLength, kSmallMemory, kVerbosity);
    if (result != BZ_OK)
        return false;
    destLength = length;
    return true;
}
