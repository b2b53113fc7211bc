// Guards the group member table: adding and removing members in ring order, the four-member
// limit, id and sequence bookkeeping, member ids and join ids drawn at random, member
// addresses, and that no message is ever addressed to a member that has no candidate.
#include "mods/gcp/group_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "base/net_message/net_message.h"
#include "base/net_message/test_support.h"
#include "mods/gcp/gcp_events.h"

namespace
{

constexpr uint32_t kOwnFlags = 0x40 | 0x200 | 0x400;

IceCandidateList CandidatesAt(uint16_t port)
{
    IceCandidateList list;
    list.AddCandidate(
        IceCandidate(MakeIPv4Address(0x7F000001, port), "1", 100, "host", MakeIPv4Address(0, 1000), 1));
    return list;
}

UserInfo Member(uint32_t id, bool multiTransfer = true, bool withCandidate = true)
{
    UserInfo info;
    info.SetId(id);
    Capabilities caps;
    caps.SetFlags(multiTransfer ? kOwnFlags : 0x40);
    info.SetCapabilities(caps);
    if (withCandidate)
        info.SetCandidateList(CandidatesAt(static_cast<uint16_t>(10000 + id)));
    info.SetUserProfile(UserProfile("member", std::to_string(id), ""));
    return info;
}

class GroupTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = GroupInfo::GetInstance();
        table->Reset();
        GroupInfo::SetOwnUserInfoSource(
            []
            {
                UserInfo own = Member(0);
                own.SetUserProfile(UserProfile("own", "", ""));
                return own;
            });
    }
    void TearDown() override
    {
        table->Reset();
        GroupInfo::SetOwnUserInfoSource(nullptr);
    }
    // Members in slot order, the own one at ownSlot with its id.
    void Fill(std::vector<uint32_t> ids, int ownSlot)
    {
        for (int i = 0; i < static_cast<int>(ids.size()); ++i)
        {
            if (i == ownSlot)
                ASSERT_EQ(table->AddMe(ids[i]), ids[i]);
            else
                ASSERT_EQ(table->AddMember(100 + i, Member(ids[i])), ids[i]);
        }
    }
    std::vector<uint32_t> Order()
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < table->GetMemberCount(); ++i)
            ids.push_back(table->GetMemberIdAt(i));
        return ids;
    }
    GroupInfo* table = nullptr;
};

} // namespace

TEST_F(GroupTable, AddMe)
{
    EXPECT_EQ(table->GetMyUserID(), 0u);
    ASSERT_EQ(table->AddMe(20), 20u);
    EXPECT_EQ(table->GetMyUserID(), 20u);
    EXPECT_EQ(table->GetMyIndex(), 0);
    EXPECT_EQ(table->GetJoinIdAt(0), 0);
    EXPECT_EQ(table->GetOwnSequenceCounter(), 0u);
    EXPECT_EQ(table->GetMyUserInfo().GetUserProfile().GetForename(), "own");
    EXPECT_EQ(table->AddMe(21), 0u); // already in the group

    // Id 0 takes the id counter's value, which is never a current member's id.
    table->Reset();
    ASSERT_EQ(table->AddMember(1, Member(7)), 7u);
    const uint32_t own = table->AddMe(0);
    EXPECT_NE(own, 0u);
    EXPECT_NE(own, 7u);
    EXPECT_EQ(table->GetMyIndex(), 1);
}

TEST_F(GroupTable, AddMeRefusals)
{
    LogCapture log;
    ASSERT_EQ(table->AddMember(1, Member(5)), 5u);
    EXPECT_EQ(table->AddMe(5), 0u);
    EXPECT_GT(log.Count("User with my ID already exist!"), 0);
    EXPECT_EQ(table->GetMemberCount(), 1);
    EXPECT_EQ(table->GetMyIndex(), -1);

    for (uint32_t id : {6u, 7u, 8u})
        ASSERT_EQ(table->AddMember(1, Member(id)), id);
    EXPECT_EQ(table->AddMe(9), 0u); // four members already

    table->Reset();
    GroupInfo::SetOwnUserInfoSource(nullptr);
    EXPECT_EQ(table->AddMe(9), 0u); // no own record to add
    EXPECT_EQ(table->GetMemberCount(), 0);
}

