// Guards the STUN kit's wire form: requests as servers expect them, answers that real
// clients read, and the refusal of every malformed or hostile datagram.
#include "mods/ice/stun_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{
// Runs the encoder into a buffer of the kit's full size and cuts it to the returned length. A
// refused message gives length 0 and so an empty vector, which is why callers assert the size
// before they index into the bytes.
std::vector<uint8_t> Encode(const StunMessage& message)
{
    std::vector<uint8_t> buffer(kStunEncodeBufferSize);
    size_t length = StunEncodeMessage(message, buffer.data(), buffer.size());
    buffer.resize(length);
    return buffer;
}

// Turns a hex literal into bytes. Characters other than 0-9 and a-f are skipped, so spaces can
// group the fields: "0001 2112" gives 00 01 21 12. Uppercase digits are skipped too and would
// shift everything behind them, so keep the literals in lowercase.
std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p)
    {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else
            continue;
        value = value * 16 + static_cast<unsigned>(d);
        // A byte is stored only after its second digit, so a lone digit at the end of the text is
        // dropped.
        if (++digits == 2)
        {
            bytes.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

// Packs an address with its first octet in the top byte: Ip(127, 0, 0, 1) is 0x7F000001, whatever
// the machine's byte order.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // The casts come before the shifts because a plain uint8_t is promoted to a signed int, where
    // 192 << 24 no longer fits.
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}
} // namespace

// The 28 bytes are the 20-byte header plus one attribute with a 4-byte header and a 4-byte value.
// The length field at bytes 2 and 3 leaves out the header and therefore reads 8.
TEST(StunBindingRequest, ServerRequestIs28BytesWithCookieAndOneZeroChangeRequest)
{
    StunMessage request;
    ASSERT_TRUE(StunBuildBindingRequest(request, nullptr, 0, false, false));
    std::vector<uint8_t> bytes = Encode(request);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x08);
    EXPECT_EQ(bytes[4], 0x21);
    EXPECT_EQ(bytes[5], 0x12);
    EXPECT_EQ(bytes[6], 0xA4);
    EXPECT_EQ(bytes[7], 0x42);
    // Type 3, length 4, then flags of zero: the attribute must be sent even when neither change is
    // asked for.
    const uint8_t changeRequest[] = {0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(bytes.data() + 20, changeRequest, sizeof(changeRequest)));
}

// The username adds a 4-byte attribute header and 4 bytes of value to the 28 bytes of a plain
// request. Reading the message back shows that the name is kept as raw bytes in their given order.
TEST(StunBindingRequest, CheckWithFourByteUsernameIs36Bytes)
{
    const uint8_t username[] = {0x78, 0x56, 0x34, 0x12};
    StunMessage request;
    ASSERT_TRUE(StunBuildBindingRequest(request, username, sizeof(username), false, false));
    std::vector<uint8_t> bytes = Encode(request);
    ASSERT_EQ(bytes.size(), 36u);
    StunMessage parsed;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), parsed));
    ASSERT_TRUE(parsed.hasUsername);
    EXPECT_EQ(parsed.username, std::vector<uint8_t>(username, username + 4));
    EXPECT_TRUE(parsed.hasChangeRequest);
    EXPECT_EQ(parsed.changeRequestFlags, 0u);
    EXPECT_EQ(parsed.transactionId, request.transactionId);
}

TEST(StunBindingRequest, ChangeFlagsAreEncoded)
{
    struct Case
    {
        bool ip, port;
        // The change of address is bit value 4 and the change of port is 2, so asking for both
        // gives 6. Trying all four combinations catches swapped bits.
        uint32_t flags;
    } cases[] = {{false, false, 0}, {true, false, 4}, {false, true, 2}, {true, true, 6}};
    for (const Case& c : cases)
    {
        StunMessage request;
        ASSERT_TRUE(StunBuildBindingRequest(request, nullptr, 0, c.ip, c.port));
        std::vector<uint8_t> bytes = Encode(request);
        StunMessage parsed;
        ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), parsed));
        EXPECT_EQ(parsed.changeRequestFlags, c.flags) << c.ip << c.port;
    }
}

