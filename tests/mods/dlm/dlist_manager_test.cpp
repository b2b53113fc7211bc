// The list manager across members: equal lists after concurrent changes, version races, late joins with
// copies, leaves, transactions, and the refusals of bad announcements and copies.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "base/bzip2/bzip2.h"
#include "dlm_cluster.h"
#include "support/log_capture.h"

namespace
{

DListRawItem Bytes(std::initializer_list<uint8_t> bytes)
{
    return DListRawItem(std::vector<uint8_t>(bytes));
}

DListRawItem Filled(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return DListRawItem(bytes);
}

// Creates a list at member id and brings it to every member.
RefPtr<DList> Create(DlmCluster& cluster, uint32_t id, uint32_t kind, bool duplicates, uint32_t owner = 0)
{
    RefPtr<DList> list = cluster.Manager(id).CreateDList(kind, "", nullptr, owner, duplicates);
    cluster.Settle();
    return list;
}

// Members 1 and 2 in one group; member 3, with its capability flags, not yet in it.
void FormTwo(DlmCluster& cluster, uint32_t flags3 = 0)
{
    cluster.Add(1);
    cluster.Add(2);
    cluster.Add(3, flags3);
    cluster.Form(1, 2);
    cluster.Settle();
}

// Three members 1, 2, 3 in one group.
void FormThree(DlmCluster& cluster, uint32_t flags3 = 0)
{
    FormTwo(cluster, flags3);
    cluster.Join(3);
    cluster.Settle();
}

// Attaches each member's observer to the lists it holds now.
void ObserveAtAllThree(DlmCluster& cluster)
{
    for (uint32_t id : {1u, 2u, 3u})
        cluster.ObserveAll(id);
}

// Members 2 and 3 hold the lists of member 1, to the last item.
::testing::AssertionResult SameListsAtAllThree(DlmCluster& cluster)
{
    const std::string first = cluster.Dump(1);
    for (uint32_t id : {2u, 3u})
    {
        const std::string lists = cluster.Dump(id);
        if (lists != first)
            return ::testing::AssertionFailure() << "member " << id << ":\n"
                                                 << lists << "member 1:\n"
                                                 << first;
    }
    return ::testing::AssertionSuccess();
}

// The list and request ids that a list event carries; -1 each for another event.
struct EventIds
{
    int32_t listId = -1;
    int32_t requestId = -1;
};

template <class ListEvent> EventIds IdsIn(const Event& event)
{
    const auto& listEvent = static_cast<const ListEvent&>(event);
    return {listEvent.listId, listEvent.requestId};
}

EventIds IdsOf(const Event& event)
{
    switch (event.GetTypeId())
    {
    case EventId::DLMAddAt:
    case EventId::DLMDelete:
    case EventId::DLMReplaceWithNewMember:
        return IdsIn<DLMItemEvent>(event);
    case EventId::DLMMoveTo:
    case EventId::DLMReplace:
        return IdsIn<DLMPositionEvent>(event);
    case EventId::DLMSetDList:
        return IdsIn<DLMSetDListEvent>(event);
    case EventId::DLMFailed:
        return IdsIn<DLMFailedEvent>(event);
    default:
        return EventIds();
    }
}

// The request ids of the failures among the events recorded so far (which it takes).
std::vector<int32_t> FailedRequests(EventRecorder& events)
{
    std::vector<int32_t> failed;
    for (const RefPtr<Event>& event : events.Take())
    {
        if (event->GetTypeId() == EventId::DLMFailed)
            failed.push_back(IdsOf(*event).requestId);
    }
    return failed;
}

// What one random request asked for: the list, its request id (0: refused) and, for a
// transaction, the request ids of its steps.
struct Request
{
    int32_t listId = 0;
    uint32_t requestId = 0;
    std::vector<uint32_t> steps;
};

// One random request on a random list of the member.
Request RandomRequest(std::mt19937& random, DListManager& manager)
{
    Request request;
    std::vector<RefPtr<DList>> lists = manager.GetDLists();
    RefPtr<DList> list = lists[random() % lists.size()];
    SharedObjectLocker lock(list.Get());
    request.listId = static_cast<int32_t>(list->GetListId());
    const int32_t count = static_cast<int32_t>(list->GetItemCount());
    const bool check = random() % 3 == 0;
    auto index = [&]() { return count == 0 ? 0 : static_cast<int32_t>(random() % count); };
    // Small values, so that a list of unique items meets duplicates.
    DListRawItem item = Bytes({static_cast<uint8_t>(random() % 40)});
    switch (random() % 12)
    {
    case 0:
    case 1:
        request.requestId = list->AddAt(item, static_cast<int32_t>(random() % (count + 3)) - 1, 0, check);
        break;
    case 2:
        request.requestId = list->AddBefore(item, index(), 0, check);
        break;
    case 3:
        request.requestId = list->AddAfter(item, index(), 0, check);
        break;
    case 4:
        request.requestId = list->DeleteAt(index(), check);
        break;
    case 5:
        request.requestId = list->MoveTo(index(), static_cast<int32_t>(random() % (count + 1)) - 1, check);
        break;
    case 6:
        request.requestId = list->MoveBefore(index(), index(), check);
        break;
    case 7:
        request.requestId = list->MoveAfter(index(), index(), check);
        break;
    case 8:
        request.requestId = list->Replace(index(), index(), check);
        break;
    case 9:
        request.requestId = list->ReplaceWithNewMember(item, index(), 0, check);
        break;
    case 10:
    {
        RefPtr<DList> source(new DList(list->GetKind(), "", nullptr, 0));
        for (uint32_t i = random() % 4; i > 0; --i)
        {
            DListRawItem value = Bytes({static_cast<uint8_t>(random() % 40)});
            source->Append(value, 0, false);
        }
        request.requestId = list->SetDList(source);
        break;
    }
    default:
    {
        if (!list->BeginTransaction())
            break;
        for (uint32_t i = 1 + random() % 3; i > 0; --i)
        {
            DListRawItem value = Bytes({static_cast<uint8_t>(random() % 40)});
            const uint32_t step =
                random() % 2 == 0 ? list->Append(value, 0, random() % 2 == 0) : list->DeleteAt(0, false);
            if (step != 0)
                request.steps.push_back(step);
        }
        request.requestId = list->CommitTransaction(random() % 2 == 0);
        if (request.requestId == 0)
            request.steps.clear();
        break;
    }
    }
    return request;
}

TEST(DListManagerTest, FiveHundredConcurrentRandomChangesLeaveEqualListsOnThreeMembers)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DlmCluster cluster;
        FormThree(cluster);
        Create(cluster, 1, 3, true);
        Create(cluster, 2, 4, false);
        Create(cluster, 3, 3, true);
        for (uint32_t id : {1u, 2u, 3u})
        {
            ASSERT_EQ(cluster.Manager(id).GetDLists().size(), 3u);
            cluster.ObserveAll(id);
        }

