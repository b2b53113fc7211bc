// Guards the wire rules of Serializable: exact bytes, extensible blocks with kept tails,
// and clean failure (null, no crash, no huge allocation) on short or hostile input.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "member/ice_candidate_group_list.h"
#include "member/ice_candidate_list.h"
#include "member/user_info.h"
#include "member/user_profile.h"
#include "test_support.h"

namespace
{

// A record with fields a, b, c in one block; `known` says how many of them this
// version of the class knows.
class Versioned : public Serializable
{
public:
    explicit Versioned(int known) : known_(known) {}
    void Serialize() override
    {
        SerializeU32(head);
        StartDynamic();
        if (known_ >= 1)
            SerializeU8(a);
        if (known_ >= 2)
            SerializeU16(b);
        if (known_ >= 3)
            SerializeU32(c);
        EndDynamic();
        SerializeU8(after);
    }
    uint32_t head = 0x11223344;
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0xC0FFEE; // default a newer field keeps when absent
    uint8_t after = 0;

private:
    int known_;
};

// Seventeen blocks; each holds one u8 and, in the newer version, one more u8.
class ManyBlocks : public Serializable
{
public:
    static constexpr int kBlocks = 17;
    explicit ManyBlocks(bool newer) : newer_(newer) {}
    void Serialize() override
    {
        for (int i = 0; i < kBlocks; ++i)
        {
            StartDynamic();
            SerializeU8(known[i]);
            if (newer_)
                SerializeU8(extra[i]);
            EndDynamic();
        }
    }
    uint8_t known[kBlocks] = {};
    uint8_t extra[kBlocks] = {};

private:
    bool newer_;
};

Bytes BlockBytes(const Bytes& all, size_t offset)
{
    uint32_t length =
        all[offset] | all[offset + 1] << 8 | all[offset + 2] << 16 | uint32_t(all[offset + 3]) << 24;
    return Bytes(all.begin() + offset, all.begin() + offset + length);
}

} // namespace

// ---- exact bytes ----

TEST(SerializableWire, GoldenBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(Probe&)> body;
        const char* hex;
    };
    std::string empty, abc = "abc";
    uint8_t seven = 7;
    uint32_t word = 0x00031082;
    uint16_t half = 0xBEEF;
    const Case cases[] = {
        {"block with one u8",
         [&](Probe& p)
         {
             p.StartDynamic();
             p.SerializeU8(seven);
             p.EndDynamic();
         },
         "05 00 00 00 07"},
        {"empty block",
         [&](Probe& p)
         {
             p.StartDynamic();
             p.EndDynamic();
         },
         "04 00 00 00"},
        {"empty text", [&](Probe& p) { p.SerializeString(empty); }, "00 00 00 00"},
        {"text", [&](Probe& p) { p.SerializeString(abc); }, "03 00 00 00 61 62 63"},
        {"u32 little-endian", [&](Probe& p) { p.SerializeU32(word); }, "82 10 03 00"},
        {"u16 little-endian", [&](Probe& p) { p.SerializeU16(half); }, "ef be"},
    };
    for (const Case& c : cases)
    {
        Probe probe(c.body);
        Bytes out;
        ASSERT_TRUE(WriteAll(probe, out)) << c.name;
        EXPECT_EQ(Hex(out), c.hex) << c.name;
    }
}

// Signed fields travel as their two's complement, little-endian, and read back signed.
TEST(SerializableWire, SignedFieldsAreTwosComplement)
{
    int8_t small = -2;
    int16_t half = -300;
    int32_t word = -70000;
    Probe writer(
        [&](Probe& p)
        {
            p.SerializeU8(small);
            p.SerializeU16(half);
            p.SerializeU32(word);
        });
    Bytes out;
    ASSERT_TRUE(WriteAll(writer, out));
    EXPECT_EQ(Hex(out), "fe d4 fe 90 ee fe ff");

    int8_t readSmall = 0;
    int16_t readHalf = 0;
    int32_t readWord = 0;
    Probe reader(
        [&](Probe& p)
        {
            p.SerializeU8(readSmall);
            p.SerializeU16(readHalf);
            p.SerializeU32(readWord);
        });
    ASSERT_TRUE(ReadAll(reader, out));
    EXPECT_EQ(readSmall, -2);
    EXPECT_EQ(readHalf, -300);
    EXPECT_EQ(readWord, -70000);
}

