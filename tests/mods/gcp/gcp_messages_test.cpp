// Guards the group protocol's sixteen messages on the wire: each layout byte for byte (the
// bytes written out by hand from the message tables), the factory's number table, and that
// malformed messages (counts past the data, too many ids, a bad group size, truncated
// blocks, oversized packs) are refused rather than read.
#include "mods/gcp/gcp_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes Write(Serializable& object)
{
    Bytes buffer(70000);
    uint8_t* end = object.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_NE(end, nullptr);
    buffer.resize(end ? static_cast<size_t>(end - buffer.data()) : 0);
    return buffer;
}

// Little-endian helpers to write the expected bytes.
void U8(Bytes& b, uint8_t v)
{
    b.push_back(v);
}
void U16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Text(Bytes& b, const std::string& s)
{
    U32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

UserInfo Record(uint32_t id)
{
    UserInfo record;
    record.SetId(id);
    record.SetUserProfile(UserProfile("Ada", "Lovelace", "ada"));
    IceCandidateList list;
    list.SetListId(0x55);
    list.AddCandidate(IceCandidate(MakeIPv4Address(0x7F000001, 5530), "1", 0x7EFFFFFF, "host",
                                   MakeIPv4Address(0, 1000), 1));
    record.SetCandidateList(list);
    return record;
}

// The bytes of a nested object, which has its own wire tests.
Bytes Nested(Serializable& object)
{
    return Write(object);
}

RefPtr<NetMessage> Read(const Bytes& bytes)
{
    uint32_t type = 0;
    RefPtr<NetMessage> out;
    if (!NetMessageFactory::ReadTypeWord(bytes.data(), static_cast<int32_t>(bytes.size()), type))
        return out;
    NetMessageCreator creator = NetMessageRegistry::Find(type);
    if (creator == nullptr)
        return out;
    NetMessageFactory::CreateAndRead(out, creator, bytes.data(), static_cast<int32_t>(bytes.size()));
    return out;
}

class GcpMessages : public ::testing::Test
{
protected:
    void SetUp() override { RegisterGcpMessages(); }
};

} // namespace

TEST_F(GcpMessages, IdMessagesCarryTheirIdsAndAnEmptyBlock)
{
    struct Case
    {
        const char* what;
        std::function<NetMessage*()> make;
        Bytes expected;
    };
    auto one = [](uint32_t type, uint32_t id)
    {
        Bytes b;
        U32(b, type);
        U32(b, id);
        U32(b, 4);
        return b;
    };
    auto two = [](uint32_t type, uint32_t a, uint32_t c)
    {
        Bytes b;
        U32(b, type);
        U32(b, a);
        U32(b, c);
        U32(b, 4);
        return b;
    };
    const Case cases[] = {
        {"connection addition confirm", [] { return new GcpConnectionAdditionConfirmMessage(0xA1B2C3D4); },
         one(0x00051009, 0xA1B2C3D4)},
        {"connection multicast", [] { return new GcpConnectionMulticastMessage(7); }, one(0x00061009, 7)},
        {"leave request", [] { return new GcpLeaveRequestMessage(9); }, one(0x00091009, 9)},
        {"token forward", [] { return new GcpTokenForwardMessage(11); }, one(0x000B1009, 11)},
        {"token forward confirm", [] { return new GcpTokenForwardConfirmMessage(12); }, one(0x000C1009, 12)},
        {"token acknowledge", [] { return new GcpTokenAcknowledgeMessage(13); }, one(0x000D1009, 13)},
        {"leave announce", [] { return new GcpLeaveAnnounceMessage(1, 2); }, two(0x00081009, 1, 2)},
        {"leave confirm", [] { return new GcpLeaveConfirmMessage(3, 4); }, two(0x000A1009, 3, 4)},
        {"data acknowledge", [] { return new GcpDataAcknowledgeMessage(5, 0xFFFFFFFE); },
         two(0x000F1009, 5, 0xFFFFFFFE)},
    };
    for (const Case& c : cases)
    {
        RefPtr<NetMessage> message(c.make());
        EXPECT_EQ(Write(*message), c.expected) << c.what;
        RefPtr<NetMessage> back = Read(c.expected);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->GetType(), message->GetType()) << c.what;
        EXPECT_EQ(Write(*back), c.expected) << c.what;
        // Cut anywhere, the message is refused.
        for (size_t cut = 4; cut < c.expected.size(); ++cut)
            EXPECT_FALSE(Read(Bytes(c.expected.begin(), c.expected.begin() + cut)))
                << c.what << " cut " << cut;
    }
}

