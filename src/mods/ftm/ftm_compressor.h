// FtmCompressor: bzip2 stream compression of single fragments, reusing its work buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bzip2/bzip2_encoder.h"
#include "mods/ftm/ftm_file_id.h"

// One per process, used only by the file-transfer thread. A fragment is compressed by our own
// encoder of small bzip2 streams (its cost follows the fragment's size, with no set-up of
// block-sized arrays) and expanded by libbz2, whose work arrays are allocated on their first use
// and handed out again for every later fragment, so a fragment does not cost about a megabyte
// of allocations.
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

    // One complete stream of block size 1 ("BZh1") that any bzip2 decoder expands; false
    // when it does not fit into 1280 bytes.
    bool Compress(const uint8_t* data, size_t length);
    // False unless the stream ends within 1280 output bytes.
    bool Decompress(const uint8_t* data, size_t length);

    const uint8_t* GetOutput() const { return output_; }
    int32_t GetOutputLength() const { return outputLength_; }

    // Number of the decoder's work blocks held (for tests: it stops growing after the first
    // fragments).
    size_t GetBlockCount() const { return blocks_.size(); }
    // Number of Compress calls so far.
    uint64_t GetCompressCount() const { return compressCount_; }

    // The decoder's allocation callbacks.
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
    Bzip2Encoder encoder_;
    uint8_t output_[FtmLimits::kFragmentBytes] = {};
    int32_t outputLength_ = 0;
    uint64_t compressCount_ = 0;
};