TEST_F(GroupTable, AddMemberRules)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        int slot;
        uint32_t result;
    };
    // Table before each case: own member 1 at slot 0, member 2 at slot 1.
    const Case cases[] = {
        {"next free slot", 3, -1, 3}, {"given free slot", 3, 2, 3},
        {"taken slot", 3, 1, 0},      {"slot outside the table", 3, 4, 0},
        {"negative slot", 3, -2, 0},  {"id already a member", 2, -1, 0},
        {"id 0", 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        table->Reset();
        ASSERT_EQ(table->AddMe(1), 1u);
        ASSERT_EQ(table->AddMember(50, Member(2)), 2u);
        EXPECT_EQ(table->AddMember(60, Member(c.id), c.slot), c.result) << c.name;
        EXPECT_EQ(table->GetMemberCount(), c.result ? 3 : 2) << c.name;
    }
}

TEST_F(GroupTable, AtMostFourMembers)
{
    Fill({10, 20, 30, 40}, 1);
    EXPECT_EQ(table->AddMember(9, Member(50)), 0u);
    EXPECT_EQ(table->GetMemberCount(), 4);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{10, 20, 30, 40}));
}

TEST_F(GroupTable, RemoveMemberMovesFollowersUp)
{
    Fill({10, 20, 30, 40}, 1);
    ASSERT_EQ(table->CheckSequenceNumber(30, 5), GroupInfo::kSequenceInOrder);
    ASSERT_TRUE(table->HasJoinId(103));

    ASSERT_TRUE(table->RemoveMember(10));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{20, 30, 40}));
    EXPECT_EQ(table->GetMyIndex(), 0);
    EXPECT_EQ(table->GetMyUserID(), 20u);
    // Join ids and sequence numbers moved with their members.
    EXPECT_EQ(table->GetJoinIdAt(1), 102);
    EXPECT_EQ(table->GetJoinIdAt(2), 103);
    EXPECT_FALSE(table->HasJoinId(100));
    EXPECT_EQ(table->CheckSequenceNumber(30, 6), GroupInfo::kSequenceInOrder);
    EXPECT_EQ(table->CheckSequenceNumber(40, 9), GroupInfo::kSequenceInOrder); // its first number

    ASSERT_TRUE(table->RemoveMember(40));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{20, 30}));
    EXPECT_EQ(table->GetMyIndex(), 0);
    EXPECT_FALSE(table->RemoveMember(40));
    EXPECT_FALSE(table->RemoveMember(0));

    // The freed slots take new members again.
    EXPECT_EQ(table->AddMember(7, Member(41)), 41u);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{20, 30, 41}));
}

TEST_F(GroupTable, RemovingTheOwnMemberLeavesTheGroup)
{
    Fill({10, 20, 30}, 1);
    ASSERT_TRUE(table->RemoveMember(20));
    EXPECT_EQ(table->GetMyIndex(), -1);
    EXPECT_EQ(table->GetMyUserID(), 0u);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{10, 30}));

    table->Reset();
    Fill({10, 20, 30}, 2);
    ASSERT_TRUE(table->RemoveMe());
    EXPECT_FALSE(table->RemoveMe());
    EXPECT_EQ(Order(), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(table->GetMyIndex(), -1);
}

TEST_F(GroupTable, RingOrder)
{
    Fill({10, 20, 30}, 1);
    EXPECT_EQ(table->GetNextMemberId(0), 30u);
    EXPECT_EQ(table->GetNextMemberId(30), 10u);
    EXPECT_EQ(table->GetPreviousMemberId(0), 10u);
    EXPECT_EQ(table->GetPreviousMemberId(10), 30u);
    EXPECT_EQ(table->GetNextMemberId(99), 0u);
    EXPECT_EQ(table->GetFirstMemberId(), 10u);
    uint32_t ids[4];
    int count = 4;
    table->GetOtherMemberIds(ids, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0], 10u);
    EXPECT_EQ(ids[1], 30u);
    count = 1;
    table->GetOtherMemberIds(ids, count);
    EXPECT_EQ(count, 1);

    table->Reset();
    EXPECT_EQ(table->GetNextMemberId(0), 0u);
    EXPECT_EQ(table->GetFirstMemberId(), 0u);
}

