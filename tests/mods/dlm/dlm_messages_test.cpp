// The list messages on the wire: hand-written bytes of each message, the factory's numbers, and malformed
// messages that are dropped with one log line.
#include <gtest/gtest.h>

#include "mods/dlm/dlist_manager.h"
#include "support/log_capture.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// A message whose WriteTo returns null gives an empty vector. No expected value is empty, as each
// starts with four header bytes, so a failed write shows up as a plain mismatch.
Bytes Write(NetMessage& message)
{
    uint8_t buffer[4096];
    uint8_t* end = message.WriteTo(buffer, sizeof buffer);
    return end == nullptr ? Bytes() : Bytes(buffer, end);
}

// The result is a null pointer when the factory makes no message; the malformed cases rely on
// that, and the other callers must check it before use. Registering on every call lets each test
// run alone and in any order.
RefPtr<NetMessage> Read(const Bytes& bytes)
{
    RegisterDLMMessages();
    RefPtr<NetMessage> message;
    DLMMessageFactory().Create(message, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return message;
}

// Little-endian words, for writing the expected bytes by hand.
Bytes W(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (uint32_t word : words)
    {
        // The low byte goes first whatever the machine's own byte order is: 251 becomes FB 00 00
        // 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return bytes;
}

// Bytes is only an alias of std::vector, so the operator is found because it stands in the same
// namespace as its uses. The left side is taken by value, which leaves the operands of a longer
// chain unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The message is built inside the test body, through build, and not when the cases are listed. The
// name becomes part of the test's name, so it must be unique among the cases and hold only
// letters, digits and underscores.
struct GoldenCase
{
    const char* name;
    std::function<RefPtr<NetMessage>()> build;
    Bytes expected;
};

class DLMGoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

// Writing and reading are checked against the same hand-written bytes, so an error made alike in
// the writer and the reader cannot cancel out. The pass length is compared with the whole size,
// header included.
TEST_P(DLMGoldenTest, WritesTheLayoutAndReadsItBack)
{
    RefPtr<NetMessage> message = GetParam().build();
    const Bytes written = Write(*message);
    EXPECT_EQ(written, GetParam().expected);
    // Reads the expected bytes and not the written ones, so a wrong writer does not disturb the
    // check of the reader.
    RefPtr<NetMessage> read = Read(GetParam().expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetType(), message->GetType());
    EXPECT_EQ(read->GetPassLength(), static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(Write(*read), GetParam().expected);
}

// T cannot be deduced from a lambda, so callers name it. Fields that fill leaves alone keep the
// constructor's values, and the expected bytes pin these too.
template <class T> RefPtr<NetMessage> Make(const std::function<void(T&)>& fill)
{
    T* message = new T();
    fill(*message);
    return RefPtr<NetMessage>(message);
}

// A change that carries an item (6, 7, 8, 14).
template <class T>
RefPtr<NetMessage> ItemChange(uint32_t listId, uint32_t expectedVersion, const Bytes& item, uint32_t position,
                              uint32_t ownerId)
{
    // Capturing by reference is enough, because Make runs the lambda before this function returns.
    return Make<T>(
        [&](T& m)
        {
            m.listId = listId;
            m.expectedVersion = expectedVersion;
            // An empty item, as in the AddAfter case, is passed with size 0, and its data pointer
            // may then be null.
            m.SetItem(item.data(), static_cast<uint32_t>(item.size()));
            m.position = position;
            m.ownerId = ownerId;
        });
}

// A change that names two items (11, 12, 13).
template <class T>
RefPtr<NetMessage> TwoItemChange(uint32_t listId, uint32_t itemId, uint32_t targetId,
                                 uint32_t expectedVersion)
{
    // The cases give the four fields different values, such as 1, 2, 3, 4, so that two fields
    // swapped on the wire change the bytes.
    return Make<T>(
        [&](T& m)
        {
            m.listId = listId;
            m.itemId = itemId;
            m.targetId = targetId;
            m.expectedVersion = expectedVersion;
        });
}

// Used as a case of its own and as a transaction step; each call makes a new message. The
// three-byte item ends at offset 4 + 12 + 3 = 19, so the words after it are not aligned to four
// bytes.
RefPtr<NetMessage> AddAtWithThreeBytes()
{
    return ItemChange<DLMAddAtMessage>(7, 5, Bytes{0xA1, 0xA2, 0xA3}, 0xFFFFFFFFu, 2);
}

// Each message starts with 80 10 and its number, low byte first. It ends with a block whose length
// word counts itself, so an empty block is the single word 4. Names and items are preceded by
// their length in bytes, and a class tag takes one byte.
INSTANTIATE_TEST_SUITE_P(
    Messages, DLMGoldenTest,
    ::testing::Values(
        GoldenCase{"GetAllDList",
                   [] { return Make<DLMGetAllDListMessage>([](auto& m) { m.requesterId = 3; }); },
                   Bytes{0x80, 0x10, 0x01, 0x00} + W({3, 4})},
        GoldenCase{"EmptyCopyDList",
                   [] { return Make<DLMCopyDListMessage>([](auto& m) { m.listIdCounter = 9; }); },
                   // counts, counter, then a default list: kind 0, id 0, tag 51, version 0,
                   // empty name, owner 0, two zero counts; block
                   Bytes{0x80, 0x10, 0x02, 0x00} + W({0, 0, 9, 0, 0}) + Bytes{51} + W({0, 0, 0, 0, 0, 4})},
        GoldenCase{"CreateDList",
                   []
                   {
                       return Make<DLMCreateDListMessage>(
                           [](auto& m)
                           {
                               m.kind = 8;
                               m.classTag = 102;
                               m.name = "12";
                               m.ownerId = 12;
                           });
                   },
                   Bytes{0x80, 0x10, 0x03, 0x00} + W({8}) + Bytes{102} + W({2}) + Bytes{'1', '2'} +
                       W({12, 4})},
        GoldenCase{"DeleteDList",
                   []
                   {
                       return Make<DLMDeleteDListMessage>(
                           [](auto& m)
                           {
                               m.listId = 4;
                               m.kind = 6;
                           });
                   },
                   Bytes{0x80, 0x10, 0x04, 0x00} + W({4, 6, 4})},
        GoldenCase{"InitialSetDList",
                   []
                   {
                       return Make<DLMSetDListMessage>(
                           [](auto& m)
                           {
                               // The words 2, 3, 1, 1, 1 are the list id, the expected version,
                               // the item count, and the item's id and length; its byte 55 and its
                               // owner 0 follow.
                               m.listId = 2;
                               m.expectedVersion = 3;
                               const uint8_t byte = 0x55;
                               m.items.push_back(DListItem(1, &byte, 1, 0));
                               // The flag travels in the closing block and not among the fixed
                               // fields, which makes the block's length 4 + 1 = 5.
                               m.initial = 1;
                           });
                   },
                   Bytes{0x80, 0x10, 0x05, 0x00} + W({2, 3, 1, 1, 1}) + Bytes{0x55} + W({0}) +
                       Bytes{0x05, 0x00, 0x00, 0x00, 0x01}},
        GoldenCase{"AddAtWithThreeBytes", AddAtWithThreeBytes,
                   Bytes{0x80, 0x10, 0x06, 0x00} + W({7, 5, 3}) + Bytes{0xA1, 0xA2, 0xA3} +
                       W({0xFFFFFFFFu, 2, 4})},
        GoldenCase{"AddBefore", [] { return ItemChange<DLMAddBeforeMessage>(1, 0, Bytes{9}, 33, 0); },
                   Bytes{0x80, 0x10, 0x07, 0x00} + W({1, 0, 1}) + Bytes{9} + W({33, 0, 4})},
        GoldenCase{"AddAfter", [] { return ItemChange<DLMAddAfterMessage>(1, 0, Bytes{}, 34, 0); },
                   Bytes{0x80, 0x10, 0x08, 0x00} + W({1, 0, 0, 34, 0, 4})},
        GoldenCase{"Delete",
                   []
                   {
                       return Make<DLMDeleteMessage>(
                           [](auto& m)
                           {
                               m.listId = 1;
                               m.itemId = 2;
                               m.expectedVersion = 3;
                           });
                   },
                   Bytes{0x80, 0x10, 0x09, 0x00} + W({1, 2, 3, 4})},
        GoldenCase{"MoveToLast",
                   []
                   {
                       return Make<DLMMoveToMessage>(
                           [](auto& m)
                           {
                               m.listId = 1;
                               m.itemId = 2;
                               // The index -1 goes out as FFFFFFFF.
                               m.newIndex = -1;
                           });
                   },
                   Bytes{0x80, 0x10, 0x0A, 0x00} + W({1, 2, 0xFFFFFFFFu, 0, 4})},
        GoldenCase{"MoveAfter", [] { return TwoItemChange<DLMMoveAfterMessage>(1, 2, 3, 4); },
                   Bytes{0x80, 0x10, 0x0B, 0x00} + W({1, 2, 3, 4, 4})},
        GoldenCase{"MoveBefore", [] { return TwoItemChange<DLMMoveBeforeMessage>(5, 6, 7, 0); },
                   Bytes{0x80, 0x10, 0x0C, 0x00} + W({5, 6, 7, 0, 4})},
        GoldenCase{"Replace", [] { return TwoItemChange<DLMReplaceMessage>(5, 6, 7, 8); },
                   Bytes{0x80, 0x10, 0x0D, 0x00} + W({5, 6, 7, 8, 4})},
        GoldenCase{"ReplaceWithNewMember",
                   [] { return ItemChange<DLMReplaceWithNewMemberMessage>(5, 0, Bytes{1, 2}, 6, 3); },
                   Bytes{0x80, 0x10, 0x0E, 0x00} + W({5, 0, 2}) + Bytes{1, 2} + W({6, 3, 4})},
        GoldenCase{"TransactionOfTwoAdds",
                   []
                   {
                       return Make<DLMTransactionMessage>(
                           [](auto& m)
                           {
                               // Each step is written as a complete message with its own header
                               // and block, 4 + 12 + 3 + 12 = 31 bytes here. The whole is 4 + 12 +
                               // 2 * 31 + 4 = 82 bytes. The steps must name the transaction's own
                               // list, 7, or the message is not read back.
                               m.listId = 7;
                               m.steps.push_back(AddAtWithThreeBytes());
                               m.steps.push_back(AddAtWithThreeBytes());
                           });
                   },
                   Bytes{0x80, 0x10, 0x0F, 0x00} + W({7, 0, 2}) + Bytes{0x80, 0x10, 0x06, 0x00} +
                       W({7, 5, 3}) + Bytes{0xA1, 0xA2, 0xA3} + W({0xFFFFFFFFu, 2, 4}) +
                       Bytes{0x80, 0x10, 0x06, 0x00} + W({7, 5, 3}) + Bytes{0xA1, 0xA2, 0xA3} +
                       W({0xFFFFFFFFu, 2, 4}) + W({4})},
        GoldenCase{"CopyCompressed",
                   []
                   {
                       return Make<DLMCopyCompressedDListMessage>(
                           [](auto& m)
                           {
                               m.listCount = 3;
                               m.firstIndex = 2;
                               m.listIdCounter = 8;
                               // The length word 2 before these bytes comes from the vector's
                               // size, and the bytes must come back unchanged.
                               m.compressed = {0xB, 0xC};
                           });
                   },
                   Bytes{0x80, 0x10, 0x10, 0x00} + W({3, 2, 8, 2}) + Bytes{0xB, 0xC} + W({4})}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

TEST(DLMMessagesTest, ABlockWithUnknownFieldsIsKeptAndWrittenBack)
{
    // A newer peer's SetDList block: the initial flag, then two bytes this reader does not know.
    const Bytes bytes = Bytes{0x80, 0x10, 0x05, 0x00} + W({2, 3, 0}) + Bytes{0x07, 0, 0, 0, 0x01, 0xEE, 0xFF};
    RefPtr<NetMessage> message = Read(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(static_cast<DLMSetDListMessage*>(message.Get())->initial, 1);
    // The block length 7 is 4 for itself, 1 for the flag and 2 for the unknown bytes. Writing must
    // bring back both EE FF and the 7; a length of 5 would cut the newer fields off.
    EXPECT_EQ(Write(*message), bytes);
}

TEST(DLMMessagesTest, NumbersOutsideOneToSixteenMakeNoMessage)
{
    // 0 and 17 lie right beside the valid range, and 0xFFFF is the largest number the header can
    // hold.
    for (uint16_t number : {0, 17, 0xFFFF})
    {
        // The number is split low byte first, as in the header: 17 becomes 11 00.
        const Bytes bytes =
            Bytes{0x80, 0x10, static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)} +
            W({0, 4});
        EXPECT_FALSE(Read(bytes)) << number;
    }
}

// Malformed messages: none is created, and each is reported with one line.
struct MalformedCase
{
    const char* name;
    Bytes bytes;
    // Text that must be counted exactly once in the captured log.
    const char* report;
};

class DLMMalformedTest : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(DLMMalformedTest, IsDroppedWithOneLogLine)
{
    // Registers before the capture starts, so the first registration lies outside it; Read then
    // only repeats it.
    RegisterDLMMessages();
    LogCapture log;
    EXPECT_FALSE(Read(GetParam().bytes));
    // A count of 1 also catches a fault reported twice, for instance by a step and again by its
    // transaction. The total number of lines is only printed on failure, not checked.
    EXPECT_EQ(log.Count(GetParam().report), 1u) << "lines: " << log.Size();
}

// The step is well-formed, so in the cases that use it the fault lies in the transaction around
// it.
const Bytes kStep = Bytes{0x80, 0x10, 0x09, 0x00} + W({7, 1, 0, 4}); // a delete of list 7

// Where a case announces 251 steps or 251 items in a SetDList but carries few or none, the
// expected report still names the count: it has to be refused before its entries are read. The
// oversized item and the 8001 compressed bytes are there in full, so their length is the fault and
// not a message cut short. In NestedTransaction the inner transaction is complete, and the last
// two words 4 close the inner and the outer block.
INSTANTIATE_TEST_SUITE_P(
    Messages, DLMMalformedTest,
    ::testing::Values(
        MalformedCase{"ItemOf251Bytes",
                      Bytes{0x80, 0x10, 0x06, 0x00} + W({7, 0, 251}) + Bytes(251, 1) + W({0, 0, 4}),
                      "item of 251 bytes"},
        MalformedCase{"NestedTransaction",
                      Bytes{0x80, 0x10, 0x0F, 0x00} + W({7, 0, 1}) + Bytes{0x80, 0x10, 0x0F, 0x00} +
                          W({7, 0, 1}) + kStep + W({4, 4}),
                      "step of message number 15"},
        MalformedCase{"StepAnnouncingAList",
                      Bytes{0x80, 0x10, 0x0F, 0x00} + W({7, 0, 1}) + Bytes{0x80, 0x10, 0x03, 0x00} + W({3}) +
                          Bytes{51} + W({0, 0, 4, 4}),
                      "step of message number 3"},
        MalformedCase{"StepOfAnotherList", Bytes{0x80, 0x10, 0x0F, 0x00} + W({8, 0, 1}) + kStep + W({4}),
                      "a step changes list 7, not 8"},
        MalformedCase{"TooManySteps", Bytes{0x80, 0x10, 0x0F, 0x00} + W({7, 0, 251}) + kStep + W({4}),
                      "251 steps"},
        MalformedCase{"SetDListOf251Items", Bytes{0x80, 0x10, 0x05, 0x00} + W({2, 3, 251, 0, 0, 0, 5}),
                      "251 items"},
        MalformedCase{"CopyOf251Items",
                      Bytes{0x80, 0x10, 0x02, 0x00} + W({1, 1, 1, 3, 1}) + Bytes{51} +
                          W({1, 0, 0, 251, 251, 4}),
                      "the list does not read"},
        MalformedCase{"CopyWithAnItemOf251Bytes",
                      Bytes{0x80, 0x10, 0x02, 0x00} + W({1, 1, 1, 3, 1}) + Bytes{51} +
                          W({1, 0, 0, 1, 1, 1, 251}) + Bytes(251, 7) + W({0, 4}),
                      "the list does not read"},
        MalformedCase{"CompressedLengthOverTheBuffer",
                      Bytes{0x80, 0x10, 0x10, 0x00} + W({1, 1, 1, 8001}) + Bytes(8001, 0) + W({4}),
                      "8001 compressed bytes"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

} // namespace
