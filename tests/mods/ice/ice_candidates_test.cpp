// Guards the own candidates: which addresses become candidates, their priorities and
// order, id texts, the public candidate's replacement and the random list id.
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_local_candidates.h"
#include "mods/ice/ice_my_candidate_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <set>
#include <string>

#include "ice_test_support.h"

namespace
{
using namespace ice_test;
IceInterfaceEntry Interface(const char* dotted, const char* mask, bool hardware = true)
{
    IceInterfaceEntry entry{};
    entry.address = Endpoint(dotted);
    entry.netmask = Endpoint(mask);
    for (int i = 0; i < 6; ++i)
    {
        entry.hardwareAddress[i] = hardware ? static_cast<uint8_t>(0x10 + i) : 0;
    }
    return entry;
}
} // namespace

TEST(IceAddress, SpecialAddresses)
{
    struct Case
    {
        const char* address;
        bool special;
    } cases[] = {
        {"0.0.0.0", true},    {"0.0.0.7", true},          {"0.0.0.255", true},    {"0.0.1.0", false},
        {"0.1.0.0", false},   {"126.255.255.255", false}, {"127.0.0.1", true},    {"127.255.255.255", true},
        {"128.0.0.0", false}, {"223.255.255.255", false}, {"224.0.0.1", true},    {"239.255.255.255", true},
        {"240.0.0.0", true},  {"255.255.255.255", true},  {"192.168.1.2", false}, {"8.8.8.8", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSpecialAddress(Endpoint(c.address, 0)), c.special) << c.address;
        EXPECT_EQ(IsSpecialAddress(Endpoint(c.address, 65535)), c.special) << c.address;
    }
}

TEST(IceAddress, PrivateAddresses)
{
    struct Case
    {
        const char* address;
        bool isPrivate;
    } cases[] = {
        {"10.0.0.0", true},       {"10.255.255.255", true},   {"11.0.0.0", false},
        {"9.255.255.255", false}, {"172.15.255.255", false},  {"172.16.0.0", true},
        {"172.31.255.255", true}, {"172.32.0.0", false},      {"192.167.255.255", false},
        {"192.168.0.0", true},    {"192.168.255.255", true},  {"192.169.0.0", false},
        {"169.254.0.1", true},    {"169.253.255.255", false}, {"169.255.0.0", false},
        {"127.0.0.1", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPrivateAddress(Endpoint(c.address)), c.isPrivate) << c.address;
    }
}

TEST(IceAddress, OrderByAddressThenPort)
{
    struct Case
    {
        const char* a;
        uint16_t pa;
        const char* b;
        uint16_t pb;
        bool lessOrEqual, greaterOrEqual;
    } cases[] = {
        {"10.0.0.1", 5, "10.0.0.1", 5, true, true},      {"10.0.0.1", 4, "10.0.0.1", 5, true, false},
        {"10.0.0.2", 1, "10.0.0.1", 65535, false, true}, {"9.255.255.255", 65535, "10.0.0.0", 0, true, false},
        {"200.0.0.0", 0, "100.0.0.0", 0, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AddressLessOrEqual(Endpoint(c.a, c.pa), Endpoint(c.b, c.pb)), c.lessOrEqual)
            << c.a << " " << c.b;
        EXPECT_EQ(AddressGreaterOrEqual(Endpoint(c.a, c.pa), Endpoint(c.b, c.pb)), c.greaterOrEqual)
            << c.a << " " << c.b;
    }
}

TEST(IceCandidateListOps, InsertByPriorityKeepsFallingOrderAndArrivalOrderOfEquals)
{
    IceCandidateList list;
    InsertByPriority(list, Candidate("10.0.0.1", 1, "1", 100));
    InsertByPriority(list, Candidate("10.0.0.2", 1, "2", 300));
    InsertByPriority(list, Candidate("10.0.0.3", 1, "3", 100)); // equal: behind the first 100
    InsertByPriority(list, Candidate("10.0.0.4", 1, "4", 200));
    InsertByPriority(list, Candidate("10.0.0.2", 1, "2", 300)); // equal candidate: ignored
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetCandidate(0).GetIdText(), "2");
    EXPECT_EQ(list.GetCandidate(1).GetIdText(), "4");
    EXPECT_EQ(list.GetCandidate(2).GetIdText(), "1");
    EXPECT_EQ(list.GetCandidate(3).GetIdText(), "3");
}