        std::mt19937 random(seed);
        // Per member: every (list, request id) it made, and those that must be reported
        // exactly once (plain requests and the steps of transactions that were applied).
        std::map<uint32_t, std::vector<Request>> made;
        int requested = 0;
        while (requested < 500)
        {
            const uint32_t member = 1 + random() % 3;
            Request request = RandomRequest(random, cluster.Manager(member));
            if (request.requestId != 0)
            {
                ++requested;
                made[member].push_back(request);
            }
            // Let the group deliver a few messages now and then, so that requests race.
            for (uint32_t deliveries = random() % 3; deliveries > 0; --deliveries)
            {
                cluster.bus.DeliverOne();
                cluster.ProcessAll();
            }
        }
        cluster.Settle();

        EXPECT_EQ(cluster.bus.unreadable, 0);
        EXPECT_EQ(cluster.bus.unwritable, 0);
        const std::string dump = cluster.Dump(1);
        EXPECT_EQ(cluster.Dump(2), dump);
        EXPECT_EQ(cluster.Dump(3), dump);
        int failures = 0;
        for (uint32_t id : {1u, 2u, 3u})
        {
            for (RefPtr<DList>& list : cluster.Manager(id).GetDLists())
                EXPECT_EQ(list->GetPendingCount(), 0) << "member " << id << " list " << list->GetListId();
            std::map<std::pair<int32_t, int32_t>, int> reports; // (list, request id) -> events
            std::set<std::pair<int32_t, int32_t>> failedTransactions;
            for (const RefPtr<Event>& event : cluster.Get(id).listEvents.Take())
            {
                const EventIds ids = IdsOf(*event);
                failures += event->GetTypeId() == EventId::DLMFailed ? 1 : 0;
                if (ids.requestId > 0)
                    ++reports[{ids.listId, ids.requestId}];
            }
            // Every report with a request id belongs to a request of this member; a plain
            // request is reported once; a transaction either reports each step once, or
            // fails as a whole with one report of its own id.
            for (const Request& request : made[id])
            {
                const auto key = std::make_pair(request.listId, static_cast<int32_t>(request.requestId));
                const int own = reports.count(key) ? reports[key] : 0;
                reports.erase(key);
                int stepReports = 0;
                for (uint32_t step : request.steps)
                {
                    const auto stepKey = std::make_pair(request.listId, static_cast<int32_t>(step));
                    stepReports += reports.count(stepKey) ? reports[stepKey] : 0;
                    reports.erase(stepKey);
                }
                if (request.steps.empty())
                {
                    EXPECT_EQ(own, 1)
                        << "member " << id << " list " << request.listId << " request " << request.requestId;
                    continue;
                }
                const bool wholeFailure = own == 1 && stepReports == 0;
                const bool applied = own == 0 && stepReports == static_cast<int>(request.steps.size());
                EXPECT_TRUE(wholeFailure || applied)
                    << "member " << id << " transaction " << request.requestId << ": " << own
                    << " own reports, " << stepReports << " step reports for " << request.steps.size()
                    << " steps";
            }
            EXPECT_TRUE(reports.empty())
                << "member " << id << " got " << reports.size() << " reports of requests it did not make";
        }
        EXPECT_GT(failures, 0) << "no request lost a race; the test made none";
    }
}

