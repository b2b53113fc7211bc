// Guards the call payload: the letter encoding and its inverse, the payload's wire form with
// its version and extensible block, the size limits, and cutting a candidate list that does
// not fit instead of sending it empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mods/sip/sip_payload.h"

namespace
{

using Bytes = std::vector<uint8_t>;

IceCandidate Candidate(uint32_t address, uint16_t port, const std::string& id)
{
    sockaddr_in endpoint = MakeIPv4Address(address, port);
    return IceCandidate(endpoint, id, 2130706431u, "host", endpoint, 1);
}

IceCandidateList Candidates(int count)
{
    IceCandidateList list;
    list.SetListId(0x12345678);
    for (int i = 0; i < count; ++i)
        list.AddCandidate(Candidate(0x0A000001 + i, 5530 + i, std::to_string(i + 1)));
    return list;
}

Bytes Written(SipPayload& payload)
{
    Bytes buffer(4096);
    const uint8_t* end = payload.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_NE(end, nullptr);
    buffer.resize(end ? static_cast<size_t>(end - buffer.data()) : 0);
    return buffer;
}

std::string Letters(const Bytes& bytes)
{
    return EncodePayloadLetters(bytes.data(), bytes.size());
}

void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(SipPayloadLetters, EncodesEachByteAsTwoLetters)
{
    const struct
    {
        Bytes bytes;
        std::string letters;
    } cases[] = {
        {{0x00}, "AA"},
        {{0x0F}, "AP"},
        {{0xF0}, "PA"},
        {{0xFF}, "PP"},
        {{0x02, 0x00, 0x00, 0x00}, "ACAAAAAA"},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EncodePayloadLetters(c.bytes.data(), c.bytes.size()), c.letters);
        Bytes decoded;
        ASSERT_TRUE(DecodePayloadLetters(c.letters.data(), c.letters.size(), decoded));
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(SipPayloadLetters, DecodesOddLengthsLowerCaseAndOtherCharacters)
{
    const struct
    {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"ACA", {0x02}},                            // a last single letter is ignored
        {"ac", {0x02}},                             // lower case like upper case
        {"pP", {0xFF}},  {"Q", {}}, {"QR", {0x01}}, // any other character counts its code minus 65, modulo 16
        {"09", {0xF8}},                             // '0' = 48: (47 & 15) = 15; '9' = 57: (56 & 15) = 8
    };
    for (const auto& c : cases)
    {
        Bytes decoded;
        ASSERT_TRUE(DecodePayloadLetters(c.text.data(), c.text.size(), decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes) << c.text;
    }
}

TEST(SipPayloadLetters, RefusesABodyLongerThanTheDecodeBufferBeforeDecoding)
{
    const std::string atLimit(2 * kSipPayloadDecodeBytes, 'A');
    Bytes decoded;
    ASSERT_TRUE(DecodePayloadLetters(atLimit.data(), atLimit.size(), decoded));
    EXPECT_EQ(decoded.size(), kSipPayloadDecodeBytes);

    const std::string oneLetterMore = atLimit + "A"; // the odd letter is ignored: still fits
    EXPECT_TRUE(DecodePayloadLetters(oneLetterMore.data(), oneLetterMore.size(), decoded));

    for (size_t length : {2 * kSipPayloadDecodeBytes + 2, size_t(100000)})
    {
        const std::string tooLong(length, 'B');
        decoded.assign(3, 7);
        EXPECT_FALSE(DecodePayloadLetters(tooLong.data(), tooLong.size(), decoded)) << length;
        EXPECT_TRUE(decoded.empty());
        SipPayloadInvite payload;
        std::string why;
        EXPECT_FALSE(ReadPayloadBody(tooLong.data(), tooLong.size(), payload, why));
        EXPECT_NE(why.find("longer"), std::string::npos) << why;
    }
}

TEST(SipPayloadWire, WritesVersionBlockAndCandidates)
{
    SipPayloadOk payload;
    payload.SetCandidates(Candidates(2));
    const Bytes bytes = Written(payload);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{2, 0, 0, 0}));
    const uint32_t blockLength =
        bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    EXPECT_EQ(blockLength, bytes.size() - 4); // the block runs to the end and counts its own length
    EXPECT_EQ(Letters(bytes).compare(0, 8, "ACAAAAAA"), 0);

    SipPayloadInvite read;
    std::string why;
    const std::string body = Letters(bytes);
    ASSERT_TRUE(ReadPayloadBody(body.data(), body.size(), read, why)) << why;
    const IceCandidateList got = read.GetCandidates();
    EXPECT_EQ(got.GetListId(), 0x12345678u);
    ASSERT_EQ(got.GetCount(), 2);
    EXPECT_TRUE(got.GetCandidate(0).IsEqual(Candidates(2).GetCandidate(0)));
    EXPECT_TRUE(got.GetCandidate(1).IsEqual(Candidates(2).GetCandidate(1)));
}

