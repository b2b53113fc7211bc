// Guards the shared member records: their defaults and wire forms, unknown capability
// fields passed on unchanged, the bandwidth budget of SetBandWidth, and the string,
// host-address, port and password helpers.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/net_message/host_address.h"
#include "base/net_message/member_directory.h"
#include "member/user_info.h"
#include "test_support.h"

namespace
{

// A member table of a fixed size, for the member factor of the budget.
class SizedGroup : public MemberDirectory
{
public:
    // Installs itself as the directory that SetBandWidth asks for the group size, so the object
    // has to live through those calls. The destructor installs null, so two of these must not
    // overlap: the first to go would unhook the other.
    explicit SizedGroup(int size) : size_(size) { MemberDirectory::Install(this); }
    ~SizedGroup() override { MemberDirectory::Install(nullptr); }
    // The lookups answer "nothing found"; only the group size matters to these tests.
    bool IsMember(uint32_t) override { return false; }
    bool GetMemberAddress(uint32_t, sockaddr_in&) override { return false; }
    int GetOtherMembers(uint32_t*, sockaddr_in*, int) override { return 0; }
    int GetGroupSize() override { return size_; }

private:
    int size_;
};

} // namespace

// ---- ProductVersion, UserProfile ----

TEST(ProductVersionText, VersionTexts)
{
    ProductVersion own("Selvane opal", 1, 5, 1, 2787);
    EXPECT_EQ(own.GetVersionString(), "1.5.1");
    // Of the full string only 1.5.1 and 2787 come from the constructor; the leading A and the 20
    // are supplied by the class.
    EXPECT_EQ(own.GetFullVersionString(), "A1.5.1.20.2787");
    EXPECT_EQ(own.GetProductName(), "VORLAN Selvane opal");
    EXPECT_EQ(own.GetNameAndVersion(), "VORLAN Selvane opal 1.5.1");

    // With 0.0.0 the display text gains the build number as a fourth part, whereas 1.5.1 above is
    // shown without it.
    ProductVersion zero("Selvane opal", 0, 0, 0, 2787);
    EXPECT_EQ(zero.GetNameAndVersion(), "VORLAN Selvane opal 0.0.0.2787");

    Bytes out;
    ASSERT_TRUE(WriteAll(own, out));
    // A little-endian u32 length of 12, the 12 characters without a terminator, then 1, 5, 1 and
    // the build: e3 0a is 0x0AE3, which is 2787. The VORLAN prefix is added by the getters and
    // does not travel.
    EXPECT_EQ(Hex(out), "0c 00 00 00 53 65 6c 76 61 6e 65 20 6f 70 61 6c 01 05 01 00 e3 0a 00 00");
}

TEST(UserProfileText, DisplayNameUsesTheInstalledRule)
{
    UserProfile profile("Ann", "Bee", "");
    EXPECT_EQ(profile.GetDisplayName(), "Ann Bee");
    EXPECT_EQ(UserProfile("", "", "nick").GetDisplayName(), "nick");
    UserProfile::SetDisplayNameFormatter([](const std::string& f, const std::string& s, const std::string&)
                                         { return s + ", " + f; });
    // The profile was built before the formatter was set, yet it follows the new rule: the name is
    // worked out at each call, not stored.
    EXPECT_EQ(profile.GetDisplayName(), "Bee, Ann");
    // The formatter belongs to the class, not to the profile, so leaving it set would change
    // display names in tests that run later in the same process.
    UserProfile::SetDisplayNameFormatter(nullptr);
}

// ---- candidates ----