TEST(DListManagerTest, OfTwoChangesExpectingOneVersionTheFirstInGroupOrderWinsAndOnlyTheLoserLearnsOfIt)
{
    DlmCluster cluster;
    FormThree(cluster);
    Create(cluster, 1, 3, true);
    ObserveAtAllThree(cluster);
    RefPtr<DList> at2 = cluster.Manager(2).GetDLists()[0];
    RefPtr<DList> at3 = cluster.Manager(3).GetDLists()[0];
    const uint32_t version = at2->GetVersion();
    DListRawItem a = Bytes({0xA});
    DListRawItem b = Bytes({0xB});
    const uint32_t first = at3->Append(a, 0, true);
    const uint32_t second = at2->Append(b, 0, true);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    cluster.Settle();

    for (uint32_t id : {1u, 2u, 3u})
    {
        RefPtr<DList> list = cluster.Manager(id).GetDLists()[0];
        ASSERT_EQ(list->GetItemCount(), 1u) << "member " << id;
        EXPECT_EQ(list->GetItem(0).data, std::vector<uint8_t>{0xA});
        EXPECT_EQ(list->GetItem(0).itemId, version);
        EXPECT_EQ(list->GetVersion(), version + 1);
        EXPECT_EQ(list->GetPendingCount(), 0);
    }
    EXPECT_EQ(cluster.Get(1).listEvents.Count(EventId::DLMFailed), 0);
    EXPECT_EQ(cluster.Get(3).listEvents.Count(EventId::DLMFailed), 0);
    EXPECT_EQ(FailedRequests(cluster.Get(2).listEvents), std::vector<int32_t>{static_cast<int32_t>(second)});
}

TEST(DListManagerTest, TwoMembersCreatingAtOnceGiveTheSameIdsEverywhere)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> of1 = cluster.Manager(1).CreateDList(3, "one", nullptr, 0, true);
    RefPtr<DList> of2 = cluster.Manager(2).CreateDList(4, "two", nullptr, 2, false);
    cluster.Settle();
    EXPECT_EQ(of1->GetListId() + of2->GetListId(), 3u);
    EXPECT_NE(of1->GetListId(), of2->GetListId());
    EXPECT_TRUE(SameListsAtAllThree(cluster));
    EXPECT_EQ(cluster.Get(3).managerEvents.Count(EventId::DLMDListCreated), 2);
}

TEST(DListManagerTest, ListsFilledWhileAloneAreAnnouncedWhenTheGroupForms)
{
    DlmCluster cluster;
    cluster.Add(1);
    cluster.Add(2);
    RefPtr<DList> list = cluster.Manager(1).CreateDList(3, "", nullptr, 0, true);
    DListRawItem item = Bytes({1, 2, 3});
    EXPECT_NE(list->Append(item, 0, true), 0u); // applied at once: not registered yet
    EXPECT_EQ(list->GetItemCount(), 1u);
    cluster.Settle();
    EXPECT_EQ(cluster.bus.sentCount, 0);
    cluster.Form(1, 2);
    cluster.Settle();
    EXPECT_EQ(cluster.Dump(2), cluster.Dump(1));
    ASSERT_EQ(cluster.Manager(2).GetDLists().size(), 1u);
    EXPECT_EQ(cluster.Manager(2).GetDLists()[0]->GetItemCount(), 1u);
    EXPECT_EQ(cluster.Manager(2).GetSyncState(), DListManager::kSynchronised);
}

// A late joiner gets copies of every list while the others go on creating and changing lists.
struct LateJoinCase
{
    const char* name;
    uint32_t joinerFlags;
};

class LateJoinTest : public ::testing::TestWithParam<LateJoinCase>
{
};

TEST_P(LateJoinTest, TheJoinerReachesTheSameListsAndIds)
{
    DlmCluster cluster;
    FormTwo(cluster, GetParam().joinerFlags);
    // About 30 KB of lists, among them one whose form alone exceeds a compressed copy.
    for (uint8_t n = 0; n < 10; ++n)
    {
        RefPtr<DList> list = cluster.Manager(1 + n % 2).CreateDList(3, "list", nullptr, 0, true);
        for (int i = 0; i < 100; ++i)
        {
            DListRawItem item = Filled(16, static_cast<uint8_t>(n + i));
            list->Append(item, 0, false);
        }
        cluster.Settle();
    }
    RefPtr<DList> large = cluster.Manager(1).CreateDList(9, "large", nullptr, 0, true);
    cluster.Settle();
    for (int i = 0; i < 250; ++i)
    {
        DListRawItem item = Filled(40, static_cast<uint8_t>(i));
        large->Append(item, 0, false);
    }
    cluster.Settle();
    ASSERT_EQ(large->GetItemCount(), 250u);

    cluster.Join(3);
    // While the copies travel: new lists at a high rate and changes, delivered step by step.
    std::mt19937 random(7);
    for (int step = 0; step < 60; ++step)
    {
        const uint32_t member = 1 + random() % 2;
        if (step % 3 == 0)
        {
            cluster.Manager(member).CreateDList(4, "fast", nullptr, 0, false);
        }
        else
        {
            std::vector<RefPtr<DList>> lists = cluster.Manager(member).GetDLists();
            RefPtr<DList> list = lists[random() % lists.size()];
            DListRawItem item = Bytes({static_cast<uint8_t>(step)});
            list->Prepend(item, 0, random() % 2 == 0);
        }
        cluster.bus.DeliverOne();
        cluster.ProcessAll();
    }
    cluster.Settle();

    EXPECT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kSynchronised);
    EXPECT_EQ(cluster.Get(3).managerEvents.Count(EventId::DLMInitialised), 1);
    EXPECT_EQ(cluster.Dump(1), cluster.Dump(2));
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(1));
    EXPECT_EQ(cluster.Manager(3).GetListIdCounter(), cluster.Manager(1).GetListIdCounter());
    EXPECT_EQ(cluster.Manager(3).GetDLists().size(), cluster.Manager(1).GetDLists().size());
    EXPECT_EQ(cluster.bus.unreadable, 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, LateJoinTest,
                         ::testing::Values(LateJoinCase{"plain", 0},
                                           LateJoinCase{"compressed",
                                                        DListManager::kCompressedCopyCapability}),
                         [](const ::testing::TestParamInfo<LateJoinCase>& info) { return info.param.name; });

