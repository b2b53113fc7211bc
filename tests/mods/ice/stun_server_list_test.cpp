// Guards the public-address search: who is asked and when, when a silent server is
// dropped, which answers count, and that every search ends with exactly one announcement.
#include "mods/ice/stun_server_list.h"

#include "mods/ice/ice_address.h"
#include "mods/ice/ice_events.h"
#include "mods/ice/ice_my_candidate_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "ice_test_support.h"

namespace
{
using namespace ice_test;
constexpr uint16_t kPort = 3478;

// Filled by position in SendEvent, so the order of the fields matters. The addresses are kept as
// text, which makes failed comparisons readable.
struct Announcement
{
    std::string publicAddress, localAddress;
    bool found, ended, noServer;
};

// Stands in for the socket, the timer and the resolver. It only records what the list asks for and
// never acts by itself, so each test decides when a cycle passes, a name resolves or an answer
// arrives, without waiting for real time.
class FakeOwner : public StunServerListOwner
{
public:
    void SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to) override
    {
        StunMessage message;
        EXPECT_TRUE(StunParseMessage(data, length, message));
        // The 20-byte STUN header plus one CHANGE-REQUEST attribute of 8 bytes, four of head and
        // four of value. Any further attribute would show up here.
        EXPECT_EQ(length, 28u);
        requests.push_back({Text(to), message});
    }
    void StopKeepAliveTimer() override { ++timerStops; }
    void SendEvent(const RefPtr<Event>& event) override
    {
        // The fatal assertion returns from this function, so an event of another type never
        // reaches the cast below.
        ASSERT_EQ(event->GetTypeId(), EventId::IcePublicIp);
        const auto& e = static_cast<const IcePublicIpEvent&>(*event.Get());
        announcements.push_back(
            {Text(e.publicAddress), Text(e.localAddress), e.publicFound, e.searchEnded, e.noServer});
    }
    void RebuildHostCandidates() override { ++rebuilds; }
    std::vector<std::string> GetConfiguredServers() override { return configured; }
    uint16_t GetLocalPort() override { return localPort; }
    bool StartResolver(const std::string& host, uint16_t port) override
    {
        EXPECT_EQ(port, kPort);
        // Accepts the lookup but completes nothing; the outcome comes later from the test, through
        // SetResolved or RemoveHost.
        resolving.push_back(host);
        return true;
    }
    IceMyCandidateList& GetOwnCandidateHolder() override { return own; }

    struct Request
    {
        std::string to;
        StunMessage message;
    };
    std::vector<Request> requests;
    std::vector<Announcement> announcements;
    std::vector<std::string> configured;
    std::vector<std::string> resolving;
    int timerStops = 0;
    int rebuilds = 0;
    uint16_t localPort = 5530;
    IceMyCandidateList own;
};

class StunServers : public ::testing::Test
{
protected:
    // Can be called again within one test: the list is replaced by a new one, while the owner
    // keeps the requests and announcements it recorded. Counts taken after a second call therefore
    // have to be compared with an earlier value.
    void Start(std::vector<std::string> servers)
    {
        owner.configured = servers;
        owner.localPort = 0; // no socket yet: the constructor loads nothing
        list.reset(new StunServerList(owner, kPort));
        owner.localPort = 5530;
        list->Restart(); // as on the socket's opening
    }
    void Resolve(const char* host, const char* address)
    {
        // Fails when no entry carries this host name, so a misspelt name shows up here and not as
        // a missing request later.
        ASSERT_TRUE(list->SetResolved(host, Endpoint(address, kPort)));
    }
    // Answers the last request as the server it went to, naming mapped.
    bool AnswerLast(const sockaddr_in& mapped)
    {
        // Needs at least one recorded request, since back() on an empty vector is undefined.
        const FakeOwner::Request& last = owner.requests.back();
        StunEndpoint endpoint = ToStunEndpoint(mapped);
        sockaddr_in server = Endpoint(last.to.substr(0, last.to.find(':')).c_str(), kPort);
        return list->OnBindingResponse(last.message.GetResponseId(), &endpoint, server);
    }