TEST(IceCandidateListOps, InsertByPriorityComparesUnsigned)
{
    IceCandidateList list;
    InsertByPriority(list, Candidate("10.0.0.1", 1, "1", 0x7FFFFFFF));
    InsertByPriority(list, Candidate("10.0.0.2", 1, "2", 0x80000000u));
    EXPECT_EQ(list.GetCandidate(0).GetIdText(), "2");
}

TEST(IceCandidateListOps, NextCandidateIdSkipsTakenTexts)
{
    IceCandidateList list;
    list.AddCandidate(Candidate("10.0.0.1", 1, "1", 1));
    list.AddCandidate(Candidate("10.0.0.2", 1, "2", 1));
    EXPECT_EQ(NextCandidateId(list), "3");
    EXPECT_EQ(list.GetIdCounter(), 4u);
    EXPECT_EQ(NextCandidateId(list), "4");
    IceCandidateList gaps;
    gaps.AddCandidate(Candidate("10.0.0.1", 1, "2", 1));
    gaps.AddCandidate(Candidate("10.0.0.1", 1, "ICE", 1));
    EXPECT_EQ(NextCandidateId(gaps), "1");
    EXPECT_EQ(NextCandidateId(gaps), "3");
}

TEST(IceCandidateListOps, RemoveServerReflexiveIgnoresCase)
{
    IceCandidateList list;
    list.AddCandidate(Candidate("1.2.3.4", 1, "1", 1, "srflx"));
    list.AddCandidate(Candidate("10.0.0.1", 1, "2", 1, "host"));
    list.AddCandidate(Candidate("1.2.3.4", 2, "3", 1, "SRFLX"));
    list.AddCandidate(Candidate("1.2.3.5", 2, "4", 1, "prflx"));
    RemoveServerReflexive(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCandidate(0).GetIdText(), "2");
    EXPECT_EQ(list.GetCandidate(1).GetIdText(), "4");
}

TEST(IceCandidateListOps, SearchesByAddress)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> addresses;
        std::string firstPrivate, firstPublic;
    } cases[] = {
        {"empty", {}, "0.0.0.0:0", "0.0.0.0:0"},
        {"public first", {"8.8.4.4", "192.168.1.5", "10.0.0.1"}, "192.168.1.5:7", "8.8.4.4:7"},
        {"no private", {"127.0.0.1", "8.8.4.4"}, "127.0.0.1:7", "8.8.4.4:7"},
        {"only special and private", {"127.0.0.1", "172.16.0.1"}, "172.16.0.1:7", "0.0.0.0:0"},
    };
    for (const Case& c : cases)
    {
        IceCandidateList list;
        int id = 1;
        for (const char* address : c.addresses)
        {
            list.AddCandidate(Candidate(address, 7, std::to_string(id++).c_str(), 1));
        }
        EXPECT_EQ(Text(GetFirstPrivateAddress(list)), c.firstPrivate) << c.what;
        EXPECT_EQ(Text(GetFirstPublicAddress(list)), c.firstPublic) << c.what;
    }
    IceCandidateList list;
    list.AddCandidate(Candidate("10.0.0.1", 7, "1", 1));
    EXPECT_TRUE(HasAddress(list, Endpoint("10.0.0.1", 7)));
    EXPECT_FALSE(HasAddress(list, Endpoint("10.0.0.1", 8)));
    EXPECT_FALSE(HasAddress(list, Endpoint("10.0.0.2", 7)));
}