TEST(DListManagerTest, AListAnnouncedJustBeforeTheJoinReachesTheJoinerWithItsContent)
{
    DlmCluster cluster;
    FormTwo(cluster);
    RefPtr<DList> list = cluster.Manager(2).CreateDList(3, "", nullptr, 0, true);
    DListRawItem item = Bytes({5, 6});
    list->Append(item, 0, false); // not registered yet: applied at once, sent as its content
    cluster.Join(3);
    cluster.ProcessAll();     // member 3 asks member 1 for the copies
    cluster.bus.DeliverOne(); // the announcement: member 1 makes a placeholder
    cluster.ProcessAll();     // member 2 installs its list and sends the content
    cluster.bus.DeliverOne(); // the request: member 1 copies the placeholder, still empty
    cluster.Settle();
    ASSERT_EQ(cluster.Manager(3).GetDLists().size(), 1u);
    EXPECT_EQ(cluster.Manager(3).GetDLists()[0]->GetItemCount(), 1u);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(2));
    EXPECT_EQ(cluster.Dump(1), cluster.Dump(2));
}

// Passes a member's messages on to the group and keeps the compressed copies among them.
class CopyTap : public NetworkCommunicationNode
{
public:
    explicit CopyTap(NetworkCommunicationNode& below) : below_(below) {}
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        if (message && message->GetType() == DLMType(DLMMessageNumber::CopyCompressedDList))
            copies.push_back(message);
        below_.SendNetMessage(message);
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}

    std::vector<RefPtr<NetMessage>> copies;

private:
    NetworkCommunicationNode& below_;
};

// How many lists a compressed copy carries (-1 when it does not unpack into whole lists).
int ListsIn(const DLMCopyCompressedDListMessage& copy)
{
    std::vector<uint8_t> unpacked(DLMCopyCompressedDListMessage::kMaxBytes);
    uint32_t length = static_cast<uint32_t>(unpacked.size());
    Bzip2 bzip2;
    if (!bzip2.Decompress(unpacked.data(), length, copy.compressed.data(),
                          static_cast<uint32_t>(copy.compressed.size())))
        return -1;
    int lists = 0;
    for (uint32_t offset = 0; offset < length; ++lists)
    {
        DList list(0, "", nullptr, 0);
        if (list.ReadFrom(unpacked.data() + offset, static_cast<int32_t>(length - offset), true) == nullptr)
            return -1;
        offset += static_cast<uint32_t>(list.GetPassLength());
    }
    return lists;
}

TEST(DListManagerTest, CompressedCopiesTravelInSeveralMessagesWhoseIndicesFollowEachOther)
{
    DlmCluster cluster;
    FormTwo(cluster, DListManager::kCompressedCopyCapability);
    for (uint8_t n = 0; n < 6; ++n)
    {
        RefPtr<DList> list = cluster.Manager(1).CreateDList(3, "", nullptr, 0, true);
        cluster.Settle();
        for (int i = 0; i < 120; ++i)
        {
            DListRawItem item = Filled(20, static_cast<uint8_t>(n * 3 + i));
            list->Append(item, 0, false);
        }
    }
    cluster.Settle();
    // Member 3 asks member 1, the first other member, for the copies.
    CopyTap tap(cluster.bus.Get(1).lower);
    cluster.Manager(1).SetSender(&tap);
    cluster.Join(3);
    cluster.Settle();

    ASSERT_GE(tap.copies.size(), 3u);
    // Each copy starts at the index after the last list of the one before; together they
    // carry every list once.
    uint32_t next = 1;
    for (const RefPtr<NetMessage>& message : tap.copies)
    {
        const auto* copy = static_cast<const DLMCopyCompressedDListMessage*>(message.Get());
        EXPECT_EQ(copy->listCount, 6u);
        EXPECT_EQ(copy->firstIndex, next);
        const int lists = ListsIn(*copy);
        ASSERT_GT(lists, 0) << "copy from index " << copy->firstIndex;
        next = copy->firstIndex + static_cast<uint32_t>(lists);
    }
    EXPECT_EQ(next, 7u);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(1));
    EXPECT_EQ(cluster.Get(3).managerEvents.Count(EventId::DLMDListCreated), 6);
}

TEST(DListManagerTest, ListsThatDoNotShrinkTravelUncompressedAndTheRestCompressed)
{
    DlmCluster cluster;
    FormTwo(cluster, DListManager::kCompressedCopyCapability);
    // A list of 30 random items of 250 bytes fills a copy alone and grows when compressed;
    // the two after it shrink.
    std::mt19937 random(3);
    RefPtr<DList> noisy = Create(cluster, 1, 3, true);
    for (int i = 0; i < 30; ++i)
    {
        std::vector<uint8_t> bytes(250);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        DListRawItem item(bytes);
        noisy->Append(item, 0, false);
    }
    for (int n = 0; n < 2; ++n)
    {
        RefPtr<DList> list = Create(cluster, 2, 3, true);
        for (int i = 0; i < 10; ++i)
        {
            DListRawItem item = Filled(250, static_cast<uint8_t>(i));
            list->Append(item, 0, false);
        }
    }
    cluster.Settle();
    ASSERT_EQ(noisy->GetItemCount(), 30u);
    LogCapture log;
    cluster.Join(3);
    cluster.Settle();
    EXPECT_EQ(log.Count("ERROR while decompression of DLMCopyCompressedDListMessage"), 1u);
    EXPECT_EQ(log.Count("3 lists for member 3: 1 compressed copies, 1 lists uncompressed"), 1u);
    EXPECT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kSynchronised);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(1));
}