// A whole UserInfo written by hand from the record tables: the endpoints carry the address
// mask 0x5A3CC3A5 and the port mask 0x96E1, and the bandwidth record holds six rate records
// (64 bytes: R0, R5, R1..R4 with two values each, then a block with the other two). Every
// field lands where the table puts it, and writing the record back gives the same bytes.
TEST(SerializableWire, GoldenUserInfo)
{
    const std::string golden =
        // id 0x11223344
        "44 33 22 11 "
        // version: name "V", major 1, minor 5, build 1, revision 2787
        "01 00 00 00 56 01 05 01 00 e3 0a 00 00 "
        // profile: "A", "B", ""
        "01 00 00 00 41 01 00 00 00 42 00 00 00 00 "
        // candidates: list id 0x01020304, one candidate
        "04 03 02 01 01 00 00 00 "
        // 192.168.1.2 ^ 0x5A3CC3A5 = 0x9A94C2A7, port 5530 ^ 0x96E1 = 0x837B
        "a7 c2 94 9a 7b 83 "
        // id "1", component 1, priority 0x7E0000FF, type "host", mask 255.255.255.0
        "01 00 00 00 31 01 00 ff 00 00 7e 04 00 00 00 68 6f 73 74 00 ff ff ff "
        // base 10.0.0.1 ^ 0x5A3CC3A5 = 0x503CC3A4, port 1000 ^ 0x96E1 = 0x9509
        "a4 c3 3c 50 09 95 "
        // capabilities: maximum group size 4
        "04 "
        // bandwidth: flags 3, upload 128, download 1000, usable 0x60 and 0x320
        "03 00 00 00 80 00 e8 03 60 00 20 03 "
        // first two values of R0, R5, R1, R2, R3, R4 (value k of Rn is 0x100 (n + 1) + k)
        "01 01 02 01 01 06 02 06 01 02 02 02 01 03 02 03 01 04 02 04 01 05 02 05 "
        // block of 28 bytes: the third and fourth values in the same record order
        "1c 00 00 00 03 01 04 01 03 06 04 06 03 02 04 02 03 03 04 03 03 04 04 04 03 05 04 05 "
        // media: flags 0, eight values 1..8, empty block
        "00 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 04 00 00 00 "
        // 16-bit value 0, flags 0x640, block with the value 7
        "00 00 40 06 00 00 05 00 00 00 07";
    Bytes bytes;
    for (size_t i = 0; i + 1 < golden.size(); i += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoi(golden.substr(i, 2), nullptr, 16)));

    UserInfo info;
    ASSERT_TRUE(ReadAll(info, bytes));
    EXPECT_EQ(info.GetId(), 0x11223344u);
    EXPECT_EQ(info.GetUserProfile().GetSurname(), "B");
    ASSERT_EQ(info.GetCandidateList().GetCount(), 1);
    const IceCandidate& candidate = info.GetCandidateList().GetCandidate(0);
    EXPECT_EQ(ntohl(candidate.GetAddress().sin_addr.s_addr), 0xC0A80102u);
    EXPECT_EQ(ntohs(candidate.GetAddress().sin_port), 5530);
    EXPECT_EQ(ntohl(candidate.GetBaseAddress().sin_addr.s_addr), 0x0A000001u);
    EXPECT_EQ(ntohs(candidate.GetBaseAddress().sin_port), 1000);
    EXPECT_EQ(candidate.GetMask(), 0xFFFFFF00u);

    const Capabilities& capabilities = info.GetCapabilities();
    EXPECT_EQ(capabilities.GetMaxGroupSize(), 4);
    EXPECT_EQ(capabilities.GetFlags(), 0x640u);
    EXPECT_EQ(capabilities.GetBlockValue(), 7);
    const QosBandWidthCapabilities bandWidth = capabilities.GetBandWidthCapabilities();
    EXPECT_EQ(bandWidth.GetFlags(), 3u);
    EXPECT_EQ(bandWidth.GetUploadCapacity(), 128);
    EXPECT_EQ(bandWidth.GetDownloadCapacity(), 1000);
    EXPECT_EQ(bandWidth.GetUsableUpload(), 0x60);
    EXPECT_EQ(bandWidth.GetUsableDownload(), 0x320);
    for (int n = 0; n < QosBandWidthCapabilities::kUseCount; ++n)
    {
        const auto& use = bandWidth.GetUse(static_cast<QosBandWidthCapabilities::Use>(n));
        const int base = 0x100 * (n + 1);
        EXPECT_EQ(use.uploadShare, base + 1) << "R" << n;
        EXPECT_EQ(use.downloadShare, base + 2) << "R" << n;
        EXPECT_EQ(use.uploadExclusiveShare, base + 3) << "R" << n;
        EXPECT_EQ(use.downloadExclusiveShare, base + 4) << "R" << n;
    }

    Bytes written;
    ASSERT_TRUE(WriteAll(info, written));
    EXPECT_EQ(Hex(written), Hex(bytes));
}

