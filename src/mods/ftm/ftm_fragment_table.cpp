// The CRC-32 register and the per-fragment table built from a file on disk.
#include "mods/ftm/ftm_fragment_table.h"

#include <array>

namespace
{
// Each entry is what eight single-bit steps do to one byte value, so Crc32::Update can take a byte
// per lookup. Index 0x80 shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}
const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
} // namespace

uint32_t Crc32::Update(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        register_ = (register_ >> 8) ^ kCrcTable[(register_ ^ data[i]) & 0xFF];
    // The register itself stays uncomplemented, so that a further Update continues the same CRC.
    return ~register_;
}

int32_t FtmFragmentTable::GetFragmentLength(uint32_t index) const
{
    return static_cast<int32_t>(index) + 1 == fragmentCount_ ? lastLength_ : FtmLimits::kFragmentBytes;
}

int32_t FtmFragmentTable::Build(const FtmFileID& id, FileInterface& file)
{
    // The table is emptied first and filled only after the last read succeeds, so an error leaves
    // no fragments rather than half a table.
    values_.clear();
    fragmentCount_ = 0;
    lastLength_ = 0;
    // A file whose size can't be measured counts as having nothing on disk.
    int32_t disk = 0;
    if (file.GetSize(disk) != 0)
        disk = 0;
    if (disk > id.size)
        return FtmError::kCrcError;
    if (id.size <= 0)
        return 0; // an empty content has no fragment
    const int32_t count = FragmentCountOf(id.size);
    // Stays within 1 to 1280: 2600 bytes give 3 fragments with a last one of 40, and 2560 bytes
    // give 1280, not 0.
    const int32_t lastLength = (id.size - 1) % FtmLimits::kFragmentBytes + 1;
    std::vector<uint32_t> values(static_cast<size_t>(count), 0);
    // A cut fragment at the end of a partial file is left out: 2000 bytes of 2600 give one
    // fragment, and the CRCs of the others stay 0.
    const int32_t onDisk = disk == id.size ? count : disk / FtmLimits::kFragmentBytes;
    uint8_t buffer[FtmLimits::kFragmentBytes];
    for (int32_t i = 0; i < onDisk; ++i)
    {
        const int32_t length = i + 1 == count ? lastLength : FtmLimits::kFragmentBytes;
        if (int32_t result = file.Read(buffer, i * FtmLimits::kFragmentBytes, static_cast<uint32_t>(length));
            result != 0)
            return result;
        values[static_cast<size_t>(i)] = Crc32::Of(buffer, static_cast<size_t>(length));
    }
    values_ = std::move(values);
    fragmentCount_ = count;
    lastLength_ = lastLength;
    return 0;
}