// The cookie is the same in each request, so only the 12 bytes behind it can tell two requests
// apart. One repeat among the 200 ids would leave the set smaller than 200; with 96 random bits
// that does not happen by chance.
TEST(StunBindingRequest, TransactionIdsAreFreshRandomBytesBehindTheCookie)
{
    std::set<StunResponseId> seen;
    for (int i = 0; i < 200; ++i)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, false, false);
        EXPECT_TRUE(request.HasMagicCookie());
        seen.insert(request.GetResponseId());
    }
    EXPECT_EQ(seen.size(), 200u);
}

// The buffer is one byte longer than the limit, so the same data tests both sides of the edge:
// exactly the limit is accepted, one byte more is refused.
TEST(StunBindingRequest, UsernameLimit)
{
    std::vector<uint8_t> name(kStunMaxUsernameLength + 1, 'a');
    StunMessage request;
    EXPECT_TRUE(StunBuildBindingRequest(request, name.data(), kStunMaxUsernameLength, false, false));
    EXPECT_FALSE(StunBuildBindingRequest(request, name.data(), name.size(), false, false));
}

// RFC 5769 section 2.2, the sample IPv4 response: SOFTWARE with padding, XOR-MAPPED-ADDRESS,
// MESSAGE-INTEGRITY and FINGERPRINT (the last two are skipped by the kit).
TEST(StunParse, Rfc5769SampleResponse)
{
    // The header length 0x3c is 60: 16 bytes for the padded software name, 12 for the address, 24
    // and 8 for the last two attributes. The name has length 11 and one padding byte, 0x20, which
    // must not appear in the parsed text.
    std::vector<uint8_t> bytes = Hex("0101003c 2112a442 b7e7a701 bc34d686 fa87dfae"
                                     "8022000b 74657374 20766563 746f7220"
                                     "00200008 0001a147 e112a643"
                                     "00080014 2b91f599 fd9e90c3 8c7489f9 2af9ba53 f06be7d7"
                                     "80280004 c07d4c96");
    StunMessage message;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), message));
    EXPECT_EQ(message.type, kStunBindingResponse);
    ASSERT_TRUE(message.hasXorMappedAddress);
    // Undoing the XOR with the cookie: port 0xa147 ^ 0x2112 = 0x8055 = 32853, and address
    // 0xe112a643 ^ 0x2112a442 = 0xc0000201 = 192.0.2.1.
    EXPECT_EQ(message.xorMappedAddress, (StunEndpoint{Ip(192, 0, 2, 1), 32853}));
    EXPECT_FALSE(message.hasMappedAddress);
    ASSERT_TRUE(message.hasServer);
    EXPECT_EQ(message.server, "test vector");
    StunEndpoint mapped;
    ASSERT_TRUE(message.GetMappedEndpoint(mapped));
    EXPECT_EQ(mapped.ToString(), "192.0.2.1:32853");
    // The response id is the transaction id without the cookie, so it starts at byte 8 of the
    // datagram.
    const uint8_t id[12] = {0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae};
    EXPECT_EQ(0, memcmp(message.GetResponseId().data(), id, 12));
}

