// PackPacker: chooses how a pack's bytes travel, compressed with bzip2 or stored as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "mods/gcp/gcp_messages.h"

// A pack is compressed only above kCompressAboveBytes and only when bzip2 makes it smaller;
// otherwise it travels stored, which every member reads. Data that did not shrink (media or
// files that are compressed already, random bytes) tends to come again: after each pack that
// did not shrink, the next packs travel stored without a try, twice as many each time up to
// kMaxSkippedPacks, and the first pack that shrinks ends the pause.
class PackPacker
{
public:
    static constexpr uint32_t kCompressAboveBytes = 200;
    static constexpr int kBzip2BlockSize = 1;
    static constexpr int32_t kMaxSkippedPacks = 32;

    // Fills packing and payload from the length bytes at data.
    void Pack(const uint8_t* data, uint32_t length, uint8_t& packing, std::vector<uint8_t>& payload);

    // Packs that will travel stored before the next try of bzip2.
    int32_t SkipsLeft() const { return skipsLeft_; }

private:
    int32_t skipsLeft_ = 0;
    int32_t nextSkips_ = 1;
};
