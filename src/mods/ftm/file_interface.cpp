// The content identifier of a file and the copy of one file's tail into another.
#include "mods/ftm/file_interface.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "base/debug/debug.h"

// Hashes the content in file order and fills id only on success of the last step: id.size is set
// after the digest, so after a non-zero result id must not be used. The size is asked once, before
// the first block, and fixes how many bytes are hashed.
int32_t FileInterface::ComputeFileID(FtmFileID& id)
{
    constexpr uint32_t kBlockBytes = 16384;
    int32_t size = 0;
    if (int32_t result = GetSize(size); result != 0)
        return result;
    // The unique_ptr frees the digest context on each of the early returns below.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return FtmError::kReadFailed;
    uint8_t block[kBlockBytes];
    const uint32_t total = static_cast<uint32_t>(size);
    uint32_t offset = 0;
    while (offset < total)
    {
        // The last block is cut to what remains: 40000 bytes are read as 16384, 16384 and 7232. An
        // empty file skips the loop and gets the MD5 of no input.
        const uint32_t n = total - offset < kBlockBytes ? total - offset : kBlockBytes;
        if (int32_t result = Read(block, static_cast<int32_t>(offset), n); result != 0)
            return result;
        EVP_DigestUpdate(context.get(), block, n);
        offset += n;
    }
    unsigned int digestLength = 16;
    if (EVP_DigestFinal_ex(context.get(), id.md5, &digestLength) != 1 || digestLength != 16)
        return FtmError::kReadFailed;
    id.size = size;
    return 0;
}

int32_t CopyFileTail(FileInterface& target, FileInterface& source, bool& sourceFailed)
{
    constexpr uint32_t kBlockBytes = 4096;
    sourceFailed = false;
    int32_t targetSize = 0;
    // A target whose size cannot be read counts as empty, so the copy starts at byte 0.
    if (target.GetSize(targetSize) != 0)
        targetSize = 0;
    int32_t sourceSize = 0;
    if (int32_t result = source.GetSize(sourceSize); result != 0)
    {
        sourceFailed = true;
        return result;
    }
    uint8_t block[kBlockBytes];
    // A target at least as long as the source copies nothing and answers 0. With 5000 and 10000
    // bytes, the blocks are 4096 at 5000 and 904 at 9096.
    for (int64_t offset = targetSize; offset < sourceSize;)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kBlockBytes, sourceSize - offset));
        if (int32_t result = source.Read(block, static_cast<int32_t>(offset), n); result != 0)
        {
            sourceFailed = true;
            return result;
        }
        // sourceFailed stays false here, which is how the caller recognises a write failure;
        // blocks written earlier stay in the target.
        if (int32_t result = target.Write(block, static_cast<int32_t>(offset), n); result != 0)
            return result;
        offset += n;
    }
    return 0;
}