// Some NATs rewrite plain addresses they find in a payload, which the XOR form hides from them.
// When both attributes are present and differ, the XOR value must therefore win, and the plain one
// serves only when it stands alone.
TEST(StunParse, MappedEndpointPrefersXorMappedWhenTheyDiffer)
{
    struct Case
    {
        bool mapped, xorMapped;
        StunEndpoint mappedValue, xorValue;
        bool found;
        StunEndpoint expected;
    };
    StunEndpoint a{Ip(10, 1, 2, 3), 4000};
    StunEndpoint b{Ip(198, 51, 100, 7), 61000};
    Case cases[] = {
        {true, true, a, a, true, a},   {true, true, a, b, true, b},       {false, true, {}, b, true, b},
        {true, false, a, {}, true, a}, {false, false, {}, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        StunMessage message;
        message.type = kStunBindingResponse;
        message.hasMappedAddress = c.mapped;
        message.mappedAddress = c.mappedValue;
        message.hasXorMappedAddress = c.xorMapped;
        message.xorMappedAddress = c.xorValue;
        // Each message goes over the wire form first, so the has flags checked here are those the
        // parser set, not those assigned above.
        std::vector<uint8_t> bytes = Encode(message);
        StunMessage parsed;
        ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), parsed));
        StunEndpoint mapped;
        EXPECT_EQ(parsed.GetMappedEndpoint(mapped), c.found);
        // With no address found, only the false result counts; what is left in the output is not
        // part of the contract.
        if (c.found)
        {
            EXPECT_EQ(mapped, c.expected);
        }
    }
}

TEST(StunParse, XorMappedAddressWireForm)
{
    StunMessage message;
    message.type = kStunBindingResponse;
    message.hasXorMappedAddress = true;
    message.xorMappedAddress = StunEndpoint{Ip(127, 0, 0, 1), 5530};
    std::vector<uint8_t> bytes = Encode(message);
    // 20 bytes of header, 4 of attribute header and 8 of value: a zero byte, the family, the port
    // and the address.
    ASSERT_EQ(bytes.size(), 32u);
    // port 5530 ^ 0x2112, address 0x7F000001 ^ 0x2112A442
    const uint8_t attribute[] = {0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0x34, 0x88, 0x5E, 0x12, 0xA4, 0x43};
    EXPECT_EQ(0, memcmp(bytes.data() + 20, attribute, sizeof(attribute)));
}

// Sets all the optional fields at once, with a different address and port in each, so that an
// attribute written or read as another one shows up as a wrong value. Ports 0 and 65535 cover both
// ends of the range.
TEST(StunParse, EveryAttributeRoundTrips)
{
    StunMessage message;
    message.type = kStunBindingResponse;
    // Fills the whole id, so its first four bytes are practically never the cookie. The XOR
    // address must still come back unchanged, which holds only if encoder and parser use the same
    // key.
    StunRandomBytes(message.transactionId.data(), message.transactionId.size());
    message.hasMappedAddress = true;
    message.mappedAddress = {Ip(1, 2, 3, 4), 1};
    message.hasResponseAddress = true;
    message.responseAddress = {Ip(5, 6, 7, 8), 2};
    message.hasChangeRequest = true;
    message.changeRequestFlags = 6;
    message.hasSourceAddress = true;
    message.sourceAddress = {Ip(9, 10, 11, 12), 3};
    message.hasChangedAddress = true;
    message.changedAddress = {Ip(13, 14, 15, 16), 65535};
    message.hasUsername = true;
    message.username = {1, 2, 3, 4, 5}; // needs padding
    message.hasErrorCode = true;
    message.errorCode = 420;
    message.errorReason = "Unknown";
    message.hasXorMappedAddress = true;
    message.xorMappedAddress = {Ip(255, 255, 255, 255), 0};
    message.hasServer = true;
    message.server = "abc";
    message.hasOtherAddress = true;
    message.otherAddress = {Ip(17, 18, 19, 20), 4};
    std::vector<uint8_t> bytes = Encode(message);
    // Needed before the next check, since a refused message has size 0 and 0 % 4 is 0 as well.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 4, 0u);
    StunMessage parsed;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), parsed));
    EXPECT_EQ(parsed.transactionId, message.transactionId);
    EXPECT_EQ(parsed.mappedAddress, message.mappedAddress);
    EXPECT_EQ(parsed.responseAddress, message.responseAddress);
    EXPECT_EQ(parsed.changeRequestFlags, 6u);
    EXPECT_EQ(parsed.sourceAddress, message.sourceAddress);
    EXPECT_EQ(parsed.changedAddress, message.changedAddress);
    // Five bytes must come back as five: the padding up to the next multiple of 4 is not part of
    // the value.
    EXPECT_EQ(parsed.username, message.username);
    EXPECT_EQ(parsed.errorCode, 420);
    EXPECT_EQ(parsed.errorReason, "Unknown");
    EXPECT_EQ(parsed.xorMappedAddress, message.xorMappedAddress);
    EXPECT_EQ(parsed.server, "abc");
    EXPECT_EQ(parsed.otherAddress, message.otherAddress);
}