    // Declared before the list, so it is destroyed after it: the list works on this object by
    // reference.
    FakeOwner owner;
    std::unique_ptr<StunServerList> list;
};
} // namespace

TEST_F(StunServers, RequestOnTheWireGoesOnlyToAResolvedFirstServer)
{
    Start({"stun1.test", "stun2.test"});
    EXPECT_EQ(owner.resolving, (std::vector<std::string>{"stun1.test", "stun2.test"}));
    list->SendBindingRequest();
    EXPECT_TRUE(owner.requests.empty()); // unresolved: never asked at 0.0.0.0
    Resolve("stun2.test", "127.0.0.2");
    list->SendBindingRequest();
    EXPECT_TRUE(owner.requests.empty()); // only the first entry is asked
    Resolve("stun1.test", "127.0.0.1");
    StunResponseId id = list->SendBindingRequest();
    ASSERT_EQ(owner.requests.size(), 1u);
    const StunMessage& request = owner.requests[0].message;
    EXPECT_EQ(owner.requests[0].to, "127.0.0.1:3478");
    EXPECT_EQ(request.type, kStunBindingRequest);
    EXPECT_TRUE(request.HasMagicCookie());
    EXPECT_TRUE(request.hasChangeRequest);
    // The attribute is present but asks for no change, so the server answers from the address it
    // was asked at.
    EXPECT_EQ(request.changeRequestFlags, 0u);
    EXPECT_FALSE(request.hasUsername);
    EXPECT_EQ(request.GetResponseId(), id);
    EXPECT_FALSE(list->NoRequestPending());
    // The interval in milliseconds while the first search is running; the timer itself belongs to
    // the owner.
    EXPECT_EQ(list->GetKeepAliveInterval(), 500);
}

TEST_F(StunServers, SilentFirstServerIsDroppedInTheFifthCycleAndTheSecondAskedAtOnce)
{
    Start({"a.test", "b.test"});
    Resolve("a.test", "127.0.0.3");
    Resolve("b.test", "127.0.0.1");
    // Cycle 1 has nothing pending and only sends. Cycles 2 to 5 each find the previous request
    // unanswered; the fourth miss, in cycle 5, drops a.test, and the same cycle already asks
    // b.test. That makes four requests to the first server and one to the second.
    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        list->SendBindingRequest();
        EXPECT_EQ(list->GetKeepAliveInterval(), 500) << cycle;
    }
    ASSERT_EQ(owner.requests.size(), 5u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(owner.requests[i].to, "127.0.0.3:3478") << i;
    }
    EXPECT_EQ(owner.requests[4].to, "127.0.0.1:3478");
    // Losing one server is not a result as long as another is left to ask.
    EXPECT_TRUE(owner.announcements.empty());
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    ASSERT_EQ(owner.announcements.size(), 1u);
    EXPECT_EQ(owner.announcements[0].publicAddress, "198.51.100.7:40000");
    EXPECT_TRUE(owner.announcements[0].found);
    EXPECT_TRUE(owner.announcements[0].ended);
    EXPECT_FALSE(owner.announcements[0].noServer);
    EXPECT_EQ(list->GetState(), StunSearchState::PublicKnown);
    EXPECT_EQ(list->GetKeepAliveInterval(), 20000);
    // The public candidate leads the own list, with the own port behind it.
    IceCandidateList own = owner.own.GetCopy();
    // Two candidates share the public address: one with the port the server reported, 40000, and
    // one with the owner's local port, 5530.
    ASSERT_EQ(own.GetCount(), 2);
    EXPECT_EQ(Text(own.GetCandidate(0).GetAddress()), "198.51.100.7:40000");
    EXPECT_EQ(own.GetCandidate(0).GetPriority(), 0x4B0000FFu);
    EXPECT_EQ(Text(own.GetCandidate(1).GetAddress()), "198.51.100.7:5530");
}