TEST(DListManagerTest, WhenTheAskedMemberLeavesTheJoinerAsksAnotherAndFinishes)
{
    DlmCluster cluster;
    FormTwo(cluster);
    for (int n = 0; n < 4; ++n)
        Create(cluster, 1 + n % 2, 3, true, n == 0 ? 1 : 0); // the first list is owned by member 1
    for (RefPtr<DList>& list : cluster.Manager(2).GetDLists())
    {
        DListRawItem item = Bytes({7});
        list->Append(item, 1, false);
    }
    cluster.Settle();

    cluster.Join(3);
    cluster.ProcessAll();     // member 3 asks member 1
    cluster.bus.DeliverOne(); // the request
    cluster.ProcessAll();     // member 1 sends four copies
    cluster.bus.DeliverOne(); // the first copy arrives
    cluster.ProcessAll();
    ASSERT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kJoining);
    ASSERT_EQ(cluster.Manager(3).GetDLists().size(), 1u);

    cluster.Leave(1); // its remaining copies never arrive
    cluster.Settle();

    EXPECT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kSynchronised);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(2));
    // Member 1's own list went, and so did its items in the others.
    EXPECT_EQ(cluster.Manager(2).GetDLists().size(), 3u);
    for (RefPtr<DList>& list : cluster.Manager(3).GetDLists())
        EXPECT_EQ(list->GetItemCount(), 0u);
}

TEST(DListManagerTest, AnotherMemberLeavingWhileCopiesTravelLeavesNoTraceAtTheJoiner)
{
    DlmCluster cluster;
    FormTwo(cluster);
    Create(cluster, 2, 8, false, 2); // member 2's own list
    RefPtr<DList> shared = Create(cluster, 1, 3, true);
    DListRawItem item = Bytes({4});
    shared->Append(item, 2, false); // an item of member 2
    cluster.Settle();

    cluster.Join(3);
    cluster.ProcessAll();     // member 3 asks member 1
    cluster.bus.DeliverOne(); // the request
    cluster.ProcessAll();     // member 1 sends copies that still hold member 2's list and item
    cluster.Leave(2);         // member 3 learns of it before the copies arrive
    cluster.Settle();

    EXPECT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kSynchronised);
    EXPECT_EQ(cluster.Manager(1).GetDLists().size(), 1u);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(1));
}

TEST(DListManagerTest, AJoinerWhoseOnlyOtherMemberLeavesBecomesSynchronisedAlone)
{
    DlmCluster cluster;
    cluster.Add(1);
    cluster.Add(2);
    cluster.Form(1, 2);
    cluster.ProcessAll(); // member 2 asks member 1
    cluster.Leave(1);
    cluster.Settle();
    EXPECT_EQ(cluster.Manager(2).GetSyncState(), DListManager::kSynchronised);
    EXPECT_EQ(cluster.Get(2).managerEvents.Count(EventId::DLMInitialised), 1);
}

TEST(DListManagerTest, AMemberLeavingTakesItsListsAndItemsFromEveryMember)
{
    DlmCluster cluster;
    FormThree(cluster);
    Create(cluster, 3, 8, false, 3); // member 3's own list
    RefPtr<DList> shared = Create(cluster, 1, 3, true);
    for (uint8_t value : {1, 2, 3, 4})
    {
        DListRawItem item = Bytes({value});
        shared->Append(item, value == 1 ? 0 : 3, false); // items 2, 3, 4 (adjacent) belong to member 3
    }
    cluster.Settle();
    for (uint32_t id : {1u, 2u})
        cluster.ObserveAll(id);

    cluster.Leave(3);
    cluster.Settle();
    for (uint32_t id : {1u, 2u})
    {
        ASSERT_EQ(cluster.Manager(id).GetDLists().size(), 1u) << "member " << id;
        RefPtr<DList> list = cluster.Manager(id).GetDLists()[0];
        ASSERT_EQ(list->GetItemCount(), 1u);
        EXPECT_EQ(list->GetItem(0).data, std::vector<uint8_t>{1});
        EXPECT_EQ(cluster.Get(id).listEvents.Count(EventId::DLMDelete), 3);
        EXPECT_EQ(cluster.Get(id).managerEvents.Count(EventId::DLMDListDeleted), 1);
    }
    EXPECT_EQ(cluster.Dump(2), cluster.Dump(1));
}

TEST(DListManagerTest, TheOwnLeaveRemovesEveryListAndALaterListWaitsForTheNextGroup)
{
    DlmCluster cluster;
    cluster.Add(1);
    cluster.Add(2);
    cluster.Form(1, 2);
    cluster.Settle();
    Create(cluster, 1, 3, true);
    Create(cluster, 2, 4, false);
    cluster.Leave(2);
    cluster.Settle();
    EXPECT_TRUE(cluster.Manager(2).GetDLists().empty());
    EXPECT_EQ(cluster.Get(2).managerEvents.Count(EventId::DLMDListDeleted), 2);
    const int sent = cluster.bus.sentCount;
    cluster.Manager(2).CreateDList(3, "", nullptr, 0, true);
    cluster.Settle();
    EXPECT_EQ(cluster.bus.sentCount, sent);
}

// ---- transactions ----

