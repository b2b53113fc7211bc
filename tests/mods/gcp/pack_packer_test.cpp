// Guards how a pack's bytes travel: bzip2 only above 200 bytes and only when it shrinks them,
// stored bytes (readable by every member) otherwise, and a pause in the tries after packs that
// did not shrink that ends as soon as compressible packs come again.
#include "mods/gcp/pack_packer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/bzip2/bzip2.h"

namespace
{

std::vector<uint8_t> Repeated(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i % 7);
    return bytes;
}

std::vector<uint8_t> Random(size_t length, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::vector<uint8_t> bytes(length);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(engine());
    return bytes;
}

// What a receiving member reads from the pack.
std::vector<uint8_t> Unpack(uint8_t packing, const std::vector<uint8_t>& payload)
{
    if (packing == GcpWire::PackingStored)
        return payload;
    std::vector<uint8_t> bytes(GcpWire::PackCapacity);
    uint32_t length = GcpWire::PackCapacity;
    Bzip2 bzip2;
    if (!bzip2.Decompress(bytes.data(), length, payload.data(), static_cast<uint32_t>(payload.size())))
        return {};
    bytes.resize(length);
    return bytes;
}

TEST(PackPacker, OnlyPacksThatShrinkTravelCompressedAndEveryPackReadsBack)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t packing;
    } cases[] = {
        {"150 repeated bytes: too short to try", Repeated(150), GcpWire::PackingStored},
        {"300 random bytes do not shrink", Random(300, 1), GcpWire::PackingStored},
        {"3000 random bytes do not shrink", Random(3000, 2), GcpWire::PackingStored},
        {"616 repeated bytes shrink", Repeated(616), GcpWire::PackingBzip2},
        {"4000 repeated bytes shrink", Repeated(4000), GcpWire::PackingBzip2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PackPacker packer; // each case on a packer without history
        uint8_t packing = 0;
        std::vector<uint8_t> payload;
        packer.Pack(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), packing, payload);
        EXPECT_EQ(packing, c.packing);
        if (packing == GcpWire::PackingBzip2)
        {
            EXPECT_LT(payload.size(), c.bytes.size());
        }
        EXPECT_EQ(Unpack(packing, payload), c.bytes);
    }
}

TEST(PackPacker, AfterPacksThatDidNotShrinkTheTriesPauseAndResumeWithCompressibleData)
{
    PackPacker packer;
    uint8_t packing = 0;
    std::vector<uint8_t> payload;
    // A long run of incompressible packs is tried less and less often, never more rarely
    // than once per kMaxSkippedPacks + 1 packs.
    int paused = 0;
    for (uint32_t i = 0; i < 200; ++i)
    {
        const std::vector<uint8_t> bytes = Random(1000, 100 + i);
        const bool triedNow = packer.SkipsLeft() == 0;
        packer.Pack(bytes.data(), static_cast<uint32_t>(bytes.size()), packing, payload);
        ASSERT_EQ(packing, GcpWire::PackingStored);
        ASSERT_EQ(payload, bytes);
        ASSERT_LE(packer.SkipsLeft(), PackPacker::kMaxSkippedPacks);
        paused += triedNow ? 0 : 1;
    }
    EXPECT_GT(paused, 150);
    // Compressible packs travel compressed again once the pause has run out, and from then on.
    const std::vector<uint8_t> compressible = Repeated(1000);
    int storedBeforeFirstCompressed = 0;
    while (packing != GcpWire::PackingBzip2 && storedBeforeFirstCompressed <= PackPacker::kMaxSkippedPacks)
    {
        packer.Pack(compressible.data(), static_cast<uint32_t>(compressible.size()), packing, payload);
        storedBeforeFirstCompressed += packing == GcpWire::PackingStored ? 1 : 0;
        EXPECT_EQ(Unpack(packing, payload), compressible);
    }
    EXPECT_EQ(packing, GcpWire::PackingBzip2);
    EXPECT_LE(storedBeforeFirstCompressed, PackPacker::kMaxSkippedPacks);
    for (int i = 0; i < 3; ++i)
    {
        packer.Pack(compressible.data(), static_cast<uint32_t>(compressible.size()), packing, payload);
        EXPECT_EQ(packing, GcpWire::PackingBzip2);
    }
}

} // namespace
