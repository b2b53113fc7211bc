// The eight file-transfer messages: their bytes on the wire, written by hand from the layouts, and the
// readers' refusals of malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mods/ftm/ftm_messages.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Writes the parts one after another, so an expected message can be laid out field by field with
// one braced group per field.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The least significant byte comes first, so the expected bytes read backwards from the number
// that FillCommon stores.
const Bytes kSender = {0x04, 0x03, 0x02, 0x01}; // member 0x01020304
// Has to stay equal to what FillCommon puts into requestId, since the expected bytes are built
// from this constant and the messages from that function.
const Bytes kRequestId = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                          0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
// The length of the trailing block counts its own four bytes, so 4 means nothing follows. A block
// with one 32-bit value in it says 8, and one with two says 12.
const Bytes kEmptyBlock = {0x04, 0x00, 0x00, 0x00};

// Sets what every FtmFileMessage carries. The offer and cancel messages identify their file by
// specs, so the tests set their sender by hand.
void FillCommon(FtmFileMessage& message)
{
    message.sender = 0x01020304;
    for (int i = 0; i < 16; ++i)
        message.requestId.bytes[i] = static_cast<uint8_t>(0xA0 + i);
}

// Serializes into an oversized buffer and cuts it to what was written. A writer that gives up
// returns null, which is recorded as a failure and yields an empty vector. EXPECT is used because
// ASSERT cannot leave a function that returns a value.
Bytes Write(NetMessage& message)
{
    Bytes buffer(2000);
    uint8_t* end = message.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_NE(end, nullptr);
    // The null check comes before the subtraction, because the distance from a null pointer to the
    // buffer has no meaning.
    buffer.resize(end == nullptr ? 0 : static_cast<size_t>(end - buffer.data()));
    return buffer;
}