TEST(DListTransactionTest, ATransactionAppliesWholeOnEveryMemberWithItsStepsInOrder)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> list = Create(cluster, 1, 8, false);
    ObserveAtAllThree(cluster);
    const uint32_t version = list->GetVersion();
    ASSERT_TRUE(list->BeginTransaction());
    EXPECT_FALSE(list->BeginTransaction()); // one at a time
    DListRawItem a = Bytes({1}), b = Bytes({2}), c = Bytes({3});
    list->Append(a, 0, false);
    list->Append(b, 0, false);
    list->Append(c, 0, false);
    EXPECT_EQ(list->GetItemCount(), 0u); // nothing applies before the group delivers it
    EXPECT_NE(list->CommitTransaction(false), 0u);
    cluster.Settle();
    for (uint32_t id : {1u, 2u, 3u})
    {
        RefPtr<DList> copy = cluster.Manager(id).GetDLists()[0];
        EXPECT_EQ(copy->GetVersion(), version + 4) << "member " << id;
        EXPECT_EQ(copy->GetPendingCount(), 0);
        std::vector<int32_t> positions;
        for (const RefPtr<Event>& event : cluster.Get(id).listEvents.Take())
        {
            ASSERT_EQ(event->GetTypeId(), EventId::DLMAddAt);
            const auto& added = static_cast<const DLMItemEvent&>(*event);
            positions.push_back(added.position * 100 + added.bytes[0]);
        }
        EXPECT_EQ(positions, (std::vector<int32_t>{1, 102, 203}));
    }
    EXPECT_TRUE(SameListsAtAllThree(cluster));
}

TEST(DListTransactionTest, AVersionCheckedTransactionBehindOwnPendingRequestsApplies)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> list = Create(cluster, 1, 3, true);
    ObserveAtAllThree(cluster);
    const uint32_t version = list->GetVersion();
    DListRawItem x = Bytes({9}), a = Bytes({1}), b = Bytes({2});
    EXPECT_NE(list->Append(x, 0, false), 0u); // still pending when the transaction is built
    ASSERT_TRUE(list->BeginTransaction());
    EXPECT_NE(list->Append(a, 0, true), 0u);
    EXPECT_NE(list->Append(b, 0, true), 0u);
    EXPECT_NE(list->CommitTransaction(true), 0u);
    cluster.Settle();
    for (uint32_t id : {1u, 2u, 3u})
    {
        RefPtr<DList> copy = cluster.Manager(id).GetDLists()[0];
        EXPECT_EQ(copy->GetItemCount(), 3u) << "member " << id;
        EXPECT_EQ(copy->GetVersion(), version + 1 + 2 + 1) << "member " << id;
        EXPECT_EQ(cluster.Get(id).listEvents.Count(EventId::DLMFailed), 0) << "member " << id;
    }
    EXPECT_EQ(list->GetPendingCount(), 0);
    EXPECT_TRUE(SameListsAtAllThree(cluster));
}

TEST(DListTransactionTest, ATransactionWithARefusedRequestIsDroppedAndLaterVersionChecksStayRight)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> list = Create(cluster, 1, 3, true);
    const int sent = cluster.bus.sentCount;
    ASSERT_TRUE(list->BeginTransaction());
    DListRawItem a = Bytes({1});
    EXPECT_NE(list->Append(a, 0, false), 0u);
    EXPECT_EQ(list->DeleteAt(5, false), 0u); // refused: no such index
    EXPECT_EQ(list->CommitTransaction(false), 0u);
    EXPECT_EQ(cluster.bus.sentCount, sent);
    EXPECT_EQ(list->GetPendingCount(), 0);
    EXPECT_TRUE(list->BeginTransaction()); // the list is free again
    EXPECT_NE(list->CommitTransaction(false), 0u);
    cluster.Settle();
    // A version-checked request after the dropped transaction expects the right version.
    EXPECT_NE(list->Append(a, 0, true), 0u);
    cluster.Settle();
    EXPECT_EQ(list->GetItemCount(), 1u);
    EXPECT_EQ(cluster.Dump(3), cluster.Dump(1));
}

TEST(DListTransactionTest, ATransactionExpectingAnOldVersionChangesNothingAnywhere)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> list = Create(cluster, 1, 3, true);
    ObserveAtAllThree(cluster);
    RefPtr<DList> at2 = cluster.Manager(2).GetDLists()[0];
    DListRawItem a = Bytes({1}), b = Bytes({2});
    ASSERT_TRUE(list->BeginTransaction());
    list->Append(a, 0, false);
    list->Append(b, 0, false);
    EXPECT_NE(at2->Append(b, 0, false), 0u); // reaches the group first
    const uint32_t transaction = list->CommitTransaction(true);
    ASSERT_NE(transaction, 0u);
    cluster.Settle();
    for (uint32_t id : {1u, 2u, 3u})
    {
        RefPtr<DList> copy = cluster.Manager(id).GetDLists()[0];
        EXPECT_EQ(copy->GetItemCount(), 1u) << "member " << id;
        EXPECT_EQ(copy->GetPendingCount(), 0);
        EXPECT_EQ(cluster.Get(id).listEvents.Count(EventId::DLMFailed), id == 1 ? 1 : 0);
    }
    EXPECT_TRUE(SameListsAtAllThree(cluster));
    // Still usable: the manager's thread released the list.
    EXPECT_NE(list->Append(a, 0, true), 0u);
    cluster.Settle();
    EXPECT_EQ(list->GetItemCount(), 2u);
}