TEST_F(GcpMessages, JoinRequestLayout)
{
    GcpJoinRequestMessage request(0x01020304, Record(77), 2);
    request.title = "T";
    request.description = "de";
    request.mark = 0xF0;
    IceCandidateGroupList lists;
    IceCandidateList other;
    other.SetListId(9);
    lists.AddList(other);
    const uint32_t ids[] = {88};
    request.SetOtherMembers(lists, ids, 1);
    request.sipAddress = "sip:a@b";
    request.sipFlag = 52;
    request.kind = 2;

    Bytes expected;
    U32(expected, 0x00011009);
    U16(expected, 8);
    U32(expected, 0x01020304);
    Text(expected, "T");
    Text(expected, "de");
    U8(expected, 0); // security
    U32(expected, 2);
    UserInfo inviter = Record(77);
    Append(expected, Nested(inviter));
    U8(expected, 0xF0);
    U32(expected, 1); // one candidate list: id 9, no candidates
    U32(expected, 9);
    U32(expected, 0);
    U32(expected, 1); // one member id
    U32(expected, 88);
    U32(expected, 4 + 4 + 7 + 1 + 1); // block: length word, SIP text, flag, kind
    Text(expected, "sip:a@b");
    U8(expected, 52);
    U8(expected, 2);
    EXPECT_EQ(Write(request), expected);

    RefPtr<NetMessage> back = Read(expected);
    ASSERT_TRUE(back);
    auto& read = static_cast<GcpJoinRequestMessage&>(*back);
    EXPECT_EQ(read.version, 8);
    EXPECT_EQ(read.joinId, 0x01020304u);
    EXPECT_EQ(read.title, "T");
    EXPECT_EQ(read.inviter.GetId(), 77u);
    EXPECT_EQ(read.mark, 0xF0);
    EXPECT_EQ(read.idCount, 1u);
    EXPECT_EQ(read.ids[0], 88u);
    EXPECT_EQ(read.sipAddress, "sip:a@b");
    EXPECT_EQ(read.sipFlag, 52);
    EXPECT_EQ(read.kind, 2);
}

TEST_F(GcpMessages, FreshJoinRequestKeepsTheDefaultsAcrossTheWire)
{
    GcpJoinRequestMessage fresh;
    RefPtr<NetMessage> back = Read(Write(fresh));
    ASSERT_TRUE(back);
    auto& read = static_cast<GcpJoinRequestMessage&>(*back);
    EXPECT_EQ(read.version, 8);
    EXPECT_EQ(read.sipAddress, "");
    EXPECT_EQ(read.sipFlag, 142);
    EXPECT_EQ(read.kind, 1);
    EXPECT_EQ(read.idCount, 0u);
}

TEST_F(GcpMessages, JoinDisconnectLayoutWithAndWithoutIds)
{
    struct Case
    {
        std::vector<uint32_t> ids;
    };
    for (const Case& c : {Case{{}}, Case{{5, 6}}})
    {
        GcpJoinDisconnectMessage message(0xCAFE, 17, "no");
        for (uint32_t id : c.ids)
            message.ids[message.idCount++] = id;
        Bytes expected;
        U32(expected, 0x00021009);
        U32(expected, 0xCAFE);
        U16(expected, 17);
        Text(expected, "no");
        U32(expected, 8 + 4 * static_cast<uint32_t>(c.ids.size())); // block length counts itself and n
        U32(expected, static_cast<uint32_t>(c.ids.size()));
        for (uint32_t id : c.ids)
            U32(expected, id);
        EXPECT_EQ(Write(message), expected) << c.ids.size();
        RefPtr<NetMessage> back = Read(expected);
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<GcpJoinDisconnectMessage&>(*back).idCount, c.ids.size());
    }
}

TEST_F(GcpMessages, RecordMessagesCarryJoinIdRecordAndBlock)
{
    struct Case
    {
        const char* what;
        GcpJoinRecordMessage* message;
        uint32_t type;
    };
    const Case cases[] = {
        {"join confirm", new GcpJoinConfirmMessage(0x11223344, Record(5)), 0x00031009},
        {"join announce", new GcpJoinAnnounceMessage(0x11223344, Record(5)), 0x00071009},
    };
    for (const Case& c : cases)
    {
        RefPtr<NetMessage> owner(c.message);
        Bytes expected;
        U32(expected, c.type);
        U32(expected, 0x11223344);
        UserInfo record = Record(5);
        Append(expected, Nested(record));
        U32(expected, 4);
        EXPECT_EQ(Write(*c.message), expected) << c.what;
        RefPtr<NetMessage> back = Read(expected);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(static_cast<GcpJoinRecordMessage&>(*back).record.GetId(), 5u) << c.what;
    }
}