TEST(IceCandidates, DefaultsAndEmptyList)
{
    IceCandidate candidate;
    EXPECT_EQ(ntohl(candidate.GetAddress().sin_addr.s_addr), 0u);
    // Addresses are held in network byte order, hence ntohs and ntohl before comparing with plain
    // numbers.
    EXPECT_EQ(ntohs(candidate.GetAddress().sin_port), 1000);
    EXPECT_EQ(ntohs(candidate.GetBaseAddress().sin_port), 1000);
    EXPECT_EQ(candidate.GetIdText(), "ICE");
    EXPECT_EQ(candidate.GetComponent(), 1);
    EXPECT_EQ(candidate.GetPriority(), 1u);
    EXPECT_EQ(candidate.GetType(), "host");
    EXPECT_EQ(candidate.GetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(candidate.GetNoHardwareAddress(), "no");

    IceCandidateList list;
    list.SetListId(0x01020304);
    Bytes out;
    ASSERT_TRUE(WriteAll(list, out));
    // The id goes out low byte first, followed by a u32 count of 0; an empty list is still 8 bytes
    // long.
    EXPECT_EQ(Hex(out), "04 03 02 01 00 00 00 00");
}

TEST(IceCandidates, ListRoundTripKeepsOrder)
{
    IceCandidateList list;
    list.SetListId(7);
    list.AddCandidate(IceCandidate(MakeIPv4Address(0x01020304, 3478), "1", 0x7EFFFFFF, "srflx",
                                   MakeIPv4Address(0xC0A80001, 5000), 1));
    list.AddCandidate(IceCandidate(MakeIPv4Address(0xC0A80001, 5000), "2", 0x7E9C40FF, "host",
                                   MakeIPv4Address(0, 1000), 1));
    IceCandidateGroupList group;
    group.AddList(list);
    // An empty list after a full one checks that the reader stops the first list at its own count
    // and still finds the second.
    group.AddList(IceCandidateList());
    Bytes out;
    ASSERT_TRUE(WriteAll(group, out));

    IceCandidateGroupList back;
    ASSERT_TRUE(ReadAll(back, out));
    ASSERT_EQ(back.GetCount(), 2);
    const IceCandidateList& first = back.GetList(0);
    ASSERT_EQ(first.GetCount(), 2);
    EXPECT_EQ(first.GetListId(), 7u);
    EXPECT_TRUE(first.GetCandidate(0).IsEqual(list.GetCandidate(0)));
    EXPECT_TRUE(first.GetCandidate(1).IsEqual(list.GetCandidate(1)));
    EXPECT_EQ(ntohl(first.GetCandidate(0).GetBaseAddress().sin_addr.s_addr), 0xC0A80001u);
    EXPECT_EQ(back.GetList(1).GetCount(), 0);
}

TEST(IceCandidates, MoveToFront)
{
    // Each call builds a fresh object, so the list can find a candidate only by comparing values,
    // not by its identity.
    auto candidate = [](uint16_t port)
    {
        return IceCandidate(MakeIPv4Address(0x0A000001, port), std::to_string(port), 1, "host",
                            MakeIPv4Address(0, 1000), 1);
    };
    IceCandidateList list;
    for (uint16_t port : {1, 2, 3})
        list.AddCandidate(candidate(port));
    EXPECT_TRUE(list.MoveToFront(candidate(3)));
    // 1, 2, 3 becomes 3, 1, 2: the candidates in front move back by one and keep their order. A
    // swap of first and last would give 3, 2, 1.
    EXPECT_EQ(ntohs(list.GetCandidate(0).GetAddress().sin_port), 3);
    EXPECT_EQ(ntohs(list.GetCandidate(1).GetAddress().sin_port), 1);
    EXPECT_EQ(ntohs(list.GetCandidate(2).GetAddress().sin_port), 2);
    // The result tells whether the order changed, so "already first" and "not found" both give
    // false.
    EXPECT_FALSE(list.MoveToFront(candidate(3))); // already first
    EXPECT_FALSE(list.MoveToFront(candidate(9))); // not there
    EXPECT_EQ(list.GetCount(), 3);
}

// ---- capabilities ----

TEST(CapabilityRecords, EmptyBlockReadsDefaults)
{
    Capabilities written;
    written.SetMaxGroupSize(4);
    written.SetFlags(0x640);
    Bytes out;
    ASSERT_TRUE(WriteAll(written, out));
    ASSERT_EQ(out.back(), 0); // the block's u8
    // Replace the 5-byte block by an empty one.
    out.resize(out.size() - 5);
    // The block's u32 length counts its own four bytes: 5 means one u8 follows, 4 means nothing
    // does.
    for (uint8_t b : {4, 0, 0, 0})
        out.push_back(b);
    Capabilities back;
    ASSERT_TRUE(ReadAll(back, out));
    // The fields before the block are read as usual, and the u8 that is absent from the block
    // reads as 0.
    EXPECT_EQ(back.GetMaxGroupSize(), 4);
    EXPECT_EQ(back.GetFlags(), 0x640u);
    EXPECT_EQ(back.GetBlockValue(), 0);
}

TEST(CapabilityRecords, UnknownCapabilityFieldIsPassedOn)
{
    UserInfo info;
    info.SetId(3);
    Capabilities caps;
    caps.SetFlags(0x640);
    info.SetCapabilities(caps);
    Bytes out;
    ASSERT_TRUE(WriteAll(info, out));
    // A newer peer adds one u16 (0xABCD) at the end of the capabilities' block, which is
    // the last thing of the record: raise its length from 5 to 7 and append.
    ASSERT_EQ(Hex(Bytes(out.end() - 5, out.end())), "05 00 00 00 00");
    // The new length is 4 for itself, 1 for the known u8 and 2 for the added u16. The index counts
    // from the end, so this must happen before the two bytes are appended.
    out[out.size() - 5] = 7;
    out.push_back(0xCD);
    out.push_back(0xAB);

    UserInfo back;
    ASSERT_TRUE(ReadAll(back, out));
    EXPECT_EQ(back.GetCapabilities().GetFlags(), 0x640u);
    UserInfo forwarded(back); // copies carry the tail too
    Bytes again;
    ASSERT_TRUE(WriteAll(forwarded, again));
    // Equal bytes show that the unknown u16 was kept and written back, and that the length is
    // again 7 rather than the 5 that the known field alone would give.
    EXPECT_EQ(again, out);
}

TEST(CapabilityRecords, MediaCapabilities)
{
    QosMediaCapabilities media;
    Bytes out;
    ASSERT_TRUE(WriteAll(media, out));
    EXPECT_EQ(out.size(), 4u + 16 + 4);

    // The sources deliver bits per second, while the record keeps thousands in 16 bits. Values
    // just below a full thousand are there to show the rounding.
    QosMediaCapabilities::SetVideoBitRateSource(
        [](int32_t r[4]) { r[0] = 64000, r[1] = 512999, r[2] = 128000, r[3] = 1024000; });
    QosMediaCapabilities::SetAudioBitRateSource([](int32_t r[4])
                                                { r[0] = 8000, r[1] = 24000, r[2] = 8000, r[3] = 999; });
    media.SetFlags(3);
    media.InitFromInfo();
    QosMediaCapabilities::SetVideoBitRateSource(nullptr);
    QosMediaCapabilities::SetAudioBitRateSource(nullptr);
    // InitFromInfo also resets the flags, so the 3 set before it is gone.
    EXPECT_EQ(media.GetFlags(), 0u);
    // Video fills rates 0 to 3 and audio 4 to 7. Division by 1000 truncates: 512999 gives 512 and
    // 999 gives 0.
    const int16_t expected[8] = {64, 512, 128, 1024, 8, 24, 8, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(media.GetRate(i), expected[i]) << i;

    QosMediaCapabilities copy = media;
    EXPECT_TRUE(copy.IsEqual(media));
    // Changing the last rate from 0 to 1 shows that the comparison reaches the end of the array.
    copy.SetRate(7, 1);
    EXPECT_FALSE(copy.IsEqual(media));
    ASSERT_TRUE(WriteAll(media, out));
    QosMediaCapabilities back;
    ASSERT_TRUE(ReadAll(back, out));
    EXPECT_TRUE(back.IsEqual(media));
}

TEST(CapabilityRecords, BandWidthDefaultsOnTheWire)
{
    QosBandWidthCapabilities record;
    Bytes out;
    ASSERT_TRUE(WriteAll(record, out));
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 12)), "00 00 00 00 ff ff ff ff ff ff ff ff");
    // 0x1c is 28, exactly the number of bytes from offset 36 to the end of the record at 64, the
    // length field included.
    EXPECT_EQ(Hex(Bytes(out.begin() + 36, out.begin() + 40)), "1c 00 00 00");
    EXPECT_EQ(record.GetClusterUploadShare(), 8000);
    EXPECT_EQ(record.GetUse(QosBandWidthCapabilities::kBase).uploadMin, 15);
    EXPECT_EQ(record.GetUse(QosBandWidthCapabilities::kVideo).percentage, 100);
}

