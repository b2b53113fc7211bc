// Bzip2Encoder: complete bzip2 streams of small buffers, written by our own code for speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes one standard bzip2 stream ("BZh1", one block, or no block for an empty input) that any
// bzip2 decoder expands, for inputs of up to kMaxInput bytes. It is built for many small
// buffers in a row (file fragments of about a kilobyte): every step costs in proportion to its
// input, the work arrays are kept from call to call and grow only with the largest input seen,
// and the rotation sort is a prefix-doubling sort, O(n log n) for any input (no quadratic case
// on runs or repeats).
// Not thread-safe: one object per thread.
class Bzip2Encoder
{
public:
    // Largest input taken: after the first run-length step it always fits one block of the
    // smallest bzip2 block size.
    static constexpr size_t kMaxInput = 65536;

    // Writes the stream of source[0..length) into dest. written is the stream's length on
    // success. False when length is above kMaxInput, a pointer is null where bytes are
    // needed, or the stream would not fit into capacity bytes; the size is known before a bit
    // is written, so a stream that does not fit costs no output work and leaves dest as it was.
    bool Encode(const uint8_t* source, size_t length, uint8_t* dest, size_t capacity, size_t& written);

    // The format's limits: tables per block, and symbols per table (two run digits, the
    // move-to-front ranks 1 to 255, the end).
    static constexpr int kMaxTables = 6;
    static constexpr int kMaxAlphabet = 258;

private:
    struct Tables;
    class BitWriter;

    void RunLengthEncode(const uint8_t* source, size_t length);
    void SortRotations();
    int32_t Key(int32_t position) const;
    void SortFirstBytes();
    void SplitGroup(int32_t low, int32_t high);
    void SelectSplit(int32_t low, int32_t high);
    void Settle(int32_t low, int32_t high);
    void MoveToFront();
    void StartBands(Tables& tables) const;
    uint64_t AssignGroups(const Tables& tables, uint32_t (*counts)[kMaxAlphabet]);
    void ChooseTables(Tables& tables);
    uint32_t UsedRanges() const;
    uint64_t CountBits(const Tables& tables) const;
    void WriteHeader(BitWriter& writer, uint32_t crc) const;
    void WriteTables(BitWriter& writer, const Tables& tables) const;
    void WriteStream(const Tables& tables, uint32_t crc, uint8_t* dest) const;

    // The input after the first run-length step, and which byte values it holds.
    std::vector<uint8_t> block_;
    int32_t blockLength_ = 0;
    bool inUse_[256] = {};
    int32_t inUseCount_ = 0;
    // The rotation sort: start positions in order, each position's group (the index of its
    // group's last entry in order_), the length of a settled run at its first entry, and
    // words of a key above a position for the sorts within a pass.
    std::vector<int32_t> order_;
    std::vector<int32_t> group_;
    std::vector<int32_t> settled_;
    std::vector<uint64_t> pairs_;
    std::vector<uint64_t> wideScratch_;
    int32_t depth_ = 0;
    int32_t origin_ = 0;
    // The coded symbols (move-to-front ranks with zero runs folded) and their counts.
    std::vector<uint16_t> symbols_;
    size_t symbolCount_ = 0;
    uint32_t frequency_[kMaxAlphabet] = {};
    int32_t alphabetSize_ = 0;
    // The table chosen for each group of 50 symbols.
    std::vector<uint8_t> selectors_;
};