TEST(SerializableWire, UserProfileIsFifteenBytes)
{
    UserProfile profile("abc", "", "");
    Bytes out;
    ASSERT_TRUE(WriteAll(profile, out, 15)); // exactly enough room
    EXPECT_EQ(Hex(out), "03 00 00 00 61 62 63 00 00 00 00 00 00 00 00");
    UserProfile back;
    ASSERT_TRUE(ReadAll(back, out));
    EXPECT_EQ(back.GetForename(), "abc");
    EXPECT_EQ(back.GetSurname(), "");
}

TEST(SerializableWire, TextNeedsRoomForItsTerminator)
{
    std::string text = "abc"; // 4 + 3 bytes on the wire, 8 bytes of room
    Probe probe([&](Probe& p) { p.SerializeString(text); });
    uint8_t buffer[16];
    EXPECT_EQ(probe.WriteTo(buffer, 7), nullptr);
    ASSERT_EQ(probe.WriteTo(buffer, 8), buffer + 7);

    std::string none;
    Probe emptyProbe([&](Probe& p) { p.SerializeString(none); });
    EXPECT_EQ(emptyProbe.WriteTo(buffer, 4), buffer + 4);
    EXPECT_EQ(emptyProbe.WriteTo(buffer, 3), nullptr);
}

TEST(SerializableWire, TextThatDoesNotFitFailsTheWholeWrite)
{
    std::string first = "hello", second = std::string(100, 'x');
    uint32_t tail = 1;
    Probe probe(
        [&](Probe& p)
        {
            p.SerializeString(first);
            p.SerializeString(second);
            p.SerializeU32(tail);
        });
    uint8_t buffer[64];
    EXPECT_EQ(probe.WriteTo(buffer, sizeof buffer), nullptr);
    EXPECT_NE(probe.GetErrorText(), nullptr);
}

TEST(SerializableWire, InvalidUtf8)
{
    // Reading: bytes that are not UTF-8 give an empty text without failing the read.
    std::string text = "keep";
    uint8_t after = 0;
    Probe reader(
        [&](Probe& p)
        {
            p.SerializeString(text);
            p.SerializeU8(after);
        });
    ASSERT_TRUE(ReadAll(reader, Bytes{2, 0, 0, 0, 0xC3, 0x28, 9}));
    EXPECT_EQ(text, "");
    EXPECT_EQ(after, 9);

    // Writing: a text that cannot be encoded is written empty and fails the pass.
    std::string bad = "\xff\xfe";
    Probe writer([&](Probe& p) { p.SerializeString(bad); });
    Bytes out;
    EXPECT_FALSE(WriteAll(writer, out));
}