TEST_F(GcpMessages, ConnectionAdditionCarriesNMinusOneIdsWithoutACount)
{
    GcpConnectionAdditionMessage addition(0x99, 0x1234, Record(3), 1);
    IceCandidateGroupList lists;
    IceCandidateList a, b;
    a.SetListId(1);
    b.SetListId(2);
    lists.AddList(a);
    lists.AddList(b);
    const uint32_t ids[] = {40, 50};
    addition.SetOtherMembers(lists, ids, 2);
    EXPECT_EQ(addition.groupSize, 3u);

    Bytes expected;
    U32(expected, 0x00041009);
    U32(expected, 0x99);
    U32(expected, 3);
    U32(expected, 0x1234);
    UserInfo sender = Record(3);
    Append(expected, Nested(sender));
    U32(expected, 1);
    U32(expected, 2);
    U32(expected, 1);
    U32(expected, 0);
    U32(expected, 2);
    U32(expected, 0);
    U32(expected, 40);
    U32(expected, 50);
    U32(expected, 4);
    EXPECT_EQ(Write(addition), expected);

    // A fresh addition: N = 1, no ids, an empty list.
    GcpConnectionAdditionMessage fresh(0x99, 0x1234, Record(3), 0);
    Bytes one;
    U32(one, 0x00041009);
    U32(one, 0x99);
    U32(one, 1);
    U32(one, 0x1234);
    Append(one, Nested(sender));
    U32(one, 0);
    U32(one, 0);
    U32(one, 4);
    EXPECT_EQ(Write(fresh), one);
    ASSERT_TRUE(Read(one));
}

TEST_F(GcpMessages, DataTransferNestsTheModuleMessageInItsSecondBlock)
{
    // A nested message of a module this program does not know: kept as the block's tail.
    Bytes inner;
    U32(inner, 0x00010777);
    U32(inner, 0xDEADBEEF);
    Bytes expected;
    U32(expected, 0x000E1009);
    U32(expected, 42);
    U32(expected, 7);
    U32(expected, 4);
    U32(expected, 4 + static_cast<uint32_t>(inner.size()));
    Append(expected, inner);
    RefPtr<NetMessage> back = Read(expected);
    ASSERT_TRUE(back);
    auto& data = static_cast<GcpDataTransferMessage&>(*back);
    EXPECT_EQ(data.GetSender(), 42u);
    EXPECT_EQ(data.GetSequence(), 7u);
    EXPECT_EQ(Write(data), expected);
    GcpDataTransferMessage fresh;
    EXPECT_EQ(fresh.GetSequence(), 0xFFFFFFFFu);
}

TEST_F(GcpMessages, CompressedDataTransferLayoutAndItsLimit)
{
    GcpCompressedDataTransferMessage pack(8, 9);
    pack.packing = 1;
    pack.payload = {1, 2, 3};
    Bytes expected;
    U32(expected, 0x00101009);
    U32(expected, 8);
    U32(expected, 9);
    U8(expected, 1);
    U32(expected, 3);
    Append(expected, {1, 2, 3});
    U32(expected, 4);
    EXPECT_EQ(Write(pack), expected);
    RefPtr<NetMessage> back = Read(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<GcpCompressedDataTransferMessage&>(*back).payload, (Bytes{1, 2, 3}));

    // 4001 payload bytes that are all there: still refused.
    Bytes big;
    U32(big, 0x00101009);
    U32(big, 8);
    U32(big, 9);
    U8(big, 1);
    U32(big, 4001);
    big.resize(big.size() + 4001, 0xAB);
    U32(big, 4);
    EXPECT_FALSE(Read(big));
}

