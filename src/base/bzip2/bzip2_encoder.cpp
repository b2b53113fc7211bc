// Bzip2Encoder: run-length step, rotation sort, move-to-front with zero runs, Huffman groups,
// and the bit stream of one block.
#include "base/bzip2/bzip2_encoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kRunA = 0;
constexpr int kRunB = 1;
constexpr int kGroupSymbols = 50;
constexpr int kMaxTables = Bzip2Encoder::kMaxTables;
constexpr int kMaxAlphabet = Bzip2Encoder::kMaxAlphabet;
// Every decoder takes codes of up to 20 bits; staying at 17 leaves room for the strictest.
constexpr int kMaxCodeLength = 17;
// Groups of rotations up to this size are split by repeated selection of the smallest key,
// groups from kRadixSplitMin on by a radix sort of their keys (linear in the group's size),
// those between by a comparison sort (so its log factor stays below log2(kRadixSplitMin)).
constexpr int32_t kSelectSplitMax = 8;
constexpr size_t kRadixSplitMin = 1024;
// Table passes: each one assigns every group of 50 symbols to its cheapest table and rebuilds
// the tables from what they were given. More passes gain a few bytes in ten thousand.
constexpr int kTablePasses = 1;

constexpr uint64_t kBlockMagic = 0x314159265359ULL;
constexpr uint64_t kEndMagic = 0x177245385090ULL;

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000U) != 0 ? (c << 1) ^ 0x04C11DB7U : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The block check: CRC-32 with the polynomial 0x04C11DB7, most significant bit first.
uint32_t BlockCrc(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[(crc >> 24) ^ data[i]];
    return ~crc;
}

// Sorts words by the lowest `bytes` bytes of their upper half with a stable byte-wise radix sort
// (a pass is skipped where every word has the same byte). Returns the buffer holding the result:
// words or scratch.
uint64_t* RadixSortUpper(uint64_t* words, uint64_t* scratch, size_t count, int bytes)
{
    uint32_t counts[4][256] = {};
    for (size_t k = 0; k < count; ++k)
    {
        const uint32_t key = static_cast<uint32_t>(words[k] >> 32);
        for (int pass = 0; pass < bytes; ++pass)
            ++counts[pass][(key >> (8 * pass)) & 0xFF];
    }
    uint64_t* from = words;
    uint64_t* to = scratch;
    for (int pass = 0; pass < bytes; ++pass)
    {
        const int shift = 32 + 8 * pass;
        uint32_t* start = counts[pass];
        if (start[(from[0] >> shift) & 0xFF] == count)
            continue;
        uint32_t total = 0;
        for (int digit = 0; digit < 256; ++digit)
        {
            const uint32_t c = start[digit];
            start[digit] = total;
            total += c;
        }
        for (size_t k = 0; k < count; ++k)
        {
            const uint64_t word = from[k];
            to[start[(word >> shift) & 0xFF]++] = word;
        }
        std::swap(from, to);
    }
    return from;
}