TEST(SerializableWire, EndpointRoundTripAndMasks)
{
    sockaddr_in address = MakeIPv4Address(0xC0A80102, 5530); // 192.168.1.2:5530
    Probe writer([&](Probe& p) { p.SerializeIPv4Endpoint(address); });
    Bytes out;
    ASSERT_TRUE(WriteAll(writer, out));
    ASSERT_EQ(out.size(), 6u);

    const uint32_t plainAddress = 0xC0A80102;
    const uint16_t plainPort = 5530;
    uint32_t wireAddress = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
    uint16_t wirePort = uint16_t(out[4] | out[5] << 8);
    EXPECT_EQ(wireAddress ^ plainAddress, Serializable::kEndpointAddressMask);
    EXPECT_EQ(uint16_t(wirePort ^ plainPort), Serializable::kEndpointPortMask);
    EXPECT_NE(wireAddress, plainAddress);
    EXPECT_NE(wirePort, plainPort);

    sockaddr_in back;
    std::memset(&back, 0x55, sizeof back);
    Probe reader([&](Probe& p) { p.SerializeIPv4Endpoint(back); });
    ASSERT_TRUE(ReadAll(reader, out));
    EXPECT_EQ(back.sin_family, AF_INET);
    EXPECT_EQ(ntohl(back.sin_addr.s_addr), plainAddress);
    EXPECT_EQ(ntohs(back.sin_port), plainPort);
}

TEST(SerializableWire, ArraysAreCheckedAgainstTheirCapacity)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    uint32_t values[2] = {0x01020304, 0xA0B0C0D0};
    struct Case
    {
        const char* name;
        int32_t byteCount, byteCapacity, valueCount, valueCapacity;
        bool ok;
    };
    const Case cases[] = {
        {"both fit", 4, 4, 2, 8, true},
        {"byte count over capacity", 5, 4, 0, 0, false},
        {"negative byte count", -1, 4, 0, 0, false},
        {"value count over capacity", 0, 0, 3, 8, false},
        {"negative value count", 0, 0, -1, 8, false},
    };
    for (const Case& c : cases)
    {
        Probe probe(
            [&](Probe& p)
            {
                p.SerializeBytes(bytes, c.byteCount, c.byteCapacity);
                p.SerializeU32Array(values, c.valueCount, c.valueCapacity);
            });
        Bytes out;
        EXPECT_EQ(WriteAll(probe, out), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(Hex(out), "01 02 03 04 04 03 02 01 d0 c0 b0 a0") << c.name;
            uint8_t readBytes[4] = {};
            uint32_t readValues[2] = {};
            Probe reader(
                [&](Probe& p)
                {
                    p.SerializeBytes(readBytes, 4, 4);
                    p.SerializeU32Array(readValues, 2, 8);
                });
            ASSERT_TRUE(ReadAll(reader, out));
            EXPECT_EQ(readValues[1], 0xA0B0C0D0u);
            EXPECT_EQ(readBytes[3], 4);
        }
    }
}

// ---- extensible blocks ----

TEST(SerializableBlocks, NewerReaderOfOlderRecordKeepsDefaults)
{
    Versioned older(2);
    older.a = 1;
    older.b = 0x0202;
    older.after = 9;
    Bytes out;
    ASSERT_TRUE(WriteAll(older, out));

    Versioned newer(3);
    ASSERT_TRUE(ReadAll(newer, out));
    EXPECT_EQ(newer.a, 1);
    EXPECT_EQ(newer.b, 0x0202);
    EXPECT_EQ(newer.c, 0xC0FFEEu);
    EXPECT_EQ(newer.after, 9);
    EXPECT_EQ(newer.GetKeptTailCount(), 1); // an empty tail for the block

    Bytes again;
    ASSERT_TRUE(WriteAll(newer, again));
    EXPECT_EQ(Hex(BlockBytes(again, 4)), "0b 00 00 00 01 02 02 ee ff c0 00");
}

