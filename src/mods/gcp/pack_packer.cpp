// PackPacker: bzip2 when it pays, stored bytes otherwise, and the pause after packs that did not shrink.
#include "mods/gcp/pack_packer.h"

#include <algorithm>

#include "base/bzip2/bzip2.h"

// Puts the stored form in place first, so an early return leaves a usable result, and swaps in the
// bzip2 form only when it is smaller; short packs return before the pause counter and do not use
// up a pause.
void PackPacker::Pack(const uint8_t* data, uint32_t length, uint8_t& packing, std::vector<uint8_t>& payload)
{
    packing = GcpWire::PackingStored;
    payload.assign(data, data + length);
    if (length <= kCompressAboveBytes)
        return;
    if (skipsLeft_ > 0)
    {
        --skipsLeft_;
        return;
    }
    std::vector<uint8_t> compressed(GcpWire::PackCapacity);
    uint32_t compressedLength = GcpWire::PackCapacity;
    Bzip2 bzip2;
    if (!bzip2.Compress(compressed.data(), compressedLength, data, length, kBzip2BlockSize) ||
        compressedLength >= length)
    {
        // In a run of failures the pauses last 1, 2, 4, 8, 16, 32 and then again 32 packs.
        skipsLeft_ = nextSkips_;
        nextSkips_ = std::min(2 * nextSkips_, kMaxSkippedPacks);
        return;
    }
    nextSkips_ = 1;
    compressed.resize(compressedLength);
    packing = GcpWire::PackingBzip2;
    payload.swap(compressed);
}