TEST(StunParse, ChangedEndpointFallsBackToOtherAddress)
{
    struct Case
    {
        const char* what;
        bool changed, other;
        StunEndpoint changedValue, otherValue;
        bool found;
        StunEndpoint expected;
    };
    StunEndpoint a{Ip(127, 0, 0, 2), 3479};
    StunEndpoint b{Ip(127, 0, 0, 3), 3480};
    Case cases[] = {
        {"changed address wins", true, true, a, b, true, a},
        {"other address alone", false, true, {}, b, true, b},
        {"zero changed address falls back", true, true, {0, 3479}, b, true, b},
        {"neither", false, false, {}, {}, false, {}},
        {"only a zero address", true, false, {0, 5530}, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        StunMessage message;
        message.hasChangedAddress = c.changed;
        message.changedAddress = c.changedValue;
        message.hasOtherAddress = c.other;
        message.otherAddress = c.otherValue;
        StunEndpoint changed;
        EXPECT_EQ(message.GetChangedEndpoint(changed), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ(changed, c.expected) << c.what;
        }
    }
}

TEST(StunParse, FirstOfRepeatedAttributesCounts)
{
    std::vector<uint8_t> bytes = Hex("01010018 2112a442 000000000000000000000000"
                                     "00010008 00010001 01020304"
                                     "00010008 00010002 05060708");
    StunMessage message;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), message));
    EXPECT_EQ(message.mappedAddress, (StunEndpoint{Ip(1, 2, 3, 4), 1}));
}

TEST(StunParse, UnknownAttributesAndIpv6AddressesAreSkipped)
{
    std::vector<uint8_t> bytes = Hex("0101002c 2112a442 000000000000000000000000"
                                     "7fff0003 aabbcc00"
                                     "00010014 00020001 00000000000000000000000000000001"
                                     "00010008 00010009 0a000001");
    StunMessage message;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), message));
    ASSERT_TRUE(message.hasMappedAddress);
    EXPECT_EQ(message.mappedAddress, (StunEndpoint{Ip(10, 0, 0, 1), 9}));
}

// The value ends after 2 bytes and the header length is 6, without padding. Since the length
// matches the datagram, the parser must not insist on a multiple of 4 at the end.
TEST(StunParse, LastAttributeWithoutPaddingIsAccepted)
{
    std::vector<uint8_t> bytes = Hex("00010006 2112a442 000000000000000000000000 00060002 abcd");
    StunMessage message;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), message));
    EXPECT_EQ(message.username, (std::vector<uint8_t>{0xab, 0xcd}));
}

