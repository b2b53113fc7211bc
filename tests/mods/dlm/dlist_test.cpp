// A list outside the group: requests apply at once with the checks and notifications they have in the group;
// unique items, positions, limits, the serialized form and the observers' masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "dlm_cluster.h"

namespace
{

// Builds the raw item for a test from a braced list, so Bytes({1, 2}) is an item of two bytes.
DListRawItem Bytes(std::initializer_list<uint8_t> bytes)
{
    return DListRawItem(std::vector<uint8_t>(bytes));
}

// Reduces the list to the first byte of each item in list order, which lets a test compare order
// and content at once. An empty item shows as 0, so it looks the same as an item that starts with
// 0, and differences after the first byte go unnoticed.
std::vector<uint8_t> Values(DList& list)
{
    std::vector<uint8_t> values;
    for (const DListItem& item : list.GetItems())
        values.push_back(item.data.empty() ? 0 : item.data[0]);
    return values;
}

// A list holding 1, 2, 3, 4 (item ids 1..4), observed by recorder.
struct Fixture
{
    // The list is created without an observer (the null third argument) and outside a group, so
    // each append below takes effect before the next one.
    Fixture(bool unique = false)
        : list(unique ? static_cast<DList*>(new UniqueItemDList(3, "", nullptr, 0))
                      : new DList(3, "", nullptr, 0))
    {
        for (uint8_t value : {1, 2, 3, 4})
        {
            DListRawItem item = Bytes({value});
            list->Append(item, 0, false);
        }
        // Attached only after the four appends, so the recorder starts empty and a test can expect
        // exactly the events of its own requests.
        list->Attach(&observer);
    }
    // Declaration order matters: the observer keeps a pointer to the recorder, and the list is
    // attached to the observer. Members are destroyed in reverse, so the fixture lets go of the
    // list first, while the other two still exist.
    EventRecorder recorder;
    DListObserver observer{&recorder};
    RefPtr<DList> list;
};

TEST(DListTest, ARequestOnAnUnregisteredListAppliesAtOnceAndReportsItsRequestId)
{
    Fixture fixture;
    DListRawItem item = Bytes({9});
    const uint32_t requestId = fixture.list->AddAt(item, 1, 0, true);
    EXPECT_EQ(requestId, 5u); // four appends came first
    EXPECT_EQ(Values(*fixture.list), (std::vector<uint8_t>{1, 9, 2, 3, 4}));
    // The new item carries the number of the request that added it, and the items already present
    // keep theirs.
    EXPECT_EQ(fixture.list->GetItem(1).itemId, 5u);
    // A new list is at version 1 and each applied request adds one: four appends and this AddAt
    // give 6.
    EXPECT_EQ(fixture.list->GetVersion(), 6u);
    std::vector<RefPtr<Event>> events = fixture.recorder.Take();
    ASSERT_EQ(events.size(), 1u);
    const auto& added = static_cast<const DLMItemEvent&>(*events[0]);
    EXPECT_EQ(added.GetTypeId(), EventId::DLMAddAt);
    EXPECT_EQ(added.position, 1);
    EXPECT_EQ(added.requestId, 5);
    EXPECT_EQ(added.bytes, std::vector<uint8_t>{9});
}

// Requests and where they leave the items 1, 2, 3, 4; an empty result: refused.
struct RequestCase
{
    const char* name;
    std::function<uint32_t(DList&)> request;
    // First byte of each item after the request. It is left empty for a refused request, where the
    // test compares with the untouched 1, 2, 3, 4 instead.
    std::vector<uint8_t> expected;
    int32_t eventType; // 0: refused, no event
    // Compared only for DLMMoveTo and DLMReplace, whose events carry two positions; in the other
    // cases the 0 is just a filler.
    int32_t oldPosition;
    // For a move or replace, where the item ends up; for the other accepted requests, the single
    // position in the event, such as 1 for DeleteAt(1).
    int32_t newPosition;
};

class DListRequestTest : public ::testing::TestWithParam<RequestCase>
{
};

// Runs one request on a fresh fixture, so cases cannot influence each other. A refusal must show
// in four ways at once: request id 0, one more error, an unchanged version and no event. An
// accepted request must raise the version by exactly one and post exactly one event.
TEST_P(DListRequestTest, LeavesTheItemsInPlace)
{
    const RequestCase& c = GetParam();
    Fixture fixture;
    // Both counters are compared relative to their values here, so the check does not depend on
    // what building the fixture added to them.
    const uint32_t errorsBefore = fixture.list->GetErrorCount();
    const uint32_t versionBefore = fixture.list->GetVersion();
    const uint32_t requestId = c.request(*fixture.list);
    std::vector<RefPtr<Event>> events = fixture.recorder.Take();
    if (c.eventType == 0)
    {
        EXPECT_EQ(requestId, 0u);
        EXPECT_EQ(Values(*fixture.list), (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(fixture.list->GetErrorCount(), errorsBefore + 1);
        EXPECT_EQ(fixture.list->GetVersion(), versionBefore);
        EXPECT_TRUE(events.empty());
        return;
    }
    EXPECT_NE(requestId, 0u);
    EXPECT_EQ(Values(*fixture.list), c.expected);
    EXPECT_EQ(fixture.list->GetVersion(), versionBefore + 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetTypeId(), c.eventType);
    // The position checks use static_cast, which does not verify the event's class, so the event
    // type has to pick the right one. DLMReplaceWithNewMember belongs in the other branch: it
    // carries one position, although it replaces an item.
    if (c.eventType == EventId::DLMMoveTo || c.eventType == EventId::DLMReplace)
    {
        const auto& moved = static_cast<const DLMPositionEvent&>(*events[0]);
        EXPECT_EQ(moved.oldPosition, c.oldPosition);
        EXPECT_EQ(moved.newPosition, c.newPosition);
    }
    else
    {
        EXPECT_EQ(static_cast<const DLMItemEvent&>(*events[0]).position, c.newPosition);
    }
}

// At namespace scope so that the lambdas below can use it without a capture. No fixture item has
// the value 9, which is what makes Delete(kNine) a request for a missing item.
DListRawItem kNine = Bytes({9});

// Positions count from 0, and a reported new position is the one after the item was taken out.
// MoveAfter(0, 2) removes 1, which leaves 2, 3, 4 with the 3 now at position 1, so the item lands
// at 2. Replace(0, 2) likewise removes 1, the target 3 slides from 2 to 1, and the result is 2, 1,
// 4 with new position 1. AddAt is lenient past the end (5 becomes 4), whereas AddBefore and
// ReplaceWithNewMember refuse position 4 in a list of four. For MoveTo, -1 means the last
// position.
INSTANTIATE_TEST_SUITE_P(
    Requests, DListRequestTest,
    ::testing::Values(
        RequestCase{"AddAtPastTheEndAppends",
                    [](DList& l) { return l.AddAt(kNine, 5, 0, false); },
                    {1, 2, 3, 4, 9},
                    EventId::DLMAddAt,
                    0,
                    4},
        RequestCase{"AddBefore",
                    [](DList& l) { return l.AddBefore(kNine, 2, 0, false); },
                    {1, 2, 9, 3, 4},
                    EventId::DLMAddAt,
                    0,
                    2},
        RequestCase{"AddAfter",
                    [](DList& l) { return l.AddAfter(kNine, 2, 0, false); },
                    {1, 2, 3, 9, 4},
                    EventId::DLMAddAt,
                    0,
                    3},
        RequestCase{
            "AddBeforeOutsideRefused", [](DList& l) { return l.AddBefore(kNine, 4, 0, false); }, {}, 0, 0, 0},
        RequestCase{"AddAtForANonMemberOwnerRefused",
                    [](DList& l) { return l.AddAt(kNine, 0, 77, false); },
                    {},
                    0,
                    0,
                    0},
        RequestCase{
            "DeleteAt", [](DList& l) { return l.DeleteAt(1, false); }, {1, 3, 4}, EventId::DLMDelete, 0, 1},
        RequestCase{"DeleteByValue",
                    [](DList& l)
                    {
                        // A separate item with the same bytes as the third one: Delete finds its
                        // target by content, here at position 2.
                        DListRawItem three = Bytes({3});
                        return l.Delete(three, false);
                    },
                    {1, 2, 4},
                    EventId::DLMDelete,
                    0,
                    2},
        RequestCase{"DeleteMissingRefused", [](DList& l) { return l.Delete(kNine, false); }, {}, 0, 0, 0},
        RequestCase{"MoveToLast",
                    [](DList& l) { return l.MoveTo(0, -1, false); },
                    {2, 3, 4, 1},
                    EventId::DLMMoveTo,
                    0,
                    3},
        RequestCase{"MoveToFront",
                    [](DList& l) { return l.MoveToFront(3, false); },
                    {4, 1, 2, 3},
                    EventId::DLMMoveTo,
                    3,
                    0},
        RequestCase{"MoveToItselfRefused", [](DList& l) { return l.MoveTo(2, 2, false); }, {}, 0, 0, 0},
        RequestCase{"MoveToOutsideRefused", [](DList& l) { return l.MoveTo(2, 4, false); }, {}, 0, 0, 0},
        RequestCase{"MoveBefore",
                    [](DList& l) { return l.MoveBefore(3, 1, false); },
                    {1, 4, 2, 3},
                    EventId::DLMMoveTo,
                    3,
                    1},
        RequestCase{"MoveAfter",
                    [](DList& l) { return l.MoveAfter(0, 2, false); },
                    {2, 3, 1, 4},
                    EventId::DLMMoveTo,
                    0,
                    2},
        RequestCase{"MoveAfterItselfRefused", [](DList& l) { return l.MoveAfter(1, 1, false); }, {}, 0, 0, 0},
        RequestCase{"ReplaceTakesThePlaceOfTheOther",
                    [](DList& l) { return l.Replace(0, 2, false); },
                    {2, 1, 4},
                    EventId::DLMReplace,
                    0,
                    1},
        RequestCase{"ReplaceWithNewMember",
                    [](DList& l) { return l.ReplaceWithNewMember(kNine, 1, 0, false); },
                    {1, 9, 3, 4},
                    EventId::DLMReplaceWithNewMember,
                    0,
                    1},
        RequestCase{"ReplaceWithNewMemberOutsideRefused",
                    [](DList& l) { return l.ReplaceWithNewMember(kNine, 4, 0, false); },
                    {},
                    0,
                    0,
                    0}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// Tests both limits from each side: 250 bytes are accepted and 251 refused, then the 250th item is
// accepted and the 251st refused.
TEST(DListTest, ItemsUpTo250BytesAndUpTo250ItemsFit)
{
    DList list(3, "", nullptr, 0);
    DListRawItem largest(std::vector<uint8_t>(250, 0xEE));
    DListRawItem tooLarge(std::vector<uint8_t>(251, 0xEE));
    EXPECT_NE(list.Append(largest, 0, false), 0u);
    EXPECT_EQ(list.GetItemSize(0), 250u);
    EXPECT_EQ(list.Append(tooLarge, 0, false), 0u);
    EXPECT_EQ(list.GetErrorCount(), 1u);
    // Starts at 1 because the 250-byte item is already in the list; the refused one took no place.
    // The 249 appends here bring the count to exactly 250.
    for (int i = 1; i < 250; ++i)
    {
        DListRawItem item = Bytes({static_cast<uint8_t>(i)});
        // Stops at the first refusal and prints its index, since a list that is not full would
        // make the next check meaningless.
        ASSERT_NE(list.Append(item, 0, false), 0u) << i;
    }
    DListRawItem item = Bytes({1});
    EXPECT_EQ(list.Append(item, 0, false), 0u);
    EXPECT_EQ(list.GetItemCount(), 250u);
}

// The manager's thread changes a list while others read it: a read hands out a copy taken
// under the lock, which stays whole and unchanged whatever the list does afterwards.
TEST(DListTest, ItemBytesAreACopyThatOutlivesChangesOfTheList)
{
    DList list(3, "", nullptr, 0);
    DListRawItem first(std::vector<uint8_t>(200, 0xAA));
    ASSERT_NE(list.Append(first, 0, false), 0u);
    const std::vector<uint8_t> copy = list.GetItemData(0);
    // The item goes and others take its place (its storage is freed and reused).
    ASSERT_NE(list.DeleteAt(0, false), 0u);
    // Each item goes in at the front, so the last value, 20, ends up at position 0, where it is
    // read below.
    for (uint8_t value = 1; value <= 20; ++value)
    {
        DListRawItem other(std::vector<uint8_t>(200, value));
        ASSERT_NE(list.Prepend(other, 0, false), 0u);
    }
    EXPECT_EQ(copy, std::vector<uint8_t>(200, 0xAA));
    EXPECT_EQ(list.GetItemData(0), std::vector<uint8_t>(200, 20));
    // An index outside the list: nothing, counted as an error.
    const uint32_t errors = list.GetErrorCount();
    // The list holds 20 items at positions 0 to 19, so 20 is the first position past the end.
    EXPECT_TRUE(list.GetItemData(20).empty());
    EXPECT_TRUE(list.GetItemData(-1).empty());
    EXPECT_EQ(list.GetErrorCount(), errors + 2);
}

// Every item consists of 200 equal bytes, so a read that mixed two items would show as differing
// bytes or a wrong size.
TEST(DListTest, AReadWhileAnotherThreadReplacesTheItemGetsOneWholeItem)
{
    DList list(3, "", nullptr, 0);
    DListRawItem initial(std::vector<uint8_t>(200, 1));
    ASSERT_NE(list.Append(initial, 0, false), 0u);
    constexpr int kReplacements = 2000;
    // Between here and the join only non-fatal code may run: an ASSERT that returned early would
    // destroy a joinable thread, which ends the program.
    std::thread writer(
        [&list]
        {
            for (int i = 0; i < kReplacements; ++i)
            {
                // The values run from 2 to 201 and then start again at 2, so they fit in a byte
                // and neighbouring items always differ; otherwise a mixture of two items could
                // pass as whole.
                DListRawItem next(std::vector<uint8_t>(200, static_cast<uint8_t>(2 + i % 200)));
                // Adding before deleting keeps one or two items in the list at all times. In the
                // opposite order the reader could meet an empty list, get no bytes and count that
                // as torn.
                list.Prepend(next, 0, false);
                list.DeleteAt(1, false);
            }
        });
    // Touched by the reading thread alone, so it needs no synchronization.
    int torn = 0;
    for (int read = 0; read < kReplacements; ++read)
    {
        const std::vector<uint8_t> bytes = list.GetItemData(0);
        // The size is tested first, so bytes[0] is not evaluated for an empty result.
        if (bytes.size() != 200 || std::count(bytes.begin(), bytes.end(), bytes[0]) != 200)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    // Each round adds one item and deletes one, so only the last replacement is left.
    EXPECT_EQ(list.GetItemCount(), 1u);
}

// The duplicate passes the request checks and gets an id; uniqueness is tested when the request is
// applied. The failure therefore arrives as a DLMFailed event with that id, not as a 0 return or a
// counted error, and the request does not stay pending.
TEST(DListTest, AUniqueItemListRefusesADuplicateWhenItIsApplied)
{
    Fixture unique(true);
    Fixture plain(false);
    DListRawItem two = Bytes({2});
    const uint32_t requestId = unique.list->Append(two, 0, false);
    EXPECT_NE(requestId, 0u); // not refused at request time
    EXPECT_EQ(Values(*unique.list), (std::vector<uint8_t>{1, 2, 3, 4}));
    std::vector<RefPtr<Event>> events = unique.recorder.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetTypeId(), EventId::DLMFailed);
    EXPECT_EQ(static_cast<const DLMFailedEvent&>(*events[0]).requestId, static_cast<int32_t>(requestId));
    EXPECT_EQ(unique.list->GetErrorCount(), 0u);
    EXPECT_EQ(unique.list->GetPendingCount(), 0);
    // The counterpart: the same append on a plain list succeeds, so it is the list's type that
    // forbids the duplicate.
    EXPECT_NE(plain.list->Append(two, 0, false), 0u);
    EXPECT_EQ(Values(*plain.list), (std::vector<uint8_t>{1, 2, 3, 4, 2}));
}

TEST(DListTest, SetDListWithAnEmptySourceEmptiesTheList)
{
    Fixture fixture;
    RefPtr<DList> empty(new DList(3, "", nullptr, 0));
    const uint32_t version = fixture.list->GetVersion();
    EXPECT_NE(fixture.list->SetDList(empty), 0u);
    EXPECT_EQ(fixture.list->GetItemCount(), 0u);
    // Replacing the whole content counts as one change, although four items disappear.
    EXPECT_EQ(fixture.list->GetVersion(), version + 1);
    std::vector<RefPtr<Event>> events = fixture.recorder.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetTypeId(), EventId::DLMSetDList);
}

// Each request here would be valid on an unlocked list, so the lock alone accounts for the
// refusals, including that of SetDList.
TEST(DListTest, ALockedListRefusesEveryRequest)
{
    Fixture fixture;
    fixture.list->SetLocked(true);
    DListRawItem item = Bytes({9});
    EXPECT_EQ(fixture.list->Append(item, 0, false), 0u);
    EXPECT_EQ(fixture.list->DeleteAt(0, false), 0u);
    EXPECT_EQ(fixture.list->MoveTo(0, 1, false), 0u);
    EXPECT_EQ(fixture.list->SetDList(RefPtr<DList>(new DList(3, "", nullptr, 0))), 0u);
    EXPECT_EQ(Values(*fixture.list), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(DListTest, BeginTransactionNeedsARegisteredList)
{
    Fixture fixture;
    // Fails because the list is outside the group. The append that follows shows that the failed
    // call did not leave the list locked.
    EXPECT_FALSE(fixture.list->BeginTransaction());
    DListRawItem item = Bytes({9});
    EXPECT_NE(fixture.list->Append(item, 0, false), 0u); // not left locked
}

TEST(DListTest, TheSerializedFormReadsBackAndRefusesMoreThan250Items)
{
    DList list(8, "42", nullptr, 42);
    DListRawItem a = Bytes({1, 2}), b = Bytes({3});
    list.Append(a, 0, false);
    list.Append(b, 0, false);
    uint8_t buffer[200];
    // Returns the position just after the last byte written, so end - buffer is the length of the
    // form: 58 bytes here.
    uint8_t* end = list.WriteTo(buffer, sizeof buffer);
    ASSERT_NE(end, nullptr);
    // Integers take four bytes, lowest byte first. Bytes 9 to 12 are the version (1 plus two
    // appends gives 3), then the name's length 2 and its characters. The item count stands at 23
    // and again at 27. Each item follows as its id, its size, its bytes and four more bytes, zero
    // here: id 1, size 2, bytes 1 and 2; then id 2, size 1, byte 3.
    const uint8_t expected[] = {8, 0, 0, 0, 0, 0, 0, 0, 51, 3, 0, 0, 0, 2, 0, 0, 0, '4', '2', 42,
                                0, 0, 0, 2, 0, 0, 0, 2, 0,  0, 0, 1, 0, 0, 0, 2, 0, 0,   0,   1,
                                2, 0, 0, 0, 0, 2, 0, 0, 0,  1, 0, 0, 0, 3, 0, 0, 0, 0};
    ASSERT_EQ(end - buffer, static_cast<ptrdiff_t>(sizeof expected));
    EXPECT_EQ(std::vector<uint8_t>(buffer, end), std::vector<uint8_t>(expected, expected + sizeof expected));
    // Created with a different type number and no name, so the name, version and items checked
    // below must come from the buffer.
    DList read(0, "", nullptr, 0);
    ASSERT_NE(read.ReadFrom(buffer, static_cast<int32_t>(end - buffer), false), nullptr);
    EXPECT_EQ(read.GetName(), "42");
    EXPECT_EQ(read.GetVersion(), 3u);
    EXPECT_EQ(Values(read), (std::vector<uint8_t>{1, 3}));

    // 251 in both count fields: no list of this system.
    buffer[23] = 251;
    buffer[27] = 251;
    EXPECT_EQ(read.ReadFrom(buffer, static_cast<int32_t>(end - buffer), true), nullptr);
    // The two items from the first read are gone as well: a refused form does not leave the
    // earlier content in place.
    EXPECT_EQ(read.GetItemCount(), 0u);
}

// Which events a safe observer posts for one successful add and one failed add.
struct MaskCase
{
    // Bits that select event kinds; the cases below use 0x01, 0x20 and 0x40.
    uint8_t mask;
    std::vector<int32_t> expected;
};

class SafeObserverTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(SafeObserverTest, PostsWhatItsMaskSelects)
{
    EventRecorder recorder;
    // Declared before the list, which receives its address, so the observer outlives the list. It
    // is passed to the constructor and sees the very first append.
    DListSafeObserver observer(&recorder, GetParam().mask);
    UniqueItemDList list(4, "", &observer, 0);
    DListRawItem item = Bytes({1});
    list.Append(item, 0, false);
    list.Append(item, 0, false); // a duplicate: fails
    std::vector<int32_t> types;
    for (const RefPtr<Event>& event : recorder.Take())
        types.push_back(event->GetTypeId());
    EXPECT_EQ(types, GetParam().expected);
}

// An append is reported as DLMAddAt. Bit 0x20 alone turns the successful add into a DLMSetDList,
// even though SetDList is not called. With 0x01 also set, as in 0x61 (0x01 + 0x20 + 0x40), the add
// is posted as DLMAddAt only, followed by the failure of the duplicate. Mask 0 posts nothing.
INSTANTIATE_TEST_SUITE_P(Masks, SafeObserverTest,
                         ::testing::Values(MaskCase{0x00, {}}, MaskCase{0x20, {EventId::DLMSetDList}},
                                           MaskCase{0x40, {EventId::DLMFailed}},
                                           MaskCase{0x01, {EventId::DLMAddAt}},
                                           MaskCase{0x61, {EventId::DLMAddAt, EventId::DLMFailed}}));

} // namespace