TEST(CapabilityRecords, SetBandWidthBudget)
{
    struct Case
    {
        const char* name;
        int members;
        int32_t upload;
        int16_t capacity, limit;
        int32_t pool;
    };
    // The limit is the upload times the factor, truncated, and the pool is the limit less the 15
    // kept for the base use. For two members 128 * 90 / 100 = 115 and 115 - 15 = 100. In the last
    // row the limit stays 40, as the capacity is raised only afterwards.
    const Case cases[] = {
        {"two members: factor 90", 2, 128, 128, 115, 100},
        {"four members: factor 80", 4, 128, 128, 102, 87},
        {"outside a group: factor 100", 0, 128, 128, 128, 113},
        {"twenty members: factor 65", 20, 128, 128, 83, 68},
        {"twenty-five members: still 65", 25, 128, 128, 83, 68},
        {"40 kbit/s is raised to 50 after the budget", 0, 40, 50, 40, 25},
    };
    for (const Case& c : cases)
    {
        // Created anew in each round: the old group is uninstalled at the end of the loop body,
        // before the next one installs itself.
        SizedGroup group(c.members);
        QosBandWidthCapabilities record;
        // Both percentages are 100, so the member factor is the only thing that reduces the rate.
        record.SetBandWidth(c.upload, c.upload, 100, 100);
        EXPECT_EQ(record.GetUploadCapacity(), c.capacity) << c.name;
        EXPECT_EQ(record.GetUploadLimit(), c.limit) << c.name;
        EXPECT_EQ(record.GetUploadPool(), c.pool) << c.name;
    }
}