// Takes the bytes through the module's factory, which picks the message type from them. The
// pointer stays empty when the input is refused, so callers test it before use.
RefPtr<NetMessage> Read(const Bytes& bytes)
{
    // Registering on every call lets each test run alone or in any order.
    RegisterFtmMessages();
    ModuleMessageFactory factory(ModuleId::Ftm);
    RefPtr<NetMessage> message;
    factory.Create(message, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return message;
}

// The specs of a freshly built description with kind 4 and the name "a.txt".
const Bytes kSpecsBytes = Join({Bytes(20, 0x00),
                                {0x04, 0x00, 0x00, 0x00},
                                {0x00, 0x00, 0x00, 0x00},
                                {0x05, 0x00, 0x00, 0x00, 'a', '.', 't', 'x', 't'},
                                {0x00, 0x00, 0x00, 0x80},
                                {0x00, 0x00, 0x00, 0x00},
                                kEmptyBlock});

// Each case goes through three checks: the message writes the expected bytes, those bytes read
// back as the same type, and the message read back writes them again. The last one catches a
// reader that drops or changes a field.
TEST(FtmMessages, WireBytesOfEveryMessage)
{
    FtmFragmentMessage fragment;
    FillCommon(fragment);
    fragment.crc = 0x11223344;
    fragment.index = 5;
    fragment.length = 3;
    fragment.flags = 1;
    fragment.data[0] = 'x';
    fragment.data[1] = 'y';
    fragment.data[2] = 'z';

    FtmFragmentRequestMessage request;
    FillCommon(request);
    request.count = 2;
    request.indices[0] = 0x100;
    request.indices[1] = 7;

    FtmCompressedRequestMessage compressed;
    FillCommon(compressed);
    // The first index travels in full and the others as one-byte signed offsets from it. 0x102 is
    // 2 above 0x100 and becomes 0x02, while 0xFF is 1 below and becomes 0xFF.
    const uint32_t indices[] = {0x100, 0x102, 0xFF};
    compressed.SetIndices(indices, 3);

    FtmWaitingForRequestMessage waiting;
    FillCommon(waiting);

    FtmOfferFileMessage offer;
    offer.sender = 0x01020304;
    offer.specs = FtmFileSpecs(4, "a.txt");
    FtmCancelOfferMessage cancel;
    cancel.sender = 0x01020304;
    cancel.specs = FtmFileSpecs(4, "a.txt");

    FtmShareFileMessage share;
    FillCommon(share);
    share.flags = 1;

    FtmUnshareFileMessage unshare;
    FillCommon(unshare);
    FtmUnshareFileMessage unreadable;
    FillCommon(unreadable);
    // A non-zero error makes the writer add it to the block: -6 in two's complement is FA FF FF
    // FF, and the block length grows from 4 to 8.
    unreadable.error = -6;

    struct Case
    {
        const char* name;
        NetMessage* message;
        Bytes expected;
    };
    // The cases point to the messages above, which therefore have to outlive the array. In the
    // first four bytes of each message the third is the message number, running from 1 to 8.
    const Case cases[] = {
        {"fragment", &fragment,
         Join({{0x84, 0x10, 0x01, 0x00},
               kSender,
               kRequestId,
               {0x44, 0x33, 0x22, 0x11},
               {0x05, 0x00, 0x00, 0x00},
               {0x03, 0x00},
               {0x01},
               {'x', 'y', 'z'}})},
        {"fragment request", &request,
         Join({{0x84, 0x10, 0x02, 0x00},
               kSender,
               kRequestId,
               {0x02},
               kEmptyBlock,
               {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}})},
        {"compressed request", &compressed,
         Join({{0x84, 0x10, 0x03, 0x00},
               kSender,
               kRequestId,
               {0x03},
               {0x00, 0x01, 0x00, 0x00},
               kEmptyBlock,
               {0x02, 0xFF}})},
        {"waiting for request", &waiting, Join({{0x84, 0x10, 0x04, 0x00}, kSender, kRequestId, kEmptyBlock})},
        {"offer", &offer, Join({{0x84, 0x10, 0x05, 0x00}, kSender, kSpecsBytes, kEmptyBlock})},
        {"cancel offer", &cancel, Join({{0x84, 0x10, 0x06, 0x00}, kSender, kSpecsBytes, kEmptyBlock})},
        {"share", &share, Join({{0x84, 0x10, 0x07, 0x00}, kSender, kRequestId, {0x01}, kEmptyBlock})},
        {"unshare", &unshare, Join({{0x84, 0x10, 0x08, 0x00}, kSender, kRequestId, kEmptyBlock})},
        // The holder could no longer read the file: the error travels in the block, which
        // a reader that knows nothing of it skips.
        {"unshare of an unreadable file", &unreadable,
         Join({{0x84, 0x10, 0x08, 0x00},
               kSender,
               kRequestId,
               {0x08, 0x00, 0x00, 0x00},
               {0xFA, 0xFF, 0xFF, 0xFF}})},
    };
    for (const Case& c : cases)
    {
        // Puts the case name into any failure below, including one raised inside Write.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(*c.message), c.expected);
        if (c.message->GetMessageNumber() == FtmMessageNumber::UnshareFile && !c.expected.empty())
        {
            // A peer's withdrawal whose error reads 0 with more bytes behind it in the block
            // writes the 0 again, so the bytes behind it are not read as the error next time.
            const Bytes zeroWithTail = Join({{0x84, 0x10, 0x08, 0x00},
                                             kSender,
                                             kRequestId,
                                             {0x0C, 0x00, 0x00, 0x00},
                                             {0x00, 0x00, 0x00, 0x00},
                                             {0x7F, 0x7F, 0x7F, 0x7F}});
            RefPtr<NetMessage> zeroRead = Read(zeroWithTail);
            ASSERT_TRUE(zeroRead);
            EXPECT_EQ(Write(*zeroRead), zeroWithTail);
        }
        // The reader takes the same bytes back into a message of the same type.
        RefPtr<NetMessage> back = Read(c.expected);
        // Stops the test here, since the lines below dereference the message.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetType(), c.message->GetType());
        EXPECT_EQ(Write(*back), c.expected);
        if (c.message->GetMessageNumber() == FtmMessageNumber::UnshareFile)
        {
            // Compares with the error of the message written: 0 for the plain withdrawal and -6
            // for the unreadable file.
            EXPECT_EQ(static_cast<FtmUnshareFileMessage&>(*back).error,
                      static_cast<FtmUnshareFileMessage*>(c.message)->error);
        }
    }
}

// Looks at the decoded fields themselves, which a round trip alone would not prove: a reader and
// writer that swap two fields the same way still reproduce the bytes.
TEST(FtmMessages, ReadFieldsAndTheRequestOffsets)
{
    // With a count of 1 the first index is the only one, so no offset bytes follow the block.
    const Bytes oneIndex =
        Join({{0x84, 0x10, 0x03, 0x00}, kSender, kRequestId, {0x01}, {0x10, 0x00, 0x00, 0x00}, kEmptyBlock});
    RefPtr<NetMessage> message = Read(oneIndex);
    ASSERT_TRUE(message);
    auto& one = *static_cast<FtmCompressedRequestMessage*>(message.Get());
    // GetIndices is given no capacity, so the array must have room for the largest request a test
    // reads.
    uint32_t indices[16];
    ASSERT_EQ(one.GetIndices(indices), 1);
    EXPECT_EQ(indices[0], 0x10u);
    EXPECT_EQ(one.sender, 0x01020304u);

    const Bytes below = Join({{0x84, 0x10, 0x03, 0x00},
                              kSender,
                              kRequestId,
                              {0x03},
                              {0x10, 0x00, 0x00, 0x00},
                              kEmptyBlock,
                              {0xFF, 0x05}});
    message = Read(below);
    ASSERT_TRUE(message);
    ASSERT_EQ(static_cast<FtmCompressedRequestMessage*>(message.Get())->GetIndices(indices), 3);
    EXPECT_EQ(indices[1], 0x0Fu); // 0xFF is the index just below the first
    // Offsets count from the first index, not from the one before: 0x10 + 5 is 0x15, whereas
    // counting on from 0x0F would give 0x14.
    EXPECT_EQ(indices[2], 0x15u);

    message = Read(kSpecsBytes.empty() ? Bytes{}
                                       : Join({{0x84, 0x10, 0x05, 0x00}, kSender, kSpecsBytes, kEmptyBlock}));
    ASSERT_TRUE(message);
    // A reference into the message, valid only while message still holds it.
    const FtmFileSpecs& specs = static_cast<FtmOfferFileMessage*>(message.Get())->specs;
    EXPECT_EQ(specs.kind, 4);
    EXPECT_EQ(specs.name, "a.txt");
    // Nothing in the tests sets the priority. This is the value new specs start with, seen in
    // kSpecsBytes as 00 00 00 80.
    EXPECT_EQ(specs.priority, 0x80000000u);
}

TEST(FtmMessages, MalformedInputIsRefused)
{
    // A fragment up to and including its crc and index, so that each fragment case only adds the
    // length, the flags and the data.
    const Bytes fragmentHead =
        Join({{0x84, 0x10, 0x01, 0x00}, kSender, kRequestId, {0, 0, 0, 0}, {0, 0, 0, 0}});
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // Sizes are chosen so that the named defect is the one that counts. The length 01 05 is 0x0501
    // = 1281 and all 1281 bytes are there, and 17 indices come with their full 17 * 4 = 68 bytes.
    // A compressed count of 17 means the first index plus 16 offsets. In the offer, 28 zero bytes
    // fill the specs up to the name length, which then claims 255 bytes where one follows.
    const Case cases[] = {
        {"fragment of 1281 data bytes", Join({fragmentHead, {0x01, 0x05}, {0x00}, Bytes(1281, 0x55)})},
        {"fragment shorter than its length", Join({fragmentHead, {0x10, 0x00}, {0x00}, Bytes(15, 0x55)})},
        {"request of 17 indices",
         Join({{0x84, 0x10, 0x02, 0x00}, kSender, kRequestId, {17}, kEmptyBlock, Bytes(68, 0)})},
        {"compressed request of count 0",
         Join({{0x84, 0x10, 0x03, 0x00}, kSender, kRequestId, {0x00}, {0, 0, 0, 0}, kEmptyBlock})},
        {"compressed request of 16 offsets",
         Join(
             {{0x84, 0x10, 0x03, 0x00}, kSender, kRequestId, {17}, {0, 0, 0, 0}, kEmptyBlock, Bytes(16, 1)})},
        {"request id cut short", Join({{0x84, 0x10, 0x04, 0x00}, kSender, Bytes(10, 0xA0)})},
        {"offer name running past the end",
         Join({{0x84, 0x10, 0x05, 0x00}, kSender, Bytes(28, 0), {0xFF, 0x00, 0x00, 0x00}, {'a'}})},
        {"message number 9", Join({{0x84, 0x10, 0x09, 0x00}, kSender, kRequestId, kEmptyBlock})},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which input was
    // accepted.
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.name;
}

} // namespace