TEST(IceCandidateListOps, PeerReflexiveCandidate)
{
    IceCandidateList list;
    list.AddCandidate(Candidate("10.0.0.1", 7, "1", 1));
    IceCandidate prflx = MakePeerReflexiveCandidate(list, Endpoint("5.6.7.8", 9));
    EXPECT_EQ(prflx.GetType(), "prflx");
    EXPECT_EQ(prflx.GetPriority(), 0x640000FFu);
    EXPECT_EQ(prflx.GetIdText(), "2");
    EXPECT_EQ(prflx.GetComponent(), 1);
    EXPECT_EQ(Text(prflx.GetBaseAddress()), "0.0.0.0:0");
    EXPECT_EQ(prflx.GetMask(), 0xFFFFFFFFu);
}

class HostCandidates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        own.SetStoreHook(
            [this](const IceCandidateList& list)
            {
                stored = list;
                ++stores;
            });
    }
    // The public address a STUN server reported for the own port 5530, based on the
    // private address.
    void ReportPublic(const char* address, uint16_t port)
    {
        IceCandidate reported(Endpoint(address, port), own.NextCandidateId(), IcePriority::ServerReflexive,
                              "srflx", own.GetPrivateAddress(), 1);
        own.SetPublicCandidate(reported, 5530);
    }

    IceMyCandidateList own;
    IceCandidateList stored;
    int stores = 0;
};

TEST_F(HostCandidates, PrioritiesFollowTheTableAndItsSize)
{
    struct Case
    {
        const char* what;
        std::vector<IceInterfaceEntry> table;
        std::vector<uint32_t> priorities; // in list order
        std::vector<std::string> ids;
    } cases[] = {
        {"only one interface", {Interface("192.168.1.20", "255.255.255.0")}, {0x7EFFFFFF}, {"1"}},
        {"loopback and a private card",
         {Interface("127.0.0.1", "255.0.0.0", false), Interface("192.168.1.20", "255.255.255.0")},
         {0x7EC350FFu + 2 * 1 + 2},
         {"2"}},
        {"loopback and a public card",
         {Interface("127.0.0.1", "255.0.0.0", false), Interface("198.51.100.9", "255.255.255.0")},
         {0x7E9C40FFu + 2 * 1 + 2},
         {"2"}},
        {"private cards and a public one, ordered by priority",
         {Interface("198.51.100.9", "255.255.255.0"), Interface("10.1.2.3", "255.0.0.0"),
          Interface("192.168.7.1", "255.255.0.0")},
         {0x7EC350FFu + 2 * 2 + 2, 0x7EC350FFu + 2 * 1 + 2, 0x7E9C40FFu + 2},
         {"3", "2", "1"}},
        {"only loopback", {Interface("127.0.0.1", "255.0.0.0", false)}, {}, {}},
        {"multicast and zero net",
         {Interface("224.0.0.5", "255.0.0.0"), Interface("0.0.0.3", "255.0.0.0")},
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        int added = CreateHostCandidates(c.table, 5530, own);
        IceCandidateList list = own.GetCopy();
        ASSERT_EQ(added, static_cast<int>(c.priorities.size())) << c.what;
        ASSERT_EQ(list.GetCount(), added) << c.what;
        for (int i = 0; i < list.GetCount(); ++i)
        {
            EXPECT_EQ(list.GetCandidate(i).GetPriority(), c.priorities[i]) << c.what << " " << i;
            EXPECT_EQ(list.GetCandidate(i).GetIdText(), c.ids[i]) << c.what << " " << i;
            EXPECT_EQ(list.GetCandidate(i).GetType(), "host") << c.what;
            EXPECT_EQ(ntohs(list.GetCandidate(i).GetAddress().sin_port), 5530) << c.what;
            EXPECT_EQ(Text(list.GetCandidate(i).GetBaseAddress()), "0.0.0.0:1000") << c.what;
        }
    }
}

TEST_F(HostCandidates, MaskAndHardwareFlag)
{
    CreateHostCandidates(
        {Interface("192.168.1.20", "255.255.255.0", true), Interface("10.8.0.2", "255.255.0.0", false)}, 4000,
        own);
    IceCandidateList list = own.GetCopy();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCandidate(0).GetMask(), 0xFFFF0000u); // 10.8.0.2 has the higher index
    EXPECT_EQ(list.GetCandidate(0).GetNoHardwareAddress(), "yes");
    EXPECT_EQ(list.GetCandidate(1).GetMask(), 0xFFFFFF00u);
    EXPECT_EQ(list.GetCandidate(1).GetNoHardwareAddress(), "no");
}