TEST(DListTransactionTest, AStepNamingARemovedItemFailsAloneAndTheOthersApply)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> list = Create(cluster, 1, 3, true);
    DListRawItem a = Bytes({1}), b = Bytes({2}), c = Bytes({3});
    list->Append(a, 0, false);
    list->Append(b, 0, false);
    cluster.Settle();
    ObserveAtAllThree(cluster);
    const uint32_t version = list->GetVersion();
    RefPtr<DList> at2 = cluster.Manager(2).GetDLists()[0];
    ASSERT_TRUE(list->BeginTransaction());
    list->Append(c, 0, false);
    const uint32_t removed = list->DeleteAt(1, false);
    list->Append(c, 0, false);
    EXPECT_NE(at2->DeleteAt(1, false), 0u); // removes the same item first
    EXPECT_NE(list->CommitTransaction(false), 0u);
    cluster.Settle();
    for (uint32_t id : {1u, 2u, 3u})
    {
        RefPtr<DList> copy = cluster.Manager(id).GetDLists()[0];
        EXPECT_EQ(copy->GetItemCount(), 3u) << "member " << id;
        EXPECT_EQ(copy->GetVersion(), version + 1 + 2 + 1);
        EXPECT_EQ(copy->GetPendingCount(), 0);
    }
    EXPECT_EQ(FailedRequests(cluster.Get(1).listEvents), std::vector<int32_t>{static_cast<int32_t>(removed)});
    EXPECT_TRUE(SameListsAtAllThree(cluster));
}

// ---- refusals ----

TEST(DListManagerTest, AnOwnAnnouncementOfAnotherKindIsDroppedAndIdsStayEqual)
{
    DlmCluster cluster;
    FormThree(cluster);
    // An announcement of member 1 that names another kind than its pending list comes first.
    RefPtr<NetMessage> wrong(new DLMCreateDListMessage());
    static_cast<DLMCreateDListMessage*>(wrong.Get())->kind = 9;
    static_cast<DLMCreateDListMessage*>(wrong.Get())->classTag = DList::kClassTag;
    wrong->SetBroadcast();
    cluster.bus.Send(1, wrong);
    RefPtr<DList> pending(new DList(3, "", nullptr, 0));
    ASSERT_TRUE(cluster.Manager(1).AddDList(pending));
    LogCapture log;
    cluster.Settle();
    EXPECT_EQ(log.Count("Wrong DList type: received 9 buffered 3"), 1u);
    // The pending list of kind 3 was installed by its own announcement.
    ASSERT_NE(pending->GetListId(), 0u);
    EXPECT_EQ(pending->GetKind(), 3u);
    RefPtr<DList> next = Create(cluster, 2, 4, false);
    EXPECT_EQ(cluster.Manager(1).GetListIdCounter(), cluster.Manager(3).GetListIdCounter());
    EXPECT_EQ(cluster.Manager(1).GetDList(next->GetListId())->GetKind(), 4u);
    EXPECT_EQ(cluster.Manager(3).GetDList(next->GetListId())->GetKind(), 4u);
}

// A member's request to delete lists (by kind, and by kind and id) is applied by every member,
// the sender included, so the copies stay equal.
TEST(DListManagerTest, ARequestToDeleteListsAppliesAtEveryMember)
{
    struct Case
    {
        const char* name;
        bool byId;
        size_t left;
    };
    const Case cases[] = {{"every list of the kind", false, 1}, {"one list by id", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DlmCluster cluster;
        FormThree(cluster);
        RefPtr<DList> first = Create(cluster, 1, 3, true);
        Create(cluster, 3, 3, true);
        Create(cluster, 1, 4, true);
        RefPtr<NetMessage> deletion(new DLMDeleteDListMessage());
        static_cast<DLMDeleteDListMessage*>(deletion.Get())->kind = 3;
        static_cast<DLMDeleteDListMessage*>(deletion.Get())->listId = c.byId ? first->GetListId() : 0;
        deletion->SetBroadcast();
        cluster.bus.Send(2, deletion);
        cluster.Settle();
        for (uint32_t id : {1u, 2u, 3u})
        {
            std::vector<RefPtr<DList>> lists = cluster.Manager(id).GetDLists();
            EXPECT_EQ(lists.size(), c.left) << "member " << id;
            for (const RefPtr<DList>& list : lists)
                EXPECT_NE(list->GetListId(), first->GetListId()) << "member " << id;
        }
        EXPECT_TRUE(first->IsLocked());
    }
}

// A compressed copy that does not unpack into its buffer, or whose payload holds a list over
// the limits after a good one: the lists before stay installed, the rest of the message is
// dropped with one log line.
struct BadCompressedCase
{
    const char* name;
    std::vector<uint8_t> (*payload)();
    bool compress;
    const char* report;
    size_t installed;
};

class BadCompressedCopyTest : public ::testing::TestWithParam<BadCompressedCase>
{
};

void PutWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A list of kind 3 with id 5 and one item, as it is serialized.
std::vector<uint8_t> GoodList()
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : {3u, 5u})
        PutWord(bytes, word);
    bytes.push_back(DList::kClassTag);
    for (uint32_t word : {2u, 0u, 0u, 1u, 1u, 1u, 1u})
        PutWord(bytes, word); // version, name, owner, itemCount, count, item id, size
    bytes.push_back(0x42);
    PutWord(bytes, 0); // the item's owner
    return bytes;
}