TEST(StunParse, RefusesMalformedDatagrams)
{
    // From the 7-byte address on, the header length matches the bytes that follow, padding
    // included, so the refusal has to come from the rule for that attribute and not from the
    // length check. A new row should keep to this.
    struct Case
    {
        const char* what;
        const char* hex;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", "0001 0000 2112a442 0000000000000000000000"},
        {"length says more than the datagram", "00010004 2112a442 000000000000000000000000"},
        {"length says less than the datagram",
         "00010000 2112a442 000000000000000000000000 00030004 00000000"},
        {"top bits of the type set", "c0010000 2112a442 000000000000000000000000"},
        {"attribute header cut off", "00010002 2112a442 000000000000000000000000 0003"},
        {"attribute longer than the message", "00010008 2112a442 000000000000000000000000 00030008 00000000"},
        {"attribute length 0xffff", "00010008 2112a442 000000000000000000000000 0006ffff 00000000"},
        {"address of 7 bytes", "0101000c 2112a442 000000000000000000000000 00010007 00010001 010203 00"},
        {"address of 12 bytes",
         "01010010 2112a442 000000000000000000000000 0001000c 00010001 01020304 00000000"},
        {"address family 3", "0101000c 2112a442 000000000000000000000000 00010008 00030001 01020304"},
        {"ipv6 address of 8 bytes", "0101000c 2112a442 000000000000000000000000 00200008 00020001 01020304"},
        {"address shorter than its family field",
         "01010008 2112a442 000000000000000000000000 00040002 0001 0000"},
        {"change request of 3 bytes", "00010008 2112a442 000000000000000000000000 00030003 000000 00"},
        {"change request of 8 bytes",
         "0001000c 2112a442 000000000000000000000000 00030008 00000000 00000000"},
        {"error code of 3 bytes", "01110008 2112a442 000000000000000000000000 00090003 000004 00"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Hex(c.hex);
        StunMessage message;
        // Made anew for each case, so that a reason left by an earlier row cannot pass for this
        // one.
        std::string reason;
        EXPECT_FALSE(StunParseMessage(bytes.data(), bytes.size(), message, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    StunMessage message;
    // A null pointer with a plausible size must be refused before the header is read.
    EXPECT_FALSE(StunParseMessage(nullptr, 20, message));
}

// The loop stops one byte short of the full answer, the only length that is valid. Below 20 bytes
// the header is incomplete; from there on its length field promises more than was received.
TEST(StunParse, EveryTruncationOfAValidMessageIsRefused)
{
    StunMessage request;
    const uint8_t username[] = {1, 2, 3, 4};
    StunBuildBindingRequest(request, username, 4, false, false);
    StunMessage answer;
    StunServerDescription server{{0, 5530}, {0, 5530}};
    ASSERT_TRUE(StunBuildBindingAnswer(request, {Ip(127, 0, 0, 1), 40000}, server, answer));
    std::vector<uint8_t> bytes = Encode(answer);
    ASSERT_FALSE(bytes.empty());
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        StunMessage parsed;
        EXPECT_FALSE(StunParseMessage(bytes.data(), cut, parsed)) << cut;
    }
}

// One byte too few gives 0, an exact fit gives the full 28. A return of 0 means there is nothing
// to send, so callers need no other error signal.
TEST(StunEncode, RefusesTooSmallBuffers)
{
    StunMessage request;
    StunBuildBindingRequest(request, nullptr, 0, false, false);
    uint8_t buffer[28];
    EXPECT_EQ(StunEncodeMessage(request, buffer, 27), 0u);
    EXPECT_EQ(StunEncodeMessage(request, buffer, 28), 28u);
    EXPECT_EQ(StunEncodeMessage(request, nullptr, 28), 0u);
    StunMessage big;
    big.type = kStunBindingResponse;
    big.hasUsername = true;
    // Even the kit's full-size buffer does not make this message acceptable: it must be refused as
    // a whole, not shortened.
    big.username.assign(3000, 'x');
    std::vector<uint8_t> large(kStunEncodeBufferSize);
    EXPECT_EQ(StunEncodeMessage(big, large.data(), large.size()), 0u);
}

TEST(StunBindingAnswer, AnswersWithTheSenderAndEchoesUsername)
{
    const uint8_t username[] = {0x21, 0x43, 0x65, 0x07};
    StunMessage request;
    StunBuildBindingRequest(request, username, 4, false, false);
    // The answer must report this endpoint twice, plain and in XOR form, so that older and newer
    // clients can both read it.
    StunEndpoint from{Ip(127, 0, 0, 1), 41234};
    StunServerDescription server{{0, 5530}, {0, 5530}};
    StunMessage answer;
    ASSERT_TRUE(StunBuildBindingAnswer(request, from, server, answer));
    std::vector<uint8_t> bytes = Encode(answer);
    StunMessage parsed;
    ASSERT_TRUE(StunParseMessage(bytes.data(), bytes.size(), parsed));
    EXPECT_EQ(parsed.type, kStunBindingResponse);
    EXPECT_EQ(parsed.transactionId, request.transactionId);
    EXPECT_TRUE(parsed.hasMappedAddress);
    EXPECT_EQ(parsed.mappedAddress, from);
    EXPECT_TRUE(parsed.hasXorMappedAddress);
    EXPECT_EQ(parsed.xorMappedAddress, from);
    EXPECT_EQ(parsed.sourceAddress, (StunEndpoint{0, 5530}));
    EXPECT_EQ(parsed.changedAddress, (StunEndpoint{0, 5530}));
    EXPECT_EQ(parsed.username, std::vector<uint8_t>(username, username + 4));
    EXPECT_TRUE(parsed.hasServer);
    EXPECT_EQ(parsed.server, kStunServerSoftwareName);

    // RFC 3489 peers read attributes word by word: every length in the answer, SERVER's
    // included, is a multiple of 4.
    bool sawServer = false;
    // Walks the raw bytes instead of the parsed fields, since only they show the length values. It
    // starts behind the 20-byte header and adds no padding when it steps on, which works only
    // while the lengths are multiples of 4, the very thing checked.
    for (size_t at = 20; at + 4 <= bytes.size();)
    {
        const uint16_t type = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        const size_t length = static_cast<size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        EXPECT_EQ(length % 4, 0u) << "attribute 0x" << std::hex << type;
        sawServer = sawServer || type == kStunAttrServer;
        at += 4 + length;
    }
    // Without this, an answer that lacked the attribute would pass the loop unnoticed.
    EXPECT_TRUE(sawServer);
}

// The first four bytes of the transaction id decide. The cookie is recognised in either byte
// order, while a classic client fills them at random and gets the plain address only, the one form
// it knows.
TEST(StunBindingAnswer, XorMappedOnlyForRequestsWithTheCookie)
{
    struct Case
    {
        const char* what;
        uint8_t first[4];
        bool xorMapped;
    } cases[] = {
        {"cookie in network order", {0x21, 0x12, 0xA4, 0x42}, true},
        {"cookie in reversed order", {0x42, 0xA4, 0x12, 0x21}, true},
        {"classic random id", {0x01, 0x02, 0x03, 0x04}, false},
    };
    for (const Case& c : cases)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, false, false);
        // Replaces the cookie the builder has just written; the 12 bytes behind it stay as they
        // are.
        memcpy(request.transactionId.data(), c.first, 4);
        StunMessage answer;
        ASSERT_TRUE(StunBuildBindingAnswer(request, {Ip(127, 0, 0, 1), 1}, {}, answer));
        EXPECT_EQ(answer.hasXorMappedAddress, c.xorMapped) << c.what;
        EXPECT_TRUE(answer.hasMappedAddress) << c.what;
    }
}

// If responses were answered too, two peers could go on answering each other without end.
TEST(StunBindingAnswer, OnlyRequestsAreAnswered)
{
    StunMessage response;
    response.type = kStunBindingResponse;
    StunMessage answer;
    EXPECT_FALSE(StunBuildBindingAnswer(response, {}, {}, answer));
}

TEST(StunServerName, ParsesHostAndPort)
{
    struct Case
    {
        const char* text;
        bool ok;
        StunEndpoint expected;
    } cases[] = {
        {"127.0.0.1", true, {Ip(127, 0, 0, 1), 3478}},
        {"127.0.0.2:3479", true, {Ip(127, 0, 0, 2), 3479}},
        {"localhost", true, {Ip(127, 0, 0, 1), 3478}},
        {"localhost:65535", true, {Ip(127, 0, 0, 1), 65535}},
        {"0.0.0.0:0", false, {}},
        {"127.0.0.1:65536", false, {}},
        {"127.0.0.1:", false, {}},
        {":3478", false, {}},
        {"127.0.0.1:12a", false, {}},
        {"127.0.0.1:-1", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        StunEndpoint server;
        EXPECT_EQ(StunParseServerName(c.text, server), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(server, c.expected) << c.text;
        }
    }
}