TEST_F(HostCandidates, EveryAdditionIsStoredButEmptyingIsNot)
{
    CreateHostCandidates({Interface("192.168.1.20", "255.255.255.0"), Interface("10.1.1.1", "255.0.0.0")},
                         4000, own);
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(stored.GetCount(), 2);
    EXPECT_EQ(stored.GetListId(), own.GetListId());
    // Only loopback now: the own list empties, the stored copy keeps the last candidates.
    CreateHostCandidates({Interface("127.0.0.1", "255.0.0.0")}, 4000, own);
    EXPECT_EQ(own.GetCount(), 0);
    EXPECT_EQ(stored.GetCount(), 2);
    EXPECT_EQ(Text(own.GetPrivateAddress()), "0.0.0.0:0");
}

TEST_F(HostCandidates, PublicCandidateWithTheOwnPortGivesOneServerReflexive)
{
    CreateHostCandidates({Interface("192.168.1.20", "255.255.255.0")}, 5530, own);
    ReportPublic("203.0.113.4", 5530);
    IceCandidateList list = own.GetCopy();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCandidate(0).GetType(), "srflx");
    EXPECT_EQ(Text(list.GetCandidate(0).GetAddress()), "203.0.113.4:5530");
    EXPECT_EQ(list.GetCandidate(1).GetType(), "host");
    EXPECT_EQ(Text(own.GetPublicAddress()), "203.0.113.4:5530");
    EXPECT_EQ(Text(own.GetPrivateAddress()), "192.168.1.20:5530");
}

TEST_F(HostCandidates, PublicCandidateWithAnotherPortGivesTwoAndASecondReplacesThem)
{
    CreateHostCandidates({Interface("192.168.1.20", "255.255.255.0")}, 5530, own);
    ReportPublic("203.0.113.4", 61000);
    IceCandidateList list = own.GetCopy();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Text(list.GetCandidate(0).GetAddress()), "203.0.113.4:61000");
    EXPECT_EQ(list.GetCandidate(0).GetPriority(), IcePriority::ServerReflexive);
    EXPECT_EQ(Text(list.GetCandidate(1).GetAddress()), "203.0.113.4:5530");
    EXPECT_EQ(list.GetCandidate(1).GetType(), "srflx");
    EXPECT_EQ(list.GetCandidate(1).GetPriority(), IcePriority::ServerReflexive - 2);
    EXPECT_EQ(Text(list.GetCandidate(1).GetBaseAddress()), "192.168.1.20:5530");
    EXPECT_NE(list.GetCandidate(1).GetIdText(), list.GetCandidate(0).GetIdText());
    EXPECT_EQ(list.GetCandidate(2).GetType(), "host");

    ReportPublic("203.0.113.9", 5530);
    list = own.GetCopy();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Text(list.GetCandidate(0).GetAddress()), "203.0.113.9:5530");
    EXPECT_EQ(list.GetCandidate(1).GetType(), "host");
    EXPECT_EQ(Text(stored.GetCandidate(0).GetAddress()), "203.0.113.9:5530");
}

TEST(IceMyCandidateListId, RandomThirtyBitIds)
{
    std::set<uint32_t> ids;
    for (int i = 0; i < 50; ++i)
    {
        IceMyCandidateList list;
        EXPECT_LT(list.GetListId(), 1u << 30);
        ids.insert(list.GetListId());
    }
    EXPECT_GT(ids.size(), 45u);
    EXPECT_EQ(IceMyCandidateList::GetInstance().GetListId(), IceMyCandidateList::GetInstance().GetListId());
}