// Reads a payload built from a modified wire form.
class SipPayloadRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SipPayload payload;
        payload.SetCandidates(Candidates(1));
        bytes = Written(payload);
    }
    bool Read(const Bytes& wire, SipPayload& payload)
    {
        const std::string body = Letters(wire);
        std::string why;
        return ReadPayloadBody(body.data(), body.size(), payload, why);
    }
    Bytes bytes;
};

TEST_F(SipPayloadRead, AcceptsVersionsUpToTwoIncludingNegativeOnes)
{
    const struct
    {
        uint32_t version;
        bool accepted;
    } cases[] = {{1, true},           {2, true},           {3, false},
                 {0x7FFFFFFF, false}, {0x80000000u, true}, {0xFFFFFFFFu, true}};
    for (const auto& c : cases)
    {
        Bytes wire = bytes;
        PutU32(wire, 0, c.version);
        SipPayload payload;
        EXPECT_EQ(Read(wire, payload), c.accepted) << c.version;
    }
}

TEST_F(SipPayloadRead, KeepsExtraBlockBytesButRefusesBytesAfterTheBlock)
{
    Bytes extended = bytes;
    extended.insert(extended.end(), {9, 9, 9});
    PutU32(extended, 4, static_cast<uint32_t>(extended.size() - 4));
    SipPayload payload;
    ASSERT_TRUE(Read(extended, payload));
    EXPECT_EQ(payload.GetCandidates().GetCount(), 1);

    Bytes trailing = bytes;
    trailing.push_back(0);
    EXPECT_FALSE(Read(trailing, payload));
}

TEST_F(SipPayloadRead, AnEmptyBlockGivesAnEmptyList)
{
    const Bytes wire = {2, 0, 0, 0, 4, 0, 0, 0};
    SipPayload payload;
    ASSERT_TRUE(Read(wire, payload));
    EXPECT_EQ(payload.GetCandidates().GetCount(), 0);
}

TEST_F(SipPayloadRead, RefusesMalformedForms)
{
    std::vector<Bytes> cases;
    cases.push_back({});                       // empty body
    cases.push_back({2, 0, 0});                // shorter than the version
    cases.push_back({2, 0, 0, 0});             // no block
    cases.push_back({2, 0, 0, 0, 3, 0, 0, 0}); // block length below 4
    Bytes longBlock = bytes;
    PutU32(longBlock, 4, static_cast<uint32_t>(bytes.size())); // one byte past the end
    cases.push_back(longBlock);
    Bytes hugeCount = bytes;
    PutU32(hugeCount, 12, 0x7FFFFFFF); // a candidate count that cannot fit
    cases.push_back(hugeCount);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SipPayload payload;
        EXPECT_FALSE(Read(cases[i], payload)) << "case " << i;
    }
}

TEST(SipPayloadBody, CutsACandidateListThatDoesNotFitToWhatFits)
{
    const IceCandidateList many = Candidates(40);
    int dropped = -1;
    const std::string body = BuildPayloadBody(many, SipPayloadOk::kCapacityBytes, &dropped);
    ASSERT_FALSE(body.empty());
    EXPECT_GT(dropped, 0);
    EXPECT_LE(body.size(), 2u * SipPayloadOk::kCapacityBytes);

    SipPayloadOk read;
    std::string why;
    ASSERT_TRUE(ReadPayloadBody(body.data(), body.size(), read, why)) << why;
    const IceCandidateList got = read.GetCandidates();
    EXPECT_EQ(got.GetCount(), 40 - dropped);
    ASSERT_GT(got.GetCount(), 0);
    // The most preferred candidates (the front of the list) are the ones kept.
    for (int i = 0; i < got.GetCount(); ++i)
        EXPECT_TRUE(got.GetCandidate(i).IsEqual(many.GetCandidate(i)));
    // One more candidate would not have fitted.
    IceCandidateList oneMore = got;
    oneMore.AddCandidate(many.GetCandidate(got.GetCount()));
    int droppedAgain = 0;
    BuildPayloadBody(oneMore, SipPayloadOk::kCapacityBytes, &droppedAgain);
    EXPECT_EQ(droppedAgain, 1);

    // The INVITE's larger buffer holds more of them.
    int droppedInvite = 0;
    BuildPayloadBody(many, SipPayloadInvite::kCapacityBytes, &droppedInvite);
    EXPECT_LT(droppedInvite, dropped);

    int none = -1;
    EXPECT_FALSE(BuildPayloadBody(Candidates(2), SipPayloadOk::kCapacityBytes, &none).empty());
    EXPECT_EQ(none, 0);
}

} // namespace
