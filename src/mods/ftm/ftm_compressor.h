// FtmCompressor: bzip2 stream compression of single fragments, reusing its work buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mods/ftm/ftm_file_id.h"

// One per process, used only by the file-transfer thread. The library's work arrays are
// allocated on their first use and handed out again for every later fragment, so a
// fragment does not cost about a megabyte of allocations.
class FtmCompressor
{
public:
    // Creates the compressor on first use.
    static FtmCompressor& GetInstance();
    // Frees it (the module's controller does so when it is destroyed).
    static void DestroyInstance();

    FtmCompressor() = default;
    ~FtmCompressor();
    FtmCompressor(const FtmCompressor&) = delete;
    FtmCompressor& operator=(const FtmCompressor&) = delete;

    // Block size 1, work factor 30; false when the stream does not fit into 1280 bytes.
    bool Compress(const uint8_t* data, size_t length);
    // False unless the stream ends within 1280 output bytes.
    bool Decompress(const uint8_t* data, size_t length);

    const uint8_t* GetOutput() const { return output_; }
    int32_t GetOutputLength() const { return outputLength_; }

    // Number of work blocks held (for tests: it stops growing after the first fragments).
    size_t GetBlockCount() const { return blocks_.size(); }
    // Number of Compress calls so far.
    uint64_t GetCompressCount() const { return compressCount_; }

    // The library's allocation callbacks.
    void* Allocate(size_t bytes);
    void Release(void* block);

private:
    struct Block
    {
        void* memory;
        size_t bytes;
        bool inUse;
    };
    std::vector<Block> blocks_;
    uint8_t output_[FtmLimits::kFragmentBytes] = {};
    int32_t outputLength_ = 0;
    uint64_t compressCount_ = 0;
};