TEST(CapabilityRecords, SetBandWidthDividesThePool)
{
    SizedGroup group(2);
    QosBandWidthCapabilities record;
    record.SetBandWidth(128, 1000, 50, 100);
    EXPECT_EQ(record.GetUploadPercentage(), 50);
    EXPECT_EQ(record.GetUsableUpload(), 128); // 64, raised to the capacity by the normalization
    using Q = QosBandWidthCapabilities;
    // Upload limit 90 % of 64 = 57, pool 42: audio 20 % = 8, video takes the rest, the
    // idle file transfer, whiteboard and fifth use get nothing.
    EXPECT_EQ(record.GetUploadLimit(), 57);
    EXPECT_EQ(record.GetUse(Q::kBase).uploadShare, 15);
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 8);
    // The three shares add up to the limit, 15 + 8 + 34 = 57. Audio's 20 % of 42 is 8.4 and is cut
    // to 8; since video gets the remainder, the fraction is not lost.
    EXPECT_EQ(record.GetUse(Q::kVideo).uploadShare, 34);
    EXPECT_EQ(record.GetUse(Q::kFileTransfer).uploadShare, 0);
    EXPECT_EQ(record.GetUse(Q::kFifthUse).uploadShare, 0);
    EXPECT_EQ(record.GetUse(Q::kAudio).downloadShare, 177); // 20 % of 900 - 15
    // A use keeps its percentage of 100 even when its share of the pool is 0.
    EXPECT_EQ(record.GetUse(Q::kFifthUse).percentage, 100);
    EXPECT_EQ(record.GetUse(Q::kVideo).weight, 0);

    record.SetBandWidth(100000, 100000, 100, 100);
    // Capacities are 16-bit, so larger rates stop at 32767. Plain narrowing would turn 100000 into
    // -31072.
    EXPECT_EQ(record.GetUploadCapacity(), 32767);
    EXPECT_EQ(record.GetDownloadCapacity(), 32767);
}