std::vector<uint8_t> GoodThenItemOf251Bytes()
{
    std::vector<uint8_t> bytes = GoodList();
    for (uint32_t word : {3u, 6u})
        PutWord(bytes, word);
    bytes.push_back(DList::kClassTag);
    for (uint32_t word : {1u, 0u, 0u, 1u, 1u, 1u, 251u})
        PutWord(bytes, word);
    bytes.insert(bytes.end(), 251, 7);
    PutWord(bytes, 0);
    return bytes;
}

TEST_P(BadCompressedCopyTest, KeepsTheListsBeforeAndDropsTheRestWithOneLogLine)
{
    DlmCluster cluster;
    FormTwo(cluster, DListManager::kCompressedCopyCapability);
    cluster.Join(3);
    cluster.ProcessAll(); // member 3 asks member 1; the request waits on the bus

    std::vector<uint8_t> payload = GetParam().payload();
    std::vector<uint8_t> packed(8000);
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    if (GetParam().compress)
    {
        Bzip2 bzip2;
        ASSERT_TRUE(bzip2.Compress(packed.data(), packedLength, payload.data(),
                                   static_cast<uint32_t>(payload.size()), 1));
        packed.resize(packedLength);
    }
    else
    {
        packed = payload;
    }
    RefPtr<NetMessage> copy(new DLMCopyCompressedDListMessage());
    auto* message = static_cast<DLMCopyCompressedDListMessage*>(copy.Get());
    message->listCount = 3;
    message->firstIndex = 1;
    message->listIdCounter = 6;
    message->compressed = packed;
    copy->AddMember(3);
    cluster.bus.Send(1, copy);

    LogCapture log;
    cluster.bus.DeliverOne(); // the request, to member 1 (not handled yet)
    cluster.bus.DeliverOne(); // the copy, to member 3
    cluster.Manager(3).ProcessQueued();
    EXPECT_EQ(log.Count(GetParam().report), 1u);
    EXPECT_EQ(cluster.Manager(3).GetDLists().size(), GetParam().installed);
    EXPECT_EQ(cluster.Manager(3).GetSyncState(), DListManager::kJoining);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BadCompressedCopyTest,
    ::testing::Values(BadCompressedCase{"NotBzip2", &GoodList, false,
                                        "ERROR while decompression of DLMCopyCompressedDListMessage", 0},
                      BadCompressedCase{"UnpacksOverTheBuffer", [] { return std::vector<uint8_t>(8001, 0); },
                                        true, "ERROR while decompression of DLMCopyCompressedDListMessage",
                                        0},
                      BadCompressedCase{"AnItemOf251BytesAfterAGoodList", &GoodThenItemOf251Bytes, true,
                                        "ERROR occured while deserialize DLMCopyCompressedDListMessage", 1}),
    [](const ::testing::TestParamInfo<BadCompressedCase>& info) { return info.param.name; });

TEST(DListManagerTest, CopiesNobodyAskedForAreDropped)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<NetMessage> copy(new DLMCopyDListMessage());
    static_cast<DLMCopyDListMessage*>(copy.Get())->listCount = 1;
    static_cast<DLMCopyDListMessage*>(copy.Get())->index = 1;
    copy->AddMember(3);
    LogCapture log;
    cluster.bus.Send(2, copy);
    cluster.Settle();
    EXPECT_EQ(log.Count("no copies were asked for"), 1u);
    EXPECT_TRUE(cluster.Manager(3).GetDLists().empty());
}

} // namespace

// The GUI accepts some changes only from the member entitled to make them, so every change
// event names the member whose group message made it; a leaving member's items removed by
// the manager itself name nobody (0).
TEST(DListManagerTest, ChangeEventsNameTheMemberWhoseMessageMadeTheChange)
{
    DlmCluster cluster;
    FormThree(cluster);
    RefPtr<DList> shared = Create(cluster, 1, 3, true);
    ObserveAtAllThree(cluster);
    RefPtr<DList> atTwo = cluster.Manager(2).GetDLists()[0];
    RefPtr<DList> atThree = cluster.Manager(3).GetDLists()[0];
    DListRawItem first = Bytes({1});
    DListRawItem second = Bytes({2});
    atTwo->Append(first, 3, false);
    cluster.Settle();
    atThree->Append(second, 0, false);
    cluster.Settle();
    atTwo->MoveTo(1, 0, false);
    cluster.Settle();
    DListRawItem replacement = Bytes({7});
    atThree->ReplaceWithNewMember(replacement, 0, 0, false);
    cluster.Settle();
    cluster.Leave(3); // its item goes on every member, applied by the manager
    cluster.Settle();

    for (uint32_t id : {1u, 2u})
    {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        for (const RefPtr<Event>& event : cluster.Get(id).listEvents.Take())
        {
            const int32_t type = event->GetTypeId();
            if (type == EventId::DLMMoveTo)
                seen.emplace_back(type, static_cast<DLMPositionEvent&>(*event).sender);
            else if (type == EventId::DLMSetDList)
                seen.emplace_back(type, static_cast<DLMSetDListEvent&>(*event).sender);
            else
                seen.emplace_back(type, static_cast<DLMItemEvent&>(*event).sender);
        }
        const std::vector<std::pair<int32_t, uint32_t>> expected = {
            {EventId::DLMAddAt, 2},  {EventId::DLMAddAt, 3},
            {EventId::DLMMoveTo, 2}, {EventId::DLMReplaceWithNewMember, 3},
            {EventId::DLMDelete, 0},
        };
        EXPECT_EQ(seen, expected) << "member " << id;
    }
}