TEST_F(StunServers, OnlyTheOutstandingRequestAnsweredByItsServerCounts)
{
    Start({"a.test"});
    Resolve("a.test", "127.0.0.1");
    list->SendBindingRequest();
    // Both ids are kept, because the second request makes the first one outdated and the late
    // answer has to be played later.
    StunResponseId first = owner.requests.back().message.GetResponseId();
    list->SendBindingRequest(); // a second request replaces the first
    StunResponseId second = owner.requests.back().message.GetResponseId();
    StunEndpoint mapped{0xC6336407, 40000};
    // Each refused answer differs in just one respect from the one accepted further down: the id,
    // the sender's address, its port, or the missing mapped address. So each check is tested by
    // itself.
    EXPECT_FALSE(list->OnBindingResponse(first, &mapped, Endpoint("127.0.0.1", kPort))) << "late answer";
    EXPECT_FALSE(list->OnBindingResponse(second, &mapped, Endpoint("127.0.0.9", kPort))) << "other sender";
    EXPECT_FALSE(list->OnBindingResponse(second, &mapped, Endpoint("127.0.0.1", kPort + 1))) << "other port";
    EXPECT_FALSE(list->OnBindingResponse(second, nullptr, Endpoint("127.0.0.1", kPort)))
        << "no mapped address";
    EXPECT_TRUE(owner.announcements.empty());
    // The one miss was counted when the second request went out over the open first one. Refused
    // answers neither clear it nor add to it.
    EXPECT_EQ(list->GetMisses(), 1u);
    EXPECT_TRUE(list->OnBindingResponse(second, &mapped, Endpoint("127.0.0.1", kPort)));
    EXPECT_EQ(list->GetMisses(), 0u);
    EXPECT_TRUE(list->NoRequestPending());
    // The accepted answer closed the request, so a duplicate of the same datagram finds nothing
    // outstanding and announces nothing.
    EXPECT_FALSE(list->OnBindingResponse(second, &mapped, Endpoint("127.0.0.1", kPort)))
        << "answered already";
    EXPECT_EQ(owner.announcements.size(), 1u);
}

TEST_F(StunServers, RepeatedPublicEndpointClearsMissesWithoutAnnouncement)
{
    Start({"a.test"});
    Resolve("a.test", "127.0.0.1");
    list->SendBindingRequest();
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    // This request follows an answered one and counts no miss. Only the next, sent while this one
    // is open, does.
    list->SendBindingRequest();
    list->SendBindingRequest(); // one miss
    EXPECT_EQ(list->GetMisses(), 1u);
    // With a public address known, a miss shortens the interval from 20000 to 3000, not to the 500
    // of the first search.
    EXPECT_EQ(list->GetKeepAliveInterval(), 3000);
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    EXPECT_EQ(list->GetMisses(), 0u);
    EXPECT_EQ(list->GetKeepAliveInterval(), 20000);
    EXPECT_EQ(owner.announcements.size(), 1u);
    // A different endpoint is a new public address.
    list->SendBindingRequest();
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.8", 40001)));
    ASSERT_EQ(owner.announcements.size(), 2u);
    EXPECT_EQ(owner.announcements[1].publicAddress, "198.51.100.8:40001");
    IceCandidateList own = owner.own.GetCopy();
    EXPECT_EQ(Text(own.GetCandidate(0).GetAddress()), "198.51.100.8:40001");
    // Still two and not four: the endpoint as reported and the one with the local port.
    EXPECT_EQ(own.GetCount(), 2); // the old srflx pair was replaced
}