TEST(SerializableBlocks, OlderReaderKeepsUnknownFieldsAndWritesThemBack)
{
    Versioned newer(3);
    newer.a = 1;
    newer.b = 0x0202;
    newer.c = 0x03030303;
    newer.after = 9;
    Bytes out;
    ASSERT_TRUE(WriteAll(newer, out));

    Versioned older(1);
    ASSERT_TRUE(ReadAll(older, out));
    EXPECT_EQ(older.a, 1);
    EXPECT_EQ(older.after, 9); // reading went on after the block

    // Written again (any number of times) the record carries b and c on unchanged.
    Bytes again, third;
    ASSERT_TRUE(WriteAll(older, again));
    EXPECT_EQ(again, out);
    ASSERT_TRUE(WriteAll(older, third));
    EXPECT_EQ(third, out);

    // A copy carries the tail too.
    Versioned copy(1);
    copy = older;
    Bytes copied;
    ASSERT_TRUE(WriteAll(copy, copied));
    EXPECT_EQ(copied, out);

    // The next read replaces the kept tail.
    Versioned plain(1);
    Bytes plainBytes;
    ASSERT_TRUE(WriteAll(plain, plainBytes));
    ASSERT_TRUE(ReadAll(older, plainBytes));
    ASSERT_TRUE(WriteAll(older, again));
    EXPECT_EQ(again, plainBytes);
}

TEST(SerializableBlocks, OnlySixteenTailsAreKept)
{
    ManyBlocks newer(true);
    for (int i = 0; i < ManyBlocks::kBlocks; ++i)
    {
        newer.known[i] = uint8_t(i);
        newer.extra[i] = uint8_t(0x80 + i);
    }
    Bytes out;
    ASSERT_TRUE(WriteAll(newer, out));
    ASSERT_EQ(out.size(), 17u * 6);

    ManyBlocks older(false);
    ASSERT_TRUE(ReadAll(older, out));
    EXPECT_EQ(older.GetKeptTailCount(), 16);
    EXPECT_EQ(older.known[16], 16);

    Bytes again;
    ASSERT_TRUE(WriteAll(older, again));
    ASSERT_EQ(again.size(), 16u * 6 + 5);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 16 * 6, again.begin()));
    EXPECT_EQ(Hex(Bytes(again.begin() + 16 * 6, again.end())), "05 00 00 00 10");
}

