// Crc32 and FtmFragmentTable: the CRC-32 of fragments and the table of a content's fragment checks.
#pragma once

#include <cstdint>
#include <vector>

#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_file_id.h"

// The CRC-32 of IEEE 802.3 (zlib, PKZIP): reflected, register reset to 0xFFFFFFFF,
// the complement answered.
class Crc32
{
public:
    void Reset() { register_ = 0xFFFFFFFFu; }
    // Feeds bytes and answers the CRC of everything fed since the last Reset.
    uint32_t Update(const uint8_t* data, size_t length);
    static uint32_t Of(const uint8_t* data, size_t length)
    {
        Crc32 crc;
        return crc.Update(data, length);
    }

private:
    uint32_t register_ = 0xFFFFFFFFu;
};

// One CRC-32 per fragment of a content: of the fragments on disk when built, then of each
// fragment as it arrives. A file of s bytes has ((s - 1) / 1280) + 1 fragments (none for
// an empty file); the last is ((s - 1) mod 1280) + 1 bytes long.
class FtmFragmentTable
{
public:
    // Measures the file, refuses one longer than id.size (-6), and records the CRC of
    // every whole fragment on disk (all of them when the file is complete).
    int32_t Build(const FtmFileID& id, FileInterface& file);

    int32_t GetFragmentCount() const { return fragmentCount_; }
    int32_t GetFragmentLength(uint32_t index) const;
    uint32_t GetCrc(uint32_t index) const { return index < values_.size() ? values_[index] : 0; }
    void SetCrc(uint32_t index, uint32_t value)
    {
        if (index < values_.size())
            values_[index] = value;
    }

    // Fragment arithmetic of a file size.
    static int32_t FragmentCountOf(int32_t size) { return size <= 0 ? 0 : (size - 1) / 1280 + 1; }

private:
    std::vector<uint32_t> values_;
    int32_t fragmentCount_ = 0;
    int32_t lastLength_ = 0;
};