// The delivery block of the data messages: empty for a transfer to every other member (the
// bytes above), the destination ids for one to some members, and with a relayer also the
// relayer's sequences; a count beyond its array is refused.
TEST_F(GcpMessages, TheDeliveryBlockNamesDestinationsAndARelayersSequences)
{
    GcpCompressedDataTransferMessage pack(8, 9);
    pack.packing = 1;
    pack.destinationIds[0] = 21;
    pack.destinationCount = 1;
    Bytes someMembers;
    U32(someMembers, 0x00101009);
    U32(someMembers, 8);
    U32(someMembers, 9);
    U8(someMembers, 1);
    U32(someMembers, 0);
    U32(someMembers, 12);
    U32(someMembers, 1);
    U32(someMembers, 21);
    EXPECT_EQ(Write(pack), someMembers);

    pack.relayer = 30;
    pack.relayedSequences[0] = 8;
    pack.relayedSequences[1] = 9;
    pack.relayedCount = 1;
    Bytes relayed;
    U32(relayed, 0x00101009);
    U32(relayed, 8);
    U32(relayed, 9);
    U8(relayed, 1);
    U32(relayed, 0);
    U32(relayed, 28);
    U32(relayed, 1);
    U32(relayed, 21);
    U32(relayed, 30);
    U32(relayed, 1);
    U32(relayed, 8);
    U32(relayed, 9);
    EXPECT_EQ(Write(pack), relayed);
    RefPtr<NetMessage> back = Read(relayed);
    ASSERT_TRUE(back);
    const auto& read = static_cast<GcpCompressedDataTransferMessage&>(*back);
    EXPECT_EQ(read.destinationCount, 1u);
    EXPECT_EQ(read.destinationIds[0], 21u);
    EXPECT_EQ(read.relayer, 30u);
    ASSERT_EQ(read.relayedCount, 1u);
    EXPECT_EQ(read.relayedSequences[1], 9u);

    GcpDataTransferMessage one(8, 9, RefPtr<NetMessage>());
    one.destinationIds[0] = 21;
    one.destinationIds[1] = 22;
    one.destinationCount = 2;
    Bytes data;
    U32(data, 0x000E1009);
    U32(data, 8);
    U32(data, 9);
    U32(data, 16);
    U32(data, 2);
    U32(data, 21);
    U32(data, 22);
    U32(data, 4);
    EXPECT_EQ(Write(one), data);

    // Fields read as 0 with a peer's bytes behind them in the block are written again, so that
    // those bytes keep their place and are not read as the fields the next time.
    Bytes zeroWithTail;
    U32(zeroWithTail, 0x00101009);
    U32(zeroWithTail, 8);
    U32(zeroWithTail, 9);
    U8(zeroWithTail, 1);
    U32(zeroWithTail, 0);
    U32(zeroWithTail, 20);
    U32(zeroWithTail, 0); // no destinations
    U32(zeroWithTail, 0); // no relayer
    U32(zeroWithTail, 0); // no relayed sequences
    U32(zeroWithTail, 0x7F7F7F7F);
    RefPtr<NetMessage> zeroRead = Read(zeroWithTail);
    ASSERT_TRUE(zeroRead);
    EXPECT_EQ(static_cast<GcpCompressedDataTransferMessage&>(*zeroRead).destinationCount, 0u);
    EXPECT_EQ(Write(*zeroRead), zeroWithTail);

    Bytes tooMany;
    U32(tooMany, 0x000E1009);
    U32(tooMany, 8);
    U32(tooMany, 9);
    U32(tooMany, 8 + 4 * 21);
    U32(tooMany, 21);
    tooMany.resize(tooMany.size() + 4 * 21, 1);
    U32(tooMany, 4);
    EXPECT_FALSE(Read(tooMany));
}

TEST_F(GcpMessages, MalformedMessagesAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b; // 21 member ids in a disconnect
        U32(b, 0x00021009);
        U32(b, 1);
        U16(b, 1);
        Text(b, "");
        U32(b, 8 + 21 * 4);
        U32(b, 21);
        for (int i = 0; i < 21; ++i)
            U32(b, static_cast<uint32_t>(i + 1));
        cases.push_back({"21 ids", b});
    }
    {
        Bytes b; // a count past the data
        U32(b, 0x00021009);
        U32(b, 1);
        U16(b, 1);
        Text(b, "");
        U32(b, 12);
        U32(b, 2);
        U32(b, 1);
        cases.push_back({"ids past the block", b});
    }
    for (uint32_t n : {0u, 22u})
    {
        Bytes b; // a connection addition with group size 0 or 22
        U32(b, 0x00041009);
        U32(b, 1);
        U32(b, n);
        U32(b, 2);
        UserInfo record = Record(3);
        Append(b, Nested(record));
        U32(b, 0);
        U32(b, 0);
        b.resize(b.size() + 4 * 21, 0);
        U32(b, 4);
        cases.push_back({n == 0 ? "group size 0" : "group size 22", b});
    }
    {
        Bytes b; // a block length past the end
        U32(b, 0x000B1009);
        U32(b, 1);
        U32(b, 100);
        cases.push_back({"block past the end", b});
    }
    {
        Bytes b; // a pack whose byte count runs past the data
        U32(b, 0x00101009);
        U32(b, 1);
        U32(b, 2);
        U8(b, 1);
        U32(b, 50);
        U32(b, 4);
        cases.push_back({"pack count past the data", b});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.what;
}

TEST_F(GcpMessages, FactoryHasTheSixteenNumbersAndNoOthers)
{
    for (uint16_t number = 1; number <= 16; ++number)
    {
        NetMessageCreator creator = NetMessageRegistry::Find(MakeMessageType(number, ModuleId::Gcp));
        ASSERT_NE(creator, nullptr) << number;
        RefPtr<NetMessage> message(creator());
        EXPECT_EQ(message->GetType(), MakeMessageType(number, ModuleId::Gcp)) << number;
    }
    EXPECT_EQ(NetMessageRegistry::Find(MakeMessageType(0, ModuleId::Gcp)), nullptr);
    EXPECT_EQ(NetMessageRegistry::Find(MakeMessageType(17, ModuleId::Gcp)), nullptr);
}