// Huffman code lengths of n weights sorted ascending, computed in place (Moffat and
// Katajainen): on return weights[i] is the length for the i-th weight. n >= 2.
void InPlaceCodeLengths(uint32_t* weights, int n)
{
    weights[0] += weights[1];
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; ++next)
    {
        if (leaf >= n || weights[root] < weights[leaf])
        {
            weights[next] = weights[root];
            weights[root++] = static_cast<uint32_t>(next);
        }
        else
        {
            weights[next] = weights[leaf++];
        }
        if (leaf >= n || (root < next && weights[root] < weights[leaf]))
        {
            weights[next] += weights[root];
            weights[root++] = static_cast<uint32_t>(next);
        }
        else
        {
            weights[next] += weights[leaf++];
        }
    }
    weights[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next)
        weights[next] = weights[weights[next]] + 1;
    int available = 1;
    int used = 0;
    uint32_t depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0)
    {
        while (root >= 0 && weights[root] == depth)
        {
            ++used;
            --root;
        }
        while (available > used)
        {
            weights[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

// Code lengths of at most kMaxCodeLength bits for every symbol of the alphabet; a symbol that
// does not occur counts as occurring once, so that every symbol has a code. When the optimal
// code is too deep, the counts are halved until it is not.
void BuildCodeLengths(const uint32_t* frequency, int size, uint8_t* lengths)
{
    uint32_t counts[kMaxAlphabet];
    for (int s = 0; s < size; ++s)
        counts[s] = frequency[s] == 0 ? 1 : frequency[s];
    for (;;)
    {
        // Weight above, symbol in the low 9 bits: one sort orders by weight.
        uint32_t keyed[kMaxAlphabet];
        for (int s = 0; s < size; ++s)
            keyed[s] = (counts[s] << 9) | static_cast<uint32_t>(s);
        std::sort(keyed, keyed + size);
        uint32_t weights[kMaxAlphabet];
        for (int i = 0; i < size; ++i)
            weights[i] = keyed[i] >> 9;
        InPlaceCodeLengths(weights, size);
        if (weights[0] <= static_cast<uint32_t>(kMaxCodeLength))
        {
            for (int i = 0; i < size; ++i)
                lengths[keyed[i] & 0x1FF] = static_cast<uint8_t>(weights[i]);
            return;
        }
        for (int s = 0; s < size; ++s)
            counts[s] = 1 + counts[s] / 2;
    }
}

// Canonical codes for the lengths, as every decoder rebuilds them: shorter codes first, and
// within one length in symbol order.
void AssignCodes(const uint8_t* lengths, int size, uint32_t* codes)
{
    int shortest = kMaxCodeLength;
    int longest = 0;
    for (int s = 0; s < size; ++s)
    {
        shortest = std::min<int>(shortest, lengths[s]);
        longest = std::max<int>(longest, lengths[s]);
    }
    uint32_t code = 0;
    for (int length = shortest; length <= longest; ++length)
    {
        for (int s = 0; s < size; ++s)
        {
            if (lengths[s] == length)
                codes[s] = code++;
        }
        code <<= 1;
    }
}

// Bits of a code-length table: a 5-bit start, then per symbol one step bit pair per unit of
// change and a closing bit.
uint64_t TableBits(const uint8_t* lengths, int size)
{
    uint64_t bits = 5;
    int current = lengths[0];
    for (int s = 0; s < size; ++s)
    {
        bits += 1 + 2 * static_cast<uint64_t>(std::abs(lengths[s] - current));
        current = lengths[s];
    }
    return bits;
}

// The move-to-front list of table numbers the selectors are sent through.
class SelectorList
{
public:
    SelectorList()
    {
        for (int t = 0; t < kMaxTables; ++t)
            list_[t] = static_cast<uint8_t>(t);
    }
    // The rank of table t, which then moves to the front.
    int Rank(uint8_t t)
    {
        int rank = 0;
        while (list_[rank] != t)
            ++rank;
        std::memmove(list_ + 1, list_, static_cast<size_t>(rank));
        list_[0] = t;
        return rank;
    }

private:
    uint8_t list_[kMaxTables];
};

} // namespace

// Most significant bit first into a buffer known to be large enough.
class Bzip2Encoder::BitWriter
{
public:
    explicit BitWriter(uint8_t* out) : out_(out) {}
    void Put(int count, uint32_t value)
    {
        buffer_ = (buffer_ << count) | value;
        held_ += count;
        while (held_ >= 8)
        {
            held_ -= 8;
            *out_++ = static_cast<uint8_t>(buffer_ >> held_);
        }
    }
    void Put48(uint64_t value)
    {
        Put(24, static_cast<uint32_t>(value >> 24));
        Put(24, static_cast<uint32_t>(value & 0xFFFFFF));
    }
    // Pads the last byte with zero bits; returns the end of the output.
    uint8_t* Finish()
    {
        if (held_ > 0)
            *out_++ = static_cast<uint8_t>(buffer_ << (8 - held_));
        held_ = 0;
        return out_;
    }

private:
    uint8_t* out_;
    uint64_t buffer_ = 0;
    int held_ = 0;
};

struct Bzip2Encoder::Tables
{
    int count = 0;
    int selectorCount = 0;
    uint8_t lengths[kMaxTables][kMaxAlphabet];
    uint32_t codes[kMaxTables][kMaxAlphabet];
    // The bits the symbols take with the tables their groups chose.
    uint64_t dataBits = 0;
};

bool Bzip2Encoder::Encode(const uint8_t* source, size_t length, uint8_t* dest, size_t capacity,
                          size_t& written)
{
    if (length > kMaxInput || (source == nullptr && length != 0) || (dest == nullptr && capacity != 0))
        return false;
    if (length == 0)
    {
        // No block: the header, the end mark and a combined check of zero.
        constexpr size_t kEmptyBytes = 14;
        if (capacity < kEmptyBytes)
            return false;
        BitWriter writer(dest);
        writer.Put(32, 0x425A6831U);
        writer.Put48(kEndMagic);
        writer.Put(32, 0);
        written = static_cast<size_t>(writer.Finish() - dest);
        return true;
    }
    RunLengthEncode(source, length);
    SortRotations();
    MoveToFront();
    Tables tables;
    ChooseTables(tables);
    const uint64_t bytes = (CountBits(tables) + 7) / 8;
    if (bytes > capacity)
        return false;
    WriteStream(tables, BlockCrc(source, length), dest);
    written = static_cast<size_t>(bytes);
    return true;
}

// Runs of 4 to 255 equal bytes become the byte four times and a count of the rest.
void Bzip2Encoder::RunLengthEncode(const uint8_t* source, size_t length)
{
    if (block_.size() < length + length / 4 + 1)
        block_.resize(length + length / 4 + 1);
    std::memset(inUse_, 0, sizeof inUse_);
    uint8_t* out = block_.data();
    size_t i = 0;
    while (i < length)
    {
        const uint8_t byte = source[i];
        size_t end = i + 1;
        while (end < length && source[end] == byte && end - i < 255)
            ++end;
        const size_t run = end - i;
        inUse_[byte] = true;
        if (run < 4)
        {
            for (size_t k = 0; k < run; ++k)
                *out++ = byte;
        }
        else
        {
            out[0] = out[1] = out[2] = out[3] = byte;
            out[4] = static_cast<uint8_t>(run - 4);
            inUse_[run - 4] = true;
            out += 5;
        }
        i = end;
    }
    blockLength_ = static_cast<int32_t>(out - block_.data());
    inUseCount_ = 0;
    for (bool used : inUse_)
        inUseCount_ += used ? 1 : 0;
}

// The group key of a rotation at the current depth: the group of the rotation depth_ bytes on.
int32_t Bzip2Encoder::Key(int32_t position) const
{
    const int32_t n = blockLength_;
    int32_t next = position + depth_;
    if (next >= n)
        next -= n;
    return group_[static_cast<size_t>(next)];
}

// Orders the rotations by their first four bytes (four passes of a byte-wise radix sort over
// words holding the four bytes above the position) and forms the first groups.
void Bzip2Encoder::SortFirstBytes()
{
    const int32_t n = blockLength_;
    const uint8_t* b = block_.data();
    uint64_t* words = pairs_.data();
    uint32_t key = 0;
    for (int32_t k = 0; k < 3; ++k)
        key = (key << 8) | b[k % n];
    for (int32_t p = 0; p < n; ++p)
    {
        const int32_t ahead = p + 3;
        key = (key << 8) | b[ahead < n ? ahead : ahead % n];
        words[p] = (static_cast<uint64_t>(key) << 32) | static_cast<uint32_t>(p);
    }
    const uint64_t* from = RadixSortUpper(words, wideScratch_.data(), static_cast<size_t>(n), 4);
    int32_t* order = order_.data();
    for (int32_t k = 0; k < n; ++k)
        order[k] = static_cast<int32_t>(from[k] & 0xFFFFFFFFU);
    int32_t low = 0;
    for (int32_t k = 1; k <= n; ++k)
    {
        if (k == n || (from[k] >> 32) != (from[low] >> 32))
        {
            Settle(low, k - 1);
            low = k;
        }
    }
}

// Gives the rotations in order[low..high] their group; a group of one is settled for good.
void Bzip2Encoder::Settle(int32_t low, int32_t high)
{
    for (int32_t k = low; k <= high; ++k)
        group_[static_cast<size_t>(order_[static_cast<size_t>(k)])] = high;
    settled_[static_cast<size_t>(low)] = low == high ? 1 : 0;
}

// Splits a small group by picking out the rotations of the smallest key, again and again.
void Bzip2Encoder::SelectSplit(int32_t low, int32_t high)
{
    int32_t* order = order_.data();
    int32_t first = low;
    while (first < high)
    {
        int32_t equalEnd = first + 1;
        int32_t smallest = Key(order[first]);
        for (int32_t k = first + 1; k <= high; ++k)
        {
            const int32_t key = Key(order[k]);
            if (key < smallest)
            {
                smallest = key;
                std::swap(order[k], order[first]);
                equalEnd = first + 1;
            }
            else if (key == smallest)
            {
                std::swap(order[k], order[equalEnd]);
                ++equalEnd;
            }
        }
        Settle(first, equalEnd - 1);
        first = equalEnd;
    }
    if (first == high)
        Settle(first, first);
}

// Sorts one group by the key depth_ bytes on and splits it into the groups of equal keys,
// settling them from the smallest up (so a key read later that points into this group is
// already refined consistently).
void Bzip2Encoder::SplitGroup(int32_t low, int32_t high)
{
    if (high - low < kSelectSplitMax)
    {
        SelectSplit(low, high);
        return;
    }
    int32_t* order = order_.data();
    const size_t count = static_cast<size_t>(high - low + 1);
    uint64_t* pairs = pairs_.data();
    for (size_t k = 0; k < count; ++k)
    {
        const int32_t p = order[static_cast<size_t>(low) + k];
        pairs[k] = (static_cast<uint64_t>(Key(p)) << 32) | static_cast<uint32_t>(p);
    }
    const uint64_t* sorted = pairs;
    if (count >= kRadixSplitMin)
    {
        // Keys are group numbers, below the block length.
        const int bytes = blockLength_ > 65536 ? 3 : blockLength_ > 256 ? 2 : 1;
        sorted = RadixSortUpper(pairs, wideScratch_.data(), count, bytes);
    }
    else
    {
        std::sort(pairs, pairs + count);
    }
    int32_t first = low;
    for (size_t k = 0; k < count; ++k)
    {
        order[static_cast<size_t>(low) + k] = static_cast<int32_t>(sorted[k] & 0xFFFFFFFFU);
        if (k + 1 == count || (sorted[k + 1] >> 32) != (sorted[k] >> 32))
        {
            Settle(first, low + static_cast<int32_t>(k));
            first = low + static_cast<int32_t>(k) + 1;
        }
    }
}

// Sorts the rotations of the block by prefix doubling: first by four bytes, then each round
// splits the groups not yet settled by the group of the rotation depth_ bytes on, which
// doubles the sorted length. A round costs O(n) (every group's split is linear in its size or
// bounded by a constant log factor) and there are at most log2(n) rounds, so O(n log n) for any
// input; rotations still grouped when the sorted length reaches n are equal (a periodic block),
// and their order does not change the output.
void Bzip2Encoder::SortRotations()
{
    const int32_t n = blockLength_;
    const size_t size = static_cast<size_t>(n);
    if (order_.size() < size)
    {
        order_.resize(size);
        group_.resize(size);
        settled_.resize(size);
        pairs_.resize(size);
        wideScratch_.resize(size);
    }
    SortFirstBytes();
    for (depth_ = 4; depth_ < n; depth_ *= 2)
    {
        bool split = false;
        int32_t settledRun = 0;
        int32_t k = 0;
        while (k < n)
        {
            const int32_t run = settled_[static_cast<size_t>(k)];
            if (run > 0)
            {
                settledRun += run;
                k += run;
                continue;
            }
            if (settledRun > 0)
                settled_[static_cast<size_t>(k - settledRun)] = settledRun;
            settledRun = 0;
            const int32_t high = group_[static_cast<size_t>(order_[static_cast<size_t>(k)])];
            SplitGroup(k, high);
            split = true;
            k = high + 1;
        }
        if (settledRun > 0)
            settled_[static_cast<size_t>(k - settledRun)] = settledRun;
        if (!split || depth_ >= n - depth_)
            break;
    }
}

// The last column of the sorted rotations through a move-to-front list of the bytes in use;
// runs of rank 0 are written in bijective base 2 with RUNA (1) and RUNB (2) as digits, least
// significant first, rank r >= 1 as symbol r + 1, and the block ends with its end symbol.
void Bzip2Encoder::MoveToFront()
{
    const size_t n = static_cast<size_t>(blockLength_);
    // Each byte value's index among the values in use, and each index's current rank in the
    // list. Moving index v to the front is one branch-free pass over the ranks: every rank
    // below v's grows by one. The pass covers whole 16-byte lanes; ranks past the last index
    // in use stay at 255 and never grow.
    uint8_t toIndex[256];
    alignas(16) uint8_t rankOf[256];
    std::memset(rankOf, 255, sizeof rankOf);
    int used = 0;
    for (int value = 0; value < 256; ++value)
    {
        if (inUse_[value])
        {
            toIndex[value] = static_cast<uint8_t>(used);
            rankOf[used] = static_cast<uint8_t>(used);
            ++used;
        }
    }
    const int lanes = (used + 15) & ~15;
    alphabetSize_ = inUseCount_ + 2;
    std::memset(frequency_, 0, sizeof frequency_);
    if (symbols_.size() < n + 1)
        symbols_.resize(n + 1);
    uint16_t* out = symbols_.data();
    const auto emit = [&](int symbol)
    {
        *out++ = static_cast<uint16_t>(symbol);
        ++frequency_[symbol];
    };
    const auto flushZeros = [&](uint32_t zeros)
    {
        while (zeros > 0)
        {
            if ((zeros & 1) != 0)
            {
                emit(kRunA);
                zeros = (zeros - 1) / 2;
            }
            else
            {
                emit(kRunB);
                zeros = (zeros - 2) / 2;
            }
        }
    };
    const uint8_t* b = block_.data();
    uint32_t zeros = 0;
    for (size_t k = 0; k < n; ++k)
    {
        const int32_t p = order_[k];
        if (p == 0)
            origin_ = static_cast<int32_t>(k); // where the block itself stands among its rotations
        const uint8_t index = toIndex[b[p == 0 ? n - 1 : static_cast<size_t>(p) - 1]];
        const uint8_t rank = rankOf[index];
        if (rank == 0)
        {
            ++zeros;
            continue;
        }
        flushZeros(zeros);
        zeros = 0;
        for (int i = 0; i < lanes; ++i)
            rankOf[i] = static_cast<uint8_t>(rankOf[i] + (rankOf[i] < rank ? 1 : 0));
        rankOf[index] = 0;
        emit(rank + 1);
    }
    flushZeros(zeros);
    emit(alphabetSize_ - 1);
    symbolCount_ = static_cast<size_t>(out - symbols_.data());
}

// Starts each table on a band of the alphabet holding about an equal share of the symbols:
// length 0 inside its band, 15 elsewhere, so the first assignment gives a group to the table
// whose band its symbols fall in.
void Bzip2Encoder::StartBands(Tables& tables) const
{
    const int size = alphabetSize_;
    size_t remaining = symbolCount_;
    int bandStart = 0;
    for (int part = tables.count; part > 0; --part)
    {
        const size_t share = remaining / static_cast<size_t>(part);
        int bandEnd = bandStart - 1;
        size_t taken = 0;
        while (taken < share && bandEnd < size - 1)
            taken += frequency_[++bandEnd];
        uint8_t* lengths = tables.lengths[part - 1];
        for (int s = 0; s < size; ++s)
            lengths[s] = s >= bandStart && s <= bandEnd ? 0 : 15;
        bandStart = bandEnd + 1;
        remaining -= taken;
    }
}

// Gives every group of 50 symbols the table that codes it in the fewest bits, and returns the
// bits of all groups. With counts, adds each group's symbols to its table's counts.
uint64_t Bzip2Encoder::AssignGroups(const Tables& tables, uint32_t (*counts)[kMaxAlphabet])
{
    // The lengths of up to four tables side by side in 16-bit lanes (a group costs at most
    // 50 x 17 bits), the rest in a second word: a group's cost under every table is one run
    // of additions.
    const int count = tables.count;
    uint64_t packed[kMaxAlphabet];
    uint64_t packedHigh[kMaxAlphabet];
    for (int s = 0; s < alphabetSize_; ++s)
    {
        uint64_t low = 0;
        uint64_t high = 0;
        for (int t = 0; t < count; ++t)
        {
            const uint64_t length = tables.lengths[t][s];
            uint64_t& word = t < 4 ? low : high;
            word |= length << (16 * (t % 4));
        }
        packed[s] = low;
        packedHigh[s] = high;
    }
    const uint16_t* symbols = symbols_.data();
    uint64_t bits = 0;
    for (int g = 0; g < tables.selectorCount; ++g)
    {
        const size_t first = static_cast<size_t>(g) * kGroupSymbols;
        const size_t end = std::min(symbolCount_, first + kGroupSymbols);
        uint64_t low = 0;
        uint64_t high = 0;
        for (size_t k = first; k < end; ++k)
        {
            low += packed[symbols[k]];
            high += packedHigh[symbols[k]];
        }
        int best = 0;
        uint32_t bestCost = static_cast<uint32_t>(low & 0xFFFF);
        for (int t = 1; t < count; ++t)
        {
            const uint64_t lanes = t < 4 ? low >> (16 * t) : high >> (16 * (t - 4));
            const uint32_t cost = static_cast<uint32_t>(lanes & 0xFFFF);
            if (cost < bestCost)
            {
                bestCost = cost;
                best = t;
            }
        }
        selectors_[static_cast<size_t>(g)] = static_cast<uint8_t>(best);
        bits += bestCost;
        if (counts != nullptr)
        {
            for (size_t k = first; k < end; ++k)
                ++counts[best][symbols[k]];
        }
    }
    return bits;
}

// Picks the number of tables by the symbol count (each table costs about a bit per symbol of the
// alphabet to send, so a small block does best with the two the format asks at least), starts
// them on bands of the alphabet, then lets passes of assignment and rebuilding shape them; a
// last assignment with the final tables gives the selectors.
void Bzip2Encoder::ChooseTables(Tables& tables)
{
    const size_t symbolCount = symbolCount_;
    tables.count = symbolCount < 2400 ? 2 : symbolCount < 6000 ? 3 : symbolCount < 12000 ? 4 : 6;
    tables.selectorCount = static_cast<int>((symbolCount + kGroupSymbols - 1) / kGroupSymbols);
    if (selectors_.size() < static_cast<size_t>(tables.selectorCount))
        selectors_.resize(static_cast<size_t>(tables.selectorCount));
    StartBands(tables);
    uint32_t counts[kMaxTables][kMaxAlphabet];
    for (int pass = 0; pass < kTablePasses; ++pass)
    {
        std::memset(counts, 0, sizeof counts);
        AssignGroups(tables, counts);
        for (int t = 0; t < tables.count; ++t)
            BuildCodeLengths(counts[t], alphabetSize_, tables.lengths[t]);
    }
    tables.dataBits = AssignGroups(tables, nullptr);
    for (int t = 0; t < tables.count; ++t)
        AssignCodes(tables.lengths[t], alphabetSize_, tables.codes[t]);
}

// The 16-bit map of which ranges of 16 byte values are in use.
uint32_t Bzip2Encoder::UsedRanges() const
{
    uint32_t ranges = 0;
    for (int range = 0; range < 16; ++range)
    {
        for (int k = 0; k < 16; ++k)
        {
            if (inUse_[range * 16 + k])
                ranges |= 0x8000U >> range;
        }
    }
    return ranges;
}

// The stream's exact size in bits, padding included.
uint64_t Bzip2Encoder::CountBits(const Tables& tables) const
{
    const uint32_t ranges = UsedRanges();
    uint64_t bits = 32 + 48 + 32 + 1 + 24 + 16;
    for (int range = 0; range < 16; ++range)
        bits += (ranges & (0x8000U >> range)) != 0 ? 16 : 0;
    bits += 3 + 15;
    SelectorList list;
    for (int g = 0; g < tables.selectorCount; ++g)
        bits += static_cast<uint64_t>(list.Rank(selectors_[static_cast<size_t>(g)])) + 1;
    for (int t = 0; t < tables.count; ++t)
        bits += TableBits(tables.lengths[t], alphabetSize_);
    bits += tables.dataBits + 48 + 32;
    return (bits + 7) / 8 * 8;
}

void Bzip2Encoder::WriteHeader(BitWriter& writer, uint32_t crc) const
{
    writer.Put(32, 0x425A6831U); // "BZh1"
    writer.Put48(kBlockMagic);
    writer.Put(32, crc);
    writer.Put(1, 0); // not randomised
    writer.Put(24, static_cast<uint32_t>(origin_));
    const uint32_t ranges = UsedRanges();
    writer.Put(16, ranges);
    for (int range = 0; range < 16; ++range)
    {
        if ((ranges & (0x8000U >> range)) == 0)
            continue;
        uint32_t bits = 0;
        for (int k = 0; k < 16; ++k)
            bits |= inUse_[range * 16 + k] ? 0x8000U >> k : 0;
        writer.Put(16, bits);
    }
}

// The number of tables, the selectors (move-to-front ranks, each as that many ones and a zero)
// and each table's code lengths as steps from the previous length.
void Bzip2Encoder::WriteTables(BitWriter& writer, const Tables& tables) const
{
    writer.Put(3, static_cast<uint32_t>(tables.count));
    writer.Put(15, static_cast<uint32_t>(tables.selectorCount));
    SelectorList list;
    for (int g = 0; g < tables.selectorCount; ++g)
    {
        const int rank = list.Rank(selectors_[static_cast<size_t>(g)]);
        writer.Put(rank + 1, ((1U << rank) - 1) << 1);
    }
    for (int t = 0; t < tables.count; ++t)
    {
        int current = tables.lengths[t][0];
        writer.Put(5, static_cast<uint32_t>(current));
        for (int s = 0; s < alphabetSize_; ++s)
        {
            const int length = tables.lengths[t][s];
            for (; current < length; ++current)
                writer.Put(2, 2);
            for (; current > length; --current)
                writer.Put(2, 3);
            writer.Put(1, 0);
        }
    }
}

void Bzip2Encoder::WriteStream(const Tables& tables, uint32_t crc, uint8_t* dest) const
{
    BitWriter writer(dest);
    WriteHeader(writer, crc);
    WriteTables(writer, tables);
    const uint16_t* symbols = symbols_.data();
    for (int g = 0; g < tables.selectorCount; ++g)
    {
        const int t = selectors_[static_cast<size_t>(g)];
        const uint8_t* lengths = tables.lengths[t];
        const uint32_t* codes = tables.codes[t];
        const size_t first = static_cast<size_t>(g) * kGroupSymbols;
        const size_t end = std::min(symbolCount_, first + kGroupSymbols);
        for (size_t k = first; k < end; ++k)
            writer.Put(lengths[symbols[k]], codes[symbols[k]]);
    }
    writer.Put48(kEndMagic);
    writer.Put(32, crc); // the combined check of a one-block stream is its block check
    writer.Finish();
}