TEST_F(StunServers, ServerFallingSilentIsDroppedAndThePublicAddressWithdrawn)
{
    Start({"a.test"});
    Resolve("a.test", "127.0.0.1");
    list->SendBindingRequest();
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    std::vector<int> intervals;
    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        list->SendBindingRequest();
        intervals.push_back(list->GetKeepAliveInterval());
    }
    // Cycle 1 follows an answer and stays at 20000. Cycles 2 to 4 have one to three misses and go
    // to 3000. Cycle 5 drops the only server, and without a public address the interval stays at
    // 3000.
    EXPECT_EQ(intervals, (std::vector<int>{20000, 3000, 3000, 3000, 3000}));
    // Asked for once, as the withdrawn address must also leave the candidates.
    // NoServerAnsweringEndsTheSearchOnceAndRetriesQuietly shows that a search which never found
    // one asks for no rebuild.
    EXPECT_EQ(owner.rebuilds, 1);
    ASSERT_EQ(owner.announcements.size(), 2u);
    EXPECT_FALSE(owner.announcements[1].found);
    EXPECT_TRUE(owner.announcements[1].ended);
    // A server was configured and fell silent, which is reported differently from having no
    // server.
    EXPECT_FALSE(owner.announcements[1].noServer);
    EXPECT_EQ(list->GetState(), StunSearchState::NoPublicAddress);
    EXPECT_EQ(Text(list->GetPublicAddress()), "0.0.0.0:0");
    // The profile's list was loaded again and is being resolved anew.
    EXPECT_EQ(owner.resolving, (std::vector<std::string>{"a.test", "a.test"}));
    EXPECT_EQ(list->GetServers().size(), 1u);
    // Reloading forgets the earlier lookup, so the server is not asked again until its name has
    // been resolved once more.
    EXPECT_FALSE(list->GetServers()[0].resolved);
}

TEST_F(StunServers, NoServerAnsweringEndsTheSearchOnceAndRetriesQuietly)
{
    Start({"a.test"});
    Resolve("a.test", "127.0.0.3");
    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        list->SendBindingRequest();
    }
    ASSERT_EQ(owner.announcements.size(), 1u);
    EXPECT_FALSE(owner.announcements[0].found);
    EXPECT_TRUE(owner.announcements[0].ended);
    EXPECT_EQ(owner.rebuilds, 0); // no public address had been known
    EXPECT_EQ(list->GetKeepAliveInterval(), 3000);
    // Another full pass over the reloaded list fails: no second announcement.
    Resolve("a.test", "127.0.0.3");
    // Six cycles, one more than the first pass took, so the list runs out again within the loop.
    for (int cycle = 1; cycle <= 6; ++cycle)
    {
        list->SendBindingRequest();
    }
    EXPECT_EQ(owner.announcements.size(), 1u);
    EXPECT_EQ(list->GetState(), StunSearchState::NoPublicAddress);
}

TEST_F(StunServers, UnresolvedFirstServerStillCountsMissesOfAnOlderRequest)
{
    Start({"a.test", "b.test", "c.test"});
    Resolve("a.test", "127.0.0.3");
    Resolve("c.test", "127.0.0.1");
    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        list->SendBindingRequest();
    }
    // a.test dropped in cycle 5; b.test is unresolved, so nothing is sent, yet the old
    // request still pends: four more cycles drop b.test and ask c.test.
    EXPECT_EQ(owner.requests.size(), 4u);
    // Four cycles are enough here where a fresh search takes five: the request to a.test is still
    // open, so even the first of them counts a miss.
    for (int cycle = 1; cycle <= 4; ++cycle)
    {
        list->SendBindingRequest();
    }
    ASSERT_EQ(owner.requests.size(), 5u);
    EXPECT_EQ(owner.requests.back().to, "127.0.0.1:3478");
}

TEST_F(StunServers, ListChanges)
{
    Start({"a.test", "a.test"});
    EXPECT_TRUE(list->SetResolved("a.test", Endpoint("127.0.0.1", kPort)));
    EXPECT_TRUE(list->SetResolved("a.test", Endpoint("127.0.0.2", kPort)));
    std::vector<ServerListElement> servers = list->GetServers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_TRUE(servers[0].resolved);
    EXPECT_EQ(Text(servers[0].address), "127.0.0.2:3478");
    EXPECT_FALSE(servers[1].resolved);
    EXPECT_FALSE(list->SetResolved("a.test", Endpoint("127.0.0.1", kPort + 1))) << "wrong port";
    EXPECT_FALSE(list->SetResolved("A.TEST", Endpoint("127.0.0.1", kPort))) << "host compared exactly";
    EXPECT_TRUE(list->IsServerAddress(Endpoint("127.0.0.2", kPort)));
    EXPECT_FALSE(list->IsServerAddress(Endpoint("127.0.0.2", kPort + 1)));
    sockaddr_in first;
    EXPECT_TRUE(list->GetFirstServerAddress(first));
    EXPECT_EQ(Text(first), "127.0.0.2:3478");

    int stops = owner.timerStops;
    // One call removes both entries of that name, and the emptied list stops the timer a single
    // time.
    list->RemoveHost("a.test");
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(owner.timerStops, stops + 1);
    EXPECT_FALSE(list->GetFirstServerAddress(first));
    EXPECT_EQ(Text(first), "0.0.0.0:0");
}