TEST(SerializableBlocks, NestedObjectAbsentAtBlockEndKeepsDefaults)
{
    uint8_t a = 4;
    UserProfile profile("x", "y", "z");
    Probe reader(
        [&](Probe& p)
        {
            p.StartDynamic();
            p.SerializeU8(a);
            p.SerializeObject(profile);
            p.EndDynamic();
        });
    ASSERT_TRUE(ReadAll(reader, Bytes{5, 0, 0, 0, 1}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(profile.GetForename(), "x");
}

TEST(SerializableBlocks, MisuseIsReportedAndThePassGoesOn)
{
    LogCapture log;
    uint8_t value = 3;
    Probe missingStart(
        [&](Probe& p)
        {
            p.SerializeU8(value);
            p.EndDynamic();
        });
    Bytes out;
    EXPECT_TRUE(WriteAll(missingStart, out));
    EXPECT_EQ(Hex(out), "03");
    EXPECT_GT(log.Count("Assert: missing StartDynamic"), 0u);

    Probe nested(
        [&](Probe& p)
        {
            p.StartDynamic();
            p.StartDynamic();
            p.SerializeU8(value);
            p.EndDynamic();
        });
    EXPECT_TRUE(WriteAll(nested, out));
    EXPECT_GT(log.Count("Assert: recursive StartDynamic blocks are not allowed"), 0u);
}

// ---- entry points ----

TEST(SerializableEntry, RemainderRule)
{
    uint16_t value = 0;
    Probe probe([&](Probe& p) { p.SerializeU16(value); });
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(probe.ReadFrom(data, 3, false), nullptr);
    EXPECT_EQ(probe.ReadFrom(data, 3, true), data + 2);
    EXPECT_EQ(probe.ReadFrom(data, 2, false), data + 2);
    EXPECT_EQ(value, 0x0201);
}

TEST(SerializableEntry, BadArguments)
{
    uint8_t value = 0;
    Probe probe([&](Probe& p) { p.SerializeU8(value); });
    uint8_t buffer[4] = {};
    EXPECT_EQ(probe.WriteTo(buffer, -1), nullptr);
    EXPECT_EQ(probe.ReadFrom(buffer, -1, true), nullptr);
    EXPECT_EQ(probe.ReadFrom(nullptr, 4, true), nullptr);
    EXPECT_EQ(probe.WriteTo(buffer, 0), nullptr); // the field does not fit
}

// ---- short and hostile input ----

// Every prefix of a valid UserInfo is refused, and so is every hostile variant below.
TEST(SerializableHostile, EveryTruncationOfAUserInfoFails)
{
    UserInfo info;
    info.SetId(42);
    info.SetUserProfile(UserProfile("Ann", "Bee", "ab"));
    IceCandidateList list;
    list.AddCandidate(
        IceCandidate(MakeIPv4Address(0x7F000001, 4000), "1", 99, "host", MakeIPv4Address(0, 1000), 1));
    info.SetCandidateList(list);
    Bytes out;
    ASSERT_TRUE(WriteAll(info, out));
    for (size_t length = 0; length < out.size(); ++length)
    {
        UserInfo back;
        EXPECT_FALSE(ReadAll(back, Bytes(out.begin(), out.begin() + length), true)) << "length " << length;
    }
    UserInfo back;
    ASSERT_TRUE(ReadAll(back, out));
    EXPECT_EQ(back.GetCandidateList().GetCount(), 1);
}

TEST(SerializableHostile, MalformedLengthsAndCounts)
{
    struct Case
    {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"block length past the buffer", {0x10, 0, 0, 0, 1}},
        {"block length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 1}},
        {"block length below its own word", {0x02, 0, 0, 0, 1}},
        {"block ends inside a field", {0x06, 0, 0, 0, 1, 2, 0, 0, 0}},
        {"text length past the end", {0x0A, 0, 0, 0, 1, 9, 0, 0, 0, 'a'}},
        {"text length 0xFFFFFFFF", {0x09, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"text inside the block passes its end", {0x09, 0, 0, 0, 1, 8, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"cut inside the block length", {0x05, 0, 0}},
    };
    for (const Case& c : cases)
    {
        uint8_t a = 0;
        std::string text;
        Probe reader(
            [&](Probe& p)
            {
                p.StartDynamic();
                p.SerializeU8(a);
                p.SerializeString(text);
                p.EndDynamic();
            });
        EXPECT_FALSE(ReadAll(reader, c.data, true)) << c.name;
        EXPECT_NE(reader.GetErrorText(), nullptr) << c.name;
    }
}

TEST(SerializableHostile, HugeCountsFailWithoutAllocating)
{
    struct Case
    {
        const char* name;
        Bytes data;
    };
    // list id, then a count that the few bytes behind it cannot hold.
    const Case lists[] = {
        {"count 0xFFFFFFFF", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"count 0x7FFFFFFF", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"count 2 with one candidate's bytes", {}},
    };
    for (const Case& c : lists)
    {
        Bytes data = c.data;
        if (data.empty())
        {
            IceCandidateList one;
            one.AddCandidate(IceCandidate());
            ASSERT_TRUE(WriteAll(one, data));
            data[4] = 2;
        }
        IceCandidateList list;
        EXPECT_FALSE(ReadAll(list, data, true)) << c.name;
    }
    IceCandidateGroupList group;
    EXPECT_FALSE(ReadAll(group, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true));
}
