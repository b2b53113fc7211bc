// Guards the ICE messages on the wire: their layouts, the factory's number table, raw
// datagrams sent unchanged, and refusal of truncated or unknown messages.
#include "mods/ice/ice_messages.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "ice_test_support.h"

namespace
{
using namespace ice_test;
// WriteTo returns the position just after the last byte it wrote, so the distance to the buffer's
// start is the length of the message. A null return is recorded as a failure and gives an empty
// vector.
std::vector<uint8_t> Write(Serializable& object)
{
    std::vector<uint8_t> buffer(4096);
    uint8_t* end = object.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_NE(end, nullptr);
    buffer.resize(end ? static_cast<size_t>(end - buffer.data()) : 0);
    return buffer;
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    // The low byte comes first: 05 10 13 00 reads as 0x131005. The top byte is cast before its
    // shift because a byte of 0x80 or more would otherwise move into the sign bit of an int. The
    // caller must make sure that at + 3 lies inside the vector.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
} // namespace

TEST(IceMessages, OfferAndAnswerShareOneLayout)
{
    struct Case
    {
        const char* what;
        // The message number stands above the low 16 bits: 0x131005 holds 0x13, which is 19, and
        // 0x141005 holds 20.
        uint32_t type;
    } cases[] = {{"offer", 0x131005}, {"answer", 0x141005}};
    for (const Case& c : cases)
    {
        IceCandidatesMessage message(c.type);
        message.joinId = 0xA1B2C3D4;
        message.candidates.SetListId(0x12345);
        message.candidates.AddCandidate(
            IceCandidate(Endpoint("10.0.0.5", 5530), "1", 0x7EFFFFFF, "host", Endpoint("0.0.0.0", 1000), 1));
        message.memberId = 7;
        std::vector<uint8_t> bytes = Write(message);
        EXPECT_EQ(ReadU32(bytes, 0), c.type) << c.what;
        EXPECT_EQ(ReadU32(bytes, 4), 0xA1B2C3D4u) << c.what;
        EXPECT_EQ(ReadU32(bytes, 8), 0x12345u) << c.what; // list id
        EXPECT_EQ(ReadU32(bytes, 12), 1u) << c.what;      // candidate count
        // member id, then an empty dynamic block (length 4)
        EXPECT_EQ(ReadU32(bytes, bytes.size() - 8), 7u) << c.what;
        // Both trailing words are found from the end, so the test needs no knowledge of how long a
        // written candidate is. The block length counts its own four bytes, which is why an empty
        // block holds 4 and not 0.
        EXPECT_EQ(ReadU32(bytes, bytes.size() - 4), 4u) << c.what;
    }
}

TEST(IceMessages, FactoryBuildsEveryNumberAndRefusesOthers)
{
    IceMessageFactory factory;
    for (uint16_t number = 1; number <= 22; ++number)
    {
        std::vector<uint8_t> bytes;
        if (number == IceMessageNumber::Offer || number == IceMessageNumber::Answer)
        {
            IceCandidatesMessage message(MakeMessageType(number, ModuleId::Ice));
            bytes = Write(message);
        }
        else if (number == IceMessageNumber::RemoteCandidate)
        {
            IceRemoteCandidateMessage message;
            bytes = Write(message);
        }
        else if (number == IceMessageNumber::StunIncoming)
        {
            StunIncomingMessage message;
            bytes = Write(message);
        }
        else
        {
            uint32_t type = MakeMessageType(number, ModuleId::Ice);
            // The remaining numbers are built from the bare type word, low byte first. Number 1
            // gives 05 10 01 00.
            bytes = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                     static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
        }
        // A new pointer for each number, so a message left from the previous round cannot pass for
        // a result of this one.
        RefPtr<NetMessage> out;
        factory.Create(out, bytes.data(), static_cast<int32_t>(bytes.size()), number);
        ASSERT_TRUE(out) << number;
        if (number == IceMessageNumber::StunBindingRequest)
        {
            EXPECT_EQ(out->GetType(), 0x1007u); // a raw outgoing datagram
        }
        else
        {
            EXPECT_EQ(out->GetType(), MakeMessageType(number, ModuleId::Ice)) << number;
        }
    }
    RefPtr<NetMessage> out;
    // The type word 0x171005 carries number 23, one above the last number the loop builds.
    uint8_t bytes[4] = {0x05, 0x10, 0x17, 0x00};
    factory.Create(out, bytes, 4, 23);
    EXPECT_FALSE(out);
    factory.Create(out, bytes, 4, 0); // number from the type word: 23
    EXPECT_FALSE(out);
}

TEST(IceMessages, TruncatedAnswerIsRefused)
{
    IceAnswerMessage message;
    message.joinId = 5;
    message.candidates.SetListId(9);
    message.candidates.AddCandidate(
        IceCandidate(Endpoint("10.0.0.5", 5530), "1", 1, "host", Endpoint("0.0.0.0", 0), 1));
    std::vector<uint8_t> bytes = Write(message);
    IceMessageFactory factory;
    // Each proper prefix is tried, from no bytes at all up to one byte short of the whole message.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        RefPtr<NetMessage> out;
        factory.Create(out, bytes.data(), static_cast<int32_t>(cut), IceMessageNumber::Answer);
        EXPECT_FALSE(out) << cut;
    }
    RefPtr<NetMessage> out;
    // The same bytes at full length are accepted, which shows that the refusals above came from
    // the cut and not from the contents.
    factory.Create(out, bytes.data(), static_cast<int32_t>(bytes.size()), IceMessageNumber::Answer);
    ASSERT_TRUE(out);
    const auto* read = static_cast<const IceAnswerMessage*>(out.Get());
    EXPECT_EQ(read->joinId, 5u);
    EXPECT_EQ(read->candidates.GetListId(), 9u);
    ASSERT_EQ(read->candidates.GetCount(), 1);
    // The port is held in network byte order, as sockaddr_in requires, and must be converted
    // before it is compared.
    EXPECT_EQ(ntohs(read->candidates.GetCandidate(0).GetAddress().sin_port), 5530);
}