TEST_F(StunServers, EmptyUserListStopsTheTimerAndKeepsTheState)
{
    Start({"a.test"});
    Resolve("a.test", "127.0.0.1");
    list->SendBindingRequest();
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    int stops = owner.timerStops;
    // Unlike a list that runs out because its servers are silent, one emptied through SetServers
    // withdraws nothing: the address found stays valid and no search ends.
    list->SetServers({});
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(owner.timerStops, stops + 1);
    EXPECT_EQ(list->GetState(), StunSearchState::PublicKnown);
    EXPECT_EQ(Text(list->GetPublicAddress()), "198.51.100.7:40000");
    // A new list replaces the servers only; the state is carried over from the last search.
    list->SetServers({"x.test", "y.test"});
    EXPECT_EQ(list->GetServers().size(), 2u);
    EXPECT_EQ(list->GetState(), StunSearchState::PublicKnown);
}

TEST_F(StunServers, EmptyProfileListAsksNothing)
{
    Start({});
    EXPECT_TRUE(list->IsEmpty());
    // A cycle on an empty list must be harmless: there is no first entry to read, and no request
    // is recorded.
    list->SendBindingRequest();
    EXPECT_TRUE(owner.requests.empty());
    EXPECT_TRUE(owner.resolving.empty());
}

TEST_F(StunServers, ConstructorLoadsTheProfileOnlyWithAnOpenSocket)
{
    owner.configured = {"a.test"};
    // A local port of 0 means that the socket is not open. The two lists differ only in this value
    // at the time they are constructed.
    owner.localPort = 0;
    StunServerList closed(owner, kPort);
    EXPECT_TRUE(closed.IsEmpty());
    owner.localPort = 5530;
    StunServerList open(owner, kPort);
    EXPECT_EQ(open.GetServers().size(), 1u);
}

// Names that do not resolve end the search as a silent server does: one final announcement
// without a public address (not "no server"), once the last of them failed; a search that
// found its address is not ended by a name that fails later.
TEST_F(StunServers, SearchWhoseNamesAllFailToResolveEndsWithAFinalResult)
{
    Start({"stun1.invalid", "stun2.invalid"});
    // Counts are compared with this value, so the check does not depend on what Start itself may
    // have announced.
    const size_t before = owner.announcements.size();
    list->RemoveHost("stun1.invalid");
    EXPECT_EQ(owner.announcements.size(), before) << "one name is still being looked up";
    list->RemoveHost("stun2.invalid");
    // Removing the last name ends the search at once, without waiting for a cycle of
    // SendBindingRequest.
    ASSERT_EQ(owner.announcements.size(), before + 1);
    const Announcement& ended = owner.announcements.back();
    EXPECT_TRUE(ended.ended);
    EXPECT_FALSE(ended.found);
    EXPECT_FALSE(ended.noServer);
    EXPECT_EQ(list->GetState(), StunSearchState::NoPublicAddress);

    Start({"a.test", "b.invalid"});
    Resolve("a.test", "127.0.0.1");
    list->SendBindingRequest();
    ASSERT_TRUE(AnswerLast(Endpoint("198.51.100.7", 40000)));
    const size_t found = owner.announcements.size();
    // The search already ended with an address, so neither the failing name nor the removal of the
    // last server adds an announcement.
    list->RemoveHost("b.invalid");
    list->RemoveHost("a.test");
    EXPECT_EQ(owner.announcements.size(), found);
}