TEST_F(GroupTable, SequenceNumbers)
{
    Fill({5, 6}, 0);
    struct Step
    {
        uint32_t number;
        int result;
    };
    // Member 6 starts with nothing kept. Numbers at most 1024 ahead are taken; one further
    // ahead or behind (a forged datagram, or the real member after one) only when it comes
    // again next, as the real sender's repeat of an unacknowledged message does; a late copy
    // of a number taken lately is a repeat.
    const Step steps[] = {{5, 0},    {6, 0},    {6, 1},    {9, 2},    {5, 1},          {10, 0},  {1034, 2},
                          {9000, 4}, {1035, 0}, {9000, 4}, {1036, 0}, {0x7FFFFFFF, 4}, {200, 4}, {200, 2},
                          {201, 0},  {1036, 1}, {6000, 4}, {6000, 2}, {6001, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(table->CheckSequenceNumber(6, s.number), s.result) << s.number;
    EXPECT_EQ(table->CheckSequenceNumber(77, 1), GroupInfo::kSequenceNoMember);

    // Wrapping: after 0xFFFFFFFF the next number 0 is in order and 1 is kept.
    table->Reset();
    Fill({5, 6}, 0);
    ASSERT_EQ(table->CheckSequenceNumber(6, 0xFFFFFFFF), 0);
    EXPECT_EQ(table->CheckSequenceNumber(6, 0), 0);
    EXPECT_EQ(table->CheckSequenceNumber(6, 1), 1);
    EXPECT_EQ(table->CheckSequenceNumber(6, 2), 0);
}

TEST_F(GroupTable, IdCounterWrapsAndSkipsMembers)
{
    ASSERT_EQ(table->AddMember(1, Member(1)), 1u);
    ASSERT_EQ(table->AddMe(0xFFFFFFFE), 0xFFFFFFFEu); // the counter is now 0xFFFFFFFF
    table->Lock();
    EXPECT_EQ(table->AdvanceNextId(), 2u);
    table->Unlock();
}

TEST_F(GroupTable, MemberIdsAndJoinIdsAreDrawnAtRandom)
{
    // A fixed or predictable counter would give a new group, a joiner and an invitee the same
    // ids every time; of eight draws each, some differ and none is 0.
    std::vector<uint32_t> own;
    std::vector<uint32_t> reserved;
    std::vector<uint32_t> joinIds;
    for (int i = 0; i < 8; ++i)
    {
        table->Reset();
        own.push_back(table->AddMe(0));
        reserved.push_back(table->ReserveMemberId());
        GcpJoinRequestEvent invitation;
        joinIds.push_back(invitation.AddUser(MakeIPv4Address(0x7F000001, 4000), -1));
    }
    for (const std::vector<uint32_t>* drawn : {&own, &reserved, &joinIds})
    {
        EXPECT_EQ(std::count(drawn->begin(), drawn->end(), 0u), 0);
        EXPECT_GT(std::set<uint32_t>(drawn->begin(), drawn->end()).size(), 4u);
    }
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_NE(own[i], reserved[i]);
}

TEST_F(GroupTable, MultiTransferSupport)
{
    struct Case
    {
        const char* name;
        std::vector<bool> support; // per slot
        bool flag;
        int result;
    };
    const Case cases[] = {
        {"slot 0 is not tested", {false, true, true}, true, 3},
        {"second member lacks it", {true, false, true}, false, 1},
        {"one member", {true}, true, 1},
        {"empty table", {}, true, 1},
    };
    for (const Case& c : cases)
    {
        table->Reset();
        for (size_t i = 0; i < c.support.size(); ++i)
            ASSERT_NE(table->AddMember(1, Member(uint32_t(i + 1), c.support[i])), 0u);
        table->Lock();
        EXPECT_EQ(table->UpdateMultiTransferSupport(), c.result) << c.name;
        table->Unlock();
        EXPECT_EQ(table->IsMultiTransferSupported(), c.flag) << c.name;
    }

    // Adding a member without the capability clears the flag; removing it sets it again.
    table->Reset();
    Fill({1, 2}, 0);
    EXPECT_TRUE(table->IsMultiTransferSupported());
    ASSERT_EQ(table->AddMember(3, Member(3, false)), 3u);
    EXPECT_FALSE(table->IsMultiTransferSupported());
    ASSERT_TRUE(table->RemoveMember(3));
    EXPECT_TRUE(table->IsMultiTransferSupported());
}

TEST_F(GroupTable, RecordsAndProfiles)
{
    LogCapture log;
    UserInfo mine = table->GetMyUserInfo();
    EXPECT_EQ(mine.GetId(), 0u);
    EXPECT_GT(log.Count("i asked my user info but i'm not in the group"), 0);

    Fill({10, 20}, 0);
    UserInfo record;
    ASSERT_TRUE(table->GetUserInfo(20, record));
    EXPECT_EQ(record.GetUserProfile().GetSurname(), "20");
    UserProfile profile;
    ASSERT_TRUE(table->GetUserProfile(20, profile));
    EXPECT_EQ(profile.GetForename(), "member");
    EXPECT_FALSE(table->GetUserInfo(99, record));
    EXPECT_FALSE(table->GetUserProfile(0, profile));
}

TEST_F(GroupTable, MemberAddresses)
{
    Fill({10, 20}, 0);
    ASSERT_EQ(table->AddMember(3, Member(30, true, false)), 30u); // no candidate yet

    sockaddr_in address;
    ASSERT_TRUE(table->GetMemberAddress(20, address));
    EXPECT_EQ(ntohs(address.sin_port), 10020);
    EXPECT_FALSE(table->GetMemberAddress(30, address));
    EXPECT_FALSE(table->GetMemberAddress(0, address));
    EXPECT_FALSE(table->GetMemberAddress(99, address));

    sockaddr_in next = table->GetNextMemberAddress(20); // member 30, no candidate
    EXPECT_EQ(next.sin_family, AF_INET);
    EXPECT_EQ(next.sin_addr.s_addr, 0u);
    EXPECT_EQ(next.sin_port, 0);
    EXPECT_FALSE(IsSendableAddress(next));
    next = table->GetNextMemberAddress(99);
    EXPECT_EQ(next.sin_family, AF_INET);
    EXPECT_EQ(next.sin_port, 0);
    EXPECT_EQ(ntohs(table->GetNextMemberAddress(0).sin_port), 10020);

    sockaddr_in others[4];
    int count = 4;
    table->GetOtherMemberAddresses(others, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ntohs(others[0].sin_port), 10020);
    EXPECT_EQ(others[1].sin_port, 0);

    // A candidate list arriving later makes the member reachable; its first candidate counts.
    IceCandidateList list = CandidatesAt(4444);
    list.AddCandidate(
        IceCandidate(MakeIPv4Address(0x7F000001, 5555), "2", 1, "host", MakeIPv4Address(0, 1000), 1));
    table->SetCandidateList(30, list);
    table->SetCandidateList(99, list); // not a member: nothing
    ASSERT_TRUE(table->GetMemberAddress(30, address));
    EXPECT_EQ(ntohs(address.sin_port), 4444);
}

TEST_F(GroupTable, MessagesNeverGoToAMemberWithoutCandidate)
{
    Fill({10, 20}, 0);
    ASSERT_EQ(table->AddMember(3, Member(30, true, false)), 30u);
    ASSERT_EQ(table->AddMember(4, Member(40)), 40u);

    NetMessage broadcast;
    broadcast.SetBroadcast();
    ASSERT_EQ(broadcast.GetMemberIdCount(), 2);
    ASSERT_EQ(broadcast.GetAddressCount(), 2);
    EXPECT_EQ(broadcast.GetMemberId(0), 20u);
    EXPECT_EQ(broadcast.GetMemberId(1), 40u);
    EXPECT_EQ(ntohs(broadcast.GetAddress(1).sin_port), 10040);
    for (int i = 0; i < broadcast.GetAddressCount(); ++i)
        EXPECT_TRUE(IsSendableAddress(broadcast.GetAddress(i)));

    NetMessage direct;
    EXPECT_FALSE(direct.AddMember(30));
    EXPECT_FALSE(direct.AddMember(99));
    EXPECT_TRUE(direct.AddMember(40));
    EXPECT_EQ(direct.GetAddressCount(), 1);
}

TEST_F(GroupTable, GroupSizeSetsTheBandWidthFactor)
{
    Fill({10, 20}, 1);
    QosBandWidthCapabilities record;
    record.SetBandWidth(128, 128, 100, 100);
    EXPECT_EQ(record.GetUploadLimit(), 115); // 90 % with two members
    table->RemoveMe();
    record.SetBandWidth(128, 128, 100, 100);
    EXPECT_EQ(record.GetUploadLimit(), 128); // outside a group
}

// Readers on other threads always see ids and addresses that belong together while the
// group protocol's thread adds and removes members.
TEST_F(GroupTable, ReadersSeeConsistentDestinations)
{
    Fill({1}, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                NetMessage message;
                message.SetBroadcast();
                if (message.GetMemberIdCount() != message.GetAddressCount() || message.GetMemberIdCount() > 3)
                    ++bad;
                for (int i = 0; i < message.GetMemberIdCount(); ++i)
                    if (ntohs(message.GetAddress(i).sin_port) != 10000 + message.GetMemberId(i))
                        ++bad;
            }
        });
    for (int round = 0; round < 3000; ++round)
    {
        const uint32_t id = 2 + round % 3;
        table->AddMember(round, Member(id));
        if (round % 2)
            table->RemoveMember(2 + (round + 1) % 3);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}
