// The fragment compressor: one bzip2 stream per fragment from our encoder, expanded by libbz2
// with reused work buffers.
#include "mods/ftm/ftm_compressor.h"

#include <bzlib.h>

#include <cstdlib>

namespace
{
// Compresses and expands single fragments through one process-wide object that is created on
// demand. Both directions write to the same output buffer and length, so a result must be used
// before the next call of either. The decoder's memory requests come back to that object through
// the stream's opaque pointer, and its blocks are kept for later streams until the object is
// destroyed.
FtmCompressor* instance = nullptr;

constexpr int kVerbosity = 0;
constexpr int kSmallMemory = 0;

void* CompressorAlloc(void* opaque, int items, int size)
{
    return static_cast<FtmCompressor*>(opaque)->Allocate(static_cast<size_t>(items) *
                                                         static_cast<size_t>(size));
}

void CompressorFree(void* opaque, void* block)
{
    static_cast<FtmCompressor*>(opaque)->Release(block);
}

bz_stream MakeStream(FtmCompressor* owner)
{
    bz_stream stream{};
    stream.bzalloc = CompressorAlloc;
    stream.bzfree = CompressorFree;
    stream.opaque = owner;
    return stream;
}
} // namespace

FtmCompressor& FtmCompressor::GetInstance()
{
    if (instance == nullptr)
        instance = new FtmCompressor();
    return *instance;
}

void FtmCompressor::DestroyInstance()
{
    delete instance;
    instance = nullptr;
}

FtmCompressor::~FtmCompressor()
{
    for (Block& block : blocks_)
        std::free(block.memory);
}

void* FtmCompressor::Allocate(size_t bytes)
{
    for (Block& block : blocks_)
    {
        // Only an exact size matches: a free block of 200 bytes is not handed out for a request of
        // 100.
        if (!block.inUse && block.bytes == bytes)
        {
            block.inUse = true;
            return block.memory;
        }
    }
    // malloc(0) may return null, which the decoder would take for a failed allocation.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory != nullptr)
        blocks_.push_back(Block{memory, bytes, true});
    return memory;
}

void FtmCompressor::Release(void* memory)
{
    for (Block& block : blocks_)
    {
        if (block.memory == memory)
        {
            block.inUse = false;
            return;
        }
    }
}

bool FtmCompressor::Compress(const uint8_t* data, size_t length)
{
    ++compressCount_;
    size_t written = 0;
    const bool fits = encoder_.Encode(data, length, output_, sizeof output_, written);
    outputLength_ = fits ? static_cast<int32_t>(written) : 0;
    return fits;
}

bool FtmCompressor::Decompress(const uint8_t* data, size_t length)
{
    bz_stream stream = MakeStream(this);
    if (BZ2_bzDecompressInit(&stream, kVerbosity, kSmallMemory) != BZ_OK)
        return false;
    stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    stream.avail_in = static_cast<unsigned int>(length);
    stream.next_out = reinterpret_cast<char*>(output_);
    stream.avail_out = sizeof output_;
    const int result = BZ2_bzDecompress(&stream);
    const bool ended = result == BZ_STREAM_END;
    // This is set for a stream that did not end as well, so the return value decides whether the
    // output counts.
    outputLength_ = static_cast<int32_t>(sizeof output_ - stream.avail_out);
    // Ending the stream hands its blocks back through Release, which makes them free for the next
    // fragment.
    BZ2_bzDecompressEnd(&stream);
    return ended;
}