TEST(CapabilityRecords, BandWidthEquality)
{
    SizedGroup group(2);
    QosBandWidthCapabilities a, b;
    EXPECT_TRUE(a.IsEqual(b));
    a.SetBandWidth(256, 1024, 100, 100);
    EXPECT_FALSE(a.IsEqual(b));
    // Both records are computed with the same group installed; another group size would give
    // another factor and so other shares.
    b.SetBandWidth(256, 1024, 100, 100);
    EXPECT_TRUE(a.IsEqual(b));
    b.SetFlags(3);
    EXPECT_FALSE(a.IsEqual(b));

    // What travels on the wire is what equality compares.
    Bytes out;
    ASSERT_TRUE(WriteAll(a, out));
    QosBandWidthCapabilities back;
    ASSERT_TRUE(ReadAll(back, out));
    EXPECT_TRUE(back.IsEqual(a));
}

// ---- helpers ----

TEST(StringHelpers, CopiesAndBuffers)
{
    std::string source = "text";
    std::string copy = CopyString(source);
    EXPECT_EQ(copy, source);
    // The copy must have its own storage, not merely equal text.
    EXPECT_NE(copy.data(), source.data());
    std::string destination;
    AssignStringCopy(destination, source);
    EXPECT_EQ(destination, "text");

    char buffer[5];
    // Four characters and the terminator fill the five bytes exactly.
    EXPECT_EQ(ToCharBuffer("text", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "text");
    // Text that does not fit is refused whole: the result is 0 and the buffer holds an empty
    // string, not a truncated "text".
    EXPECT_EQ(ToCharBuffer("texts", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // A lead byte without its continuation is refused although it would fit.
    EXPECT_EQ(ToCharBuffer("\xC3", buffer, sizeof buffer), 0u);

    // One character each of two, three and four bytes, 9 in total.
    EXPECT_TRUE(IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF", 2));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80", 3));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80", 4)); // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE2\x82", 2));         // cut
}

TEST(HostAddresses, ResolveNumericAndLocalNames)
{
    struct Case
    {
        const char* name;
        uint32_t host;
    };
    const Case cases[] = {{"0.0.0.0", 0}, {"127.0.0.1", 0x7F000001}, {"127.1.2.3", 0x7F010203}};
    for (const Case& c : cases)
    {
        sockaddr_in address;
        std::memset(&address, 0, sizeof address);
        ASSERT_EQ(ResolveHostAddress(address, c.name, 3478), 0) << c.name;
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(ntohl(address.sin_addr.s_addr), c.host) << c.name;
        EXPECT_EQ(ntohs(address.sin_port), 3478);
    }

    sockaddr_in kept = MakeIPv4Address(0x01020304, 9);
    EXPECT_EQ(ResolveHostAddress(kept, std::string(300, 'a'), 1), -1); // too long for 256 bytes
    EXPECT_EQ(ResolveHostAddress(kept, "", 1), -1);
    // Neither failed call has touched the address it was given.
    EXPECT_EQ(ntohl(kept.sin_addr.s_addr), 0x01020304u);
    InitHostAddress(kept, "", 1);
    // An empty name leaves the whole address alone; the port is still 9, not the 1 that was
    // passed.
    EXPECT_EQ(ntohs(kept.sin_port), 9);
    InitHostAddress(kept, "127.0.0.1", 7);
    EXPECT_EQ(ntohs(kept.sin_port), 7);
}

TEST(HostAddresses, RandomPortsStayAbove5000)
{
    for (int i = 0; i < 20000; ++i)
    {
        const uint16_t port = GetRandomPort();
        // 5000 itself is allowed. The draws are random, so a pass is strong evidence rather than
        // proof; many draws make a rare low port likely to show up.
        ASSERT_GE(port, 5000);
    }
}