TEST(IceMessages, AnswerFromANewerPeerKeepsItsBlockContents)
{
    IceAnswerMessage message;
    std::vector<uint8_t> bytes = Write(message);
    // Grow the dynamic block by two bytes a newer peer would send.
    bytes[bytes.size() - 4] = 6;
    // The length is raised before the bytes are appended because its position is counted from the
    // end: after the appends, size() - 4 would point two bytes further on.
    bytes.push_back(0xAB);
    bytes.push_back(0xCD);
    IceAnswerMessage read;
    ASSERT_NE(read.ReadFrom(bytes.data(), static_cast<int32_t>(bytes.size()), false), nullptr);
    // Writing the message again must give the two unknown bytes and the length 6 back, so a
    // relayed message loses nothing.
    EXPECT_EQ(Write(read), bytes);
}

TEST(IceMessages, RemoteCandidateLayout)
{
    IceRemoteCandidateMessage message;
    message.listId = 0x01020304;
    std::vector<uint8_t> bytes = Write(message);
    // The type word 0x151005 and then the list id, both low byte first. The four different bytes
    // of 0x01020304 would show a wrong order.
    const std::vector<uint8_t> expected = {0x05, 0x10, 0x15, 0x00, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(IceMessages, OutgoingDatagramIsWrittenUnchanged)
{
    StunOutgoingMessage message;
    // A complete STUN binding request without attributes: type 0x0001, length 0, the magic cookie
    // 0x2112A442 and a transaction id of twelve bytes, 20 bytes together.
    const uint8_t datagram[] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1,  2,
                                3,    4,    5,    6,    7,    8,    9,    10,   11, 12};
    ASSERT_TRUE(message.SetDatagram(datagram, sizeof(datagram)));
    EXPECT_EQ(message.GetModuleId(), ModuleId::RawDatagram);
    EXPECT_EQ(Write(message), std::vector<uint8_t>(datagram, datagram + sizeof(datagram)));
    std::vector<uint8_t> tooBig(kMaxStunDatagramBytes + 1);
    EXPECT_FALSE(message.SetDatagram(tooBig.data(), static_cast<int32_t>(tooBig.size())));
    // The refused datagram also clears the accepted one, so the message cannot go on to send old
    // contents.
    EXPECT_TRUE(message.GetDatagram().empty());
}
