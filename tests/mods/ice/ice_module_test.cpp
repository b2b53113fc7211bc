// Guards the ICE module as the client runs it, over a real network module and socket in a
// private network: the public address from stund and coturn, the move to the next server,
// the announced end of a failed search, the NAT test (which must not stop the answering of
// peers' checks), the answers to peers' checks and an invitation's checks to the inviter.
#include "mods/ice/ice.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/namespace_test.h"
#include "support/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/event/core_events.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/group_info.h"
#include "mods/ice/ice_address.h"
#include "mods/network/network.h"
#include "private_network.h"
#include "stun_test_support.h"

using namespace stun_test;

namespace
{
const IcePublicIpEvent& AsPublicIp(const RefPtr<Event>& event)
{
    // The cast is unchecked: the event must be non-null and of the kind IcePublicIp. The reference
    // is valid only while the event lives, so the caller keeps its RefPtr.
    return static_cast<const IcePublicIpEvent&>(*event.Get());
}

std::string Text(const sockaddr_in& address)
{
    return ToStunEndpoint(address).ToString();
}

bool IsFinalAnnouncement(const Event& event)
{
    // The recorder applies this to events of the id it was asked for. The cast holds only because
    // FinalAnnouncement asks for IcePublicIp.
    return static_cast<const IcePublicIpEvent&>(event).searchEnded;
}

// Runs Network and Ice together for each test. StartModules joins them and opens a socket, the
// tests drive them with events and raw datagrams, and TearDown stops both and resets the settings
// that all tests of the process share.
class IceModule : public test_netns::NamespaceTest
{
protected:
    void StartModules(const std::vector<std::string>& stunServers,
                      std::shared_ptr<IceConnectionTypePublisher> publisher = nullptr)
    {
        // Set before either module runs, so that the first search already works with this list.
        Config::GetInstance()->SetIceNetworkStunServers(stunServers);
        network = new Network();
        ice = Ice::GetInstance();
        if (publisher)
        {
            // Handed over before Run, while no thread of the module can be using the publisher.
            ice->SetConnectionTypePublisher(publisher);
        }
        // Outgoing messages go from ice straight to network. Incoming ones go from network to the
        // demultiplexer, which passes those with ModuleId::Ice on to ice. The whole path is joined
        // before the threads start, so no early datagram meets a half-built chain.
        ice->SetSender(network);
        network->SetReceiver(&demultiplexer, 0);
        demultiplexer.SetReceiver(ice, ModuleId::Ice);
        ASSERT_TRUE(network->Run("network", 80));
        ASSERT_TRUE(ice->Run("ice", Ice::ThreadPriority));
        port = ReserveUdpPort();
        ASSERT_NE(port, 0);
        // Opening the socket is what sets the search going: the module then has a local address
        // and port to announce. Tests therefore wait for an IcePublicIp event before they go on.
        sender.SendEvent(RefPtr<Event>(OpenNetworkSocketEvent::ForPort(port)));
    }

    void TearDown() override
    {
        // A test that skips itself never calls StartModules, so both pointers may still be null
        // here.
        if (ice)
        {
            // Ice is stopped first because it sends through network, which must outlive it.
            sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ice)));
            // This must also succeed when the test itself has already stopped the module, as the
            // stop test does.
            EXPECT_TRUE(ice->Wait(5000));
            // Ice is a single instance for the process. Deleting it lets the next test's
            // GetInstance begin without members or search state from this one.
            Ice::DeleteInstance();
        }
        if (network)
        {
            sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Network)));
            EXPECT_TRUE(network->Wait(5000));
            delete network;
        }
        // The server list and the group record belong to the process, not to the fixture. Without
        // the reset, a later test could start with foreign servers or already inside a group.
        Config::GetInstance()->SetIceNetworkStunServers({});
        GroupInfo::GetInstance()->Reset();
    }

    // Raw peers reach the module over loopback, although it announces the address of the private
    // interface as its local one.
    StunEndpoint ModuleEndpoint() const { return {kLoopback1, port}; }

    // The final announcement of the search (search-ended set).
    RefPtr<Event> FinalAnnouncement(int timeoutMs)
    {
        // The provisional announcement has the same event id, so the id alone would return too
        // early. The predicate passes over events without the search-ended flag.
        return recorder.Next(EventId::IcePublicIp, timeoutMs, IsFinalAnnouncement);
    }

    // Built with the fixture, and so before StartModules runs a module: the first events can be
    // sent before a test asks for them.
    EventRecorder recorder{
        {EventId::IcePublicIp, EventId::IceNoLocalIp, EventId::StunTestResult, EventId::ModuleInitialized}};
    EventSender sender;
    MessageDemultiplexer<9> demultiplexer;
    // Created in StartModules and deleted in TearDown after its thread has ended.
    Network* network = nullptr;
    // Borrowed from GetInstance, so it is given up through DeleteInstance and never with delete.
    Ice* ice = nullptr;
    // In host byte order, and 0 until StartModules has reserved a port.
    uint16_t port = 0;
};
} // namespace

TEST_F(IceModule, LearnsThePublicAddressFromStund)
{
    Stund stund;
    if (!stund.Start(kStunDefaultPort))
    {
        // A missing server program is a gap in the machine's setup and not a fault of the module,
        // so the test skips instead of failing.
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    }
    StartModules({"127.0.0.1"});
    // The event names the module it speaks for, and the predicate accepts only the one from Ice.
    ASSERT_TRUE(recorder.Next(EventId::ModuleInitialized, 2000,
                              [](const Event& e) {
                                  return static_cast<const ModuleInitializedEvent&>(e).moduleNumber ==
                                         ModuleNumber::Ice;
                              }));
    // First the provisional local address, then the public one.
    RefPtr<Event> provisional = recorder.Next(EventId::IcePublicIp, 3000);
    ASSERT_TRUE(provisional);
    EXPECT_FALSE(AsPublicIp(provisional).publicFound);
    EXPECT_FALSE(AsPublicIp(provisional).searchEnded);
    EXPECT_FALSE(AsPublicIp(provisional).noServer);
    EXPECT_EQ(Text(AsPublicIp(provisional).localAddress),
              std::string(kPrivateInterfaceAddress) + ":" + std::to_string(port));
    RefPtr<Event> found = FinalAnnouncement(3000);
    ASSERT_TRUE(found);
    EXPECT_TRUE(AsPublicIp(found).publicFound);
    EXPECT_EQ(Text(AsPublicIp(found).publicAddress), "127.0.0.1:" + std::to_string(port));
    IceCandidateList own = IceMyCandidateList::GetInstance().GetCopy();
    // The count is asserted first because the lines below read candidates 0 and 1. The address
    // learned from the server stands before the host address.
    ASSERT_GE(own.GetCount(), 2);
    EXPECT_EQ(own.GetCandidate(0).GetType(), "srflx");
    EXPECT_EQ(Text(own.GetCandidate(0).GetAddress()), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(own.GetCandidate(1).GetType(), "host");
    // GetStatus returns a copy that the module's thread renews, so it can lag behind the event and
    // has to be polled.
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().mode == Ice::ModeChecking; }, 1000));
    EXPECT_EQ(ice->GetStatus().stunState, StunSearchState::PublicKnown);
    // The own record carries the same list.
    EXPECT_EQ(Config::GetInstance()->GetUserInfo().GetCandidateList().GetCount(), own.GetCount());
}

TEST_F(IceModule, LearnsThePublicAddressFromCoturn)
{
    Coturn coturn;
    if (!coturn.Start(kStunDefaultPort))
    {
        SKIP_WITHOUT("coturn is not available");
    }
    StartModules({"127.0.0.1"});
    // Only the end of the search matters here. The provisional address may be recorded before it
    // and is passed over.
    RefPtr<Event> found = FinalAnnouncement(5000);
    ASSERT_TRUE(found);
    EXPECT_TRUE(AsPublicIp(found).publicFound);
    EXPECT_EQ(Text(AsPublicIp(found).publicAddress), "127.0.0.1:" + std::to_string(port));
}

TEST_F(IceModule, SilentFirstServerGivesWayToTheNextWithinThreeSeconds)
{
    Stund stund;
    if (!stund.Start(kStunDefaultPort))
    {
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    }
    StartModules({"127.0.0.3", "127.0.0.1"}); // nothing answers on 127.0.0.3
    // The clock starts after StartModules returns, when the first request may already be out, so
    // the measured time can be shorter than the module's own wait. Four requests at 500 ms make
    // about 2000 ms, and the lower bound of 1500 leaves room for that.
    auto start = std::chrono::steady_clock::now();
    RefPtr<Event> found = FinalAnnouncement(6000);
    auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    ASSERT_TRUE(found);
    EXPECT_TRUE(AsPublicIp(found).publicFound);
    EXPECT_EQ(Text(AsPublicIp(found).publicAddress), "127.0.0.1:" + std::to_string(port));
    // Four requests about 500 ms apart, the fifth cycle goes to the next server.
    EXPECT_GE(tookMs, 1500);
    EXPECT_LE(tookMs, 4000);
    // The status copy follows the announcement once the module's thread ends its burst.
    EXPECT_TRUE(WaitUntil(
        [&] { return ice->GetStatus().stunServers == std::vector<std::string>{"127.0.0.1"}; }, 3000));
}

TEST_F(IceModule, SearchWithoutAnyAnsweringServerEndsAndSaysSo)
{
    StartModules({"127.0.0.3", "127.0.0.4"});
    auto start = std::chrono::steady_clock::now();
    // The wait is longer than the 7000 ms allowed below, so a search that ends late is reported as
    // late and not as missing. Two silent servers at about 2000 ms each should need some 4000 ms.
    RefPtr<Event> ended = FinalAnnouncement(9000);
    auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    ASSERT_TRUE(ended) << "the end of the search was never announced";
    EXPECT_FALSE(AsPublicIp(ended).publicFound);
    // The noServer flag is kept for an empty list. Here servers were configured and stayed silent,
    // so it must be unset.
    EXPECT_FALSE(AsPublicIp(ended).noServer);
    EXPECT_LE(tookMs, 7000);
    // The status copy is rebuilt once the module's thread has finished the burst that
    // announced the end, which may come a moment after the announcement itself.
    EXPECT_TRUE(
        WaitUntil([&] { return ice->GetStatus().stunState == StunSearchState::NoPublicAddress; }, 3000))
        << "state " << ice->GetStatus().stunState;
    // Retries go on quietly: no second announcement.
    EXPECT_FALSE(FinalAnnouncement(3500));
}

TEST_F(IceModule, UnresolvableServerNamesEndTheSearchWithoutAnyRequest)
{
    // Names with a port or spaces are never looked up.
    StartModules({"127.0.0.1:3478", "no such host"});
    RefPtr<Event> provisional = recorder.Next(EventId::IcePublicIp, 3000);
    ASSERT_TRUE(provisional);
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().stunServers.empty(); }, 3000));
}

// Names that do not resolve (an offline machine, a broken resolver) end the search with the
// final announcement a search whose servers never answer gives, and the NAT test then fails
// at once: the connection check and "Show connection type" end.
TEST_F(IceModule, ServerNamesThatDoNotResolveEndTheSearchWithAFinalResult)
{
    // The top-level name "invalid" is reserved and never resolves, so the outcome does not depend
    // on the machine's network.
    StartModules({"stun1.vorlan.invalid", "stun2.vorlan.invalid"});
    // The limit is generous because the resolver may use up its own timeouts before it gives up on
    // both names.
    RefPtr<Event> ended = FinalAnnouncement(15000);
    ASSERT_TRUE(ended) << "the end of the search was never announced";
    EXPECT_FALSE(AsPublicIp(ended).publicFound);
    // Names were configured even though none led to an address, so this does not count as an empty
    // server list.
    EXPECT_FALSE(AsPublicIp(ended).noServer);
    sender.SendEvent(RefPtr<Event>(new TriggerNatTestEvent()));
    RefPtr<Event> result = recorder.Next(EventId::StunTestResult, 5000);
    ASSERT_TRUE(result);
    EXPECT_EQ(static_cast<const StunTestResultEvent&>(*result.Get()).natType, StunNatType::Failure);
}

// Checks are paced by a deadline the module's loop waits on, not by sleeping: with sixteen
// invitations whose inviters name sixteen candidates each (hundreds of checks due at once),
// the stop is handled within a second.
TEST_F(IceModule, StopIsHandledInTimeWhileManyChecksAreDue)
{
    StartModules({});
    // The invitations follow the first announcement, when the module has its socket and can send
    // checks.
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    for (uint32_t i = 0; i < 16; ++i)
    {
        IceCandidateList list;
        // Each invitation has its own list id, join id and member id, so the module cannot merge
        // two of them into one member.
        list.SetListId(0x4000 + i);
        for (uint16_t c = 0; c < 16; ++c)
        {
            // Each candidate gets its own loopback port: invitation 0 uses 20000 to 20015, and
            // invitation 15 ends at 20000 + 15 x 16 + 15 = 20255.
            const sockaddr_in address =
                MakeIPv4Address(0x7F000001, static_cast<uint16_t>(20000 + i * 16 + c));
            // The priority falls by one with each candidate, so the order of the list is also the
            // order of priority.
            list.AddCandidate(IceCandidate(address, std::to_string(c), 0x7EFFFFFFu - c, "host", address, 1));
        }
        GcpJoinIndicationEvent* indication =
            new GcpJoinIndicationEvent(0x900 + i, list.GetCandidate(0).GetAddress());
        indication->inviter.SetId(10 + i);
        indication->inviter.SetCandidateList(list);
        // The event is filled completely before it is sent, because from then on the module's
        // thread may read it.
        sender.SendEvent(RefPtr<Event>(indication));
    }
    // Half of the invitations are enough to show that the module is busy with checks. Waiting for
    // all sixteen would give it time to work some of them off.
    ASSERT_TRUE(WaitUntil([&] { return ice->GetStatus().members.size() >= 8; }, 5000));
    const auto stopped = std::chrono::steady_clock::now();
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ice)));
    // Wait has a wider limit than the check below, so a slow stop shows up as a measured time and
    // the thread has still ended before TearDown.
    EXPECT_TRUE(ice->Wait(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(1000));
}

TEST_F(IceModule, EmptyServerListIsAnnouncedAtOnceAndTheNatTestFails)
{
    StartModules({});
    RefPtr<Event> first = recorder.Next(EventId::IcePublicIp, 3000);
    ASSERT_TRUE(first);
    // With nothing to ask, the very first announcement is already the final one, and no
    // provisional one comes before it.
    EXPECT_TRUE(AsPublicIp(first).searchEnded);
    EXPECT_TRUE(AsPublicIp(first).noServer);
    EXPECT_FALSE(AsPublicIp(first).publicFound);
    // No request can be sent without a server, so the test has to report failure by itself instead
    // of staying silent.
    sender.SendEvent(RefPtr<Event>(new TriggerNatTestEvent()));
    RefPtr<Event> result = recorder.Next(EventId::StunTestResult, 2000);
    ASSERT_TRUE(result);
    const auto& nat = static_cast<const StunTestResultEvent&>(*result.Get());
    EXPECT_EQ(nat.natType, StunNatType::Failure);
    EXPECT_FALSE(nat.portPreserved);
    EXPECT_FALSE(nat.hairpin);
}

TEST_F(IceModule, NatTestAgainstStundReportsOpen)
{
    Stund stund;
    if (!stund.Start(kStunDefaultPort))
    {
        SKIP_WITHOUT("stund (Debian package stun-server) is not available");
    }
    StartModules({"127.0.0.1"});
    // The NAT test is requested only after the search has ended, so the two do not overlap here.
    ASSERT_TRUE(FinalAnnouncement(3000));
    sender.SendEvent(RefPtr<Event>(new TriggerNatTestEvent()));
    RefPtr<Event> result = recorder.Next(EventId::StunTestResult, 10000);
    ASSERT_TRUE(result);
    const auto& nat = static_cast<const StunTestResultEvent&>(*result.Get());
    // Nothing translates addresses between the module and stund, so the server sees the port the
    // module sends from. That is the open case with the port preserved.
    EXPECT_EQ(nat.natType, StunNatType::Open);
    EXPECT_TRUE(nat.portPreserved);
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().lastNatType == StunNatType::Open; }, 1000));
}

TEST_F(IceModule, PeersChecksAreAnsweredOnlyForTheOwnListIdAndAlsoDuringANatTest)
{
    StartModules({"127.0.0.3"}); // a server that never answers: the NAT test will be blocked
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    RawPeer peer;
    ASSERT_TRUE(peer.Ok());
    // Started before the checks are sent, so that the answers are asked for while the module is
    // waiting for a silent server.
    sender.SendEvent(RefPtr<Event>(new TriggerNatTestEvent()));
    // A peer proves that it holds this module's candidates by sending their list id as USERNAME.
    uint32_t listId = IceMyCandidateList::GetInstance().GetListId();
    struct Case
    {
        const char* what;
        uint32_t username;
        bool answered;
    } cases[] = {{"own list id", listId, true},
                 {"another list id", listId ^ 1, false},
                 {"own list id again", listId, true}};
    for (const Case& c : cases)
    {
        // The id travels as four bytes, low byte first: 0x01020304 becomes 04 03 02 01.
        const uint8_t name[4] = {static_cast<uint8_t>(c.username), static_cast<uint8_t>(c.username >> 8),
                                 static_cast<uint8_t>(c.username >> 16),
                                 static_cast<uint8_t>(c.username >> 24)};
        StunMessage check;
        StunBuildBindingRequest(check, name, 4, false, false);
        auto sent = std::chrono::steady_clock::now();
        peer.SendStun(check, ModuleEndpoint());
        StunMessage answer;
        StunEndpoint from;
        // Silence can only be shown by waiting the full time, so the case without an answer gets
        // the shorter limit.
        bool got = peer.ReceiveStun(answer, from, c.answered ? 1000 : 400);
        EXPECT_EQ(got, c.answered) << c.what;
        if (!got)
        {
            continue;
        }
        // The wait allows a second, but an answer that had to queue behind the NAT test's own
        // timeouts would miss this half second.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500)) << c.what;
        EXPECT_EQ(answer.type, kStunBindingResponse);
        EXPECT_EQ(answer.transactionId, check.transactionId);
        // Both address attributes must name the endpoint the check came from, since the peer
        // learns its mapped address from them.
        EXPECT_EQ(answer.mappedAddress, peer.Endpoint());
        EXPECT_TRUE(answer.hasXorMappedAddress);
        EXPECT_EQ(answer.xorMappedAddress, peer.Endpoint());
        EXPECT_EQ(answer.username, check.username);
        // The answer must leave from the socket that was checked. A peer behind address
        // translation would not receive it from another port.
        EXPECT_EQ(from, ModuleEndpoint());
    }
    // The NAT test against the silent server ends as blocked.
    RefPtr<Event> result = recorder.Next(EventId::StunTestResult, 10000);
    ASSERT_TRUE(result);
    EXPECT_EQ(static_cast<const StunTestResultEvent&>(*result.Get()).natType, StunNatType::Blocked);
}

TEST_F(IceModule, InvitationStartsChecksToTheInviterAndItsAnswerCompletesThePair)
{
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    RawPeer inviter;
    ASSERT_TRUE(inviter.Ok());
    // Chosen by the test, so that finding it in the check's USERNAME shows that it was taken from
    // the invitation.
    const uint32_t inviterListId = 0x1234567;
    UserInfo record;
    record.SetId(4);
    IceCandidateList list;
    list.SetListId(inviterListId);
    list.AddCandidate(IceCandidate(FromStunEndpoint(inviter.Endpoint()), "1", 0x7EFFFFFF, "host",
                                   MakeIPv4Address(0, 1000), 1));
    record.SetCandidateList(list);
    GcpJoinIndicationEvent* indication =
        new GcpJoinIndicationEvent(0xBEEF, FromStunEndpoint(inviter.Endpoint()));
    indication->inviter = record;
    sender.SendEvent(RefPtr<Event>(indication));

    // The module answers with its own candidates over the system's protocol...
    std::vector<uint8_t> own;
    StunEndpoint from;
    // ReceiveOwn and ReceiveStun separate the two kinds of datagram that reach the inviter's one
    // socket.
    ASSERT_TRUE(inviter.ReceiveOwn(own, from, 2000));
    EXPECT_EQ(from, ModuleEndpoint());
    // ...and checks the inviter's candidate with the inviter's list id as USERNAME.
    StunMessage check;
    ASSERT_TRUE(inviter.ReceiveStun(check, from, 2000));
    EXPECT_EQ(check.type, kStunBindingRequest);
    ASSERT_EQ(check.username.size(), 4u);
    // Puts the four bytes together again, low byte first. The last one is cast before the shift so
    // that it cannot reach the sign bit.
    EXPECT_EQ(check.username[0] | check.username[1] << 8 | check.username[2] << 16 |
                  static_cast<uint32_t>(check.username[3]) << 24,
              inviterListId);
    StunMessage answer;
    // The answer reports the module's endpoint as the mapped address and is built from the check,
    // whose transaction id lets the module find the pair it belongs to.
    StunBuildBindingAnswer(check, from, StunServerDescription{}, answer);
    inviter.SendStun(answer, from);
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            IceStatus status = ice->GetStatus();
            // The sizes are tested before members[0] and pairs[0] are read, because the first
            // polls may see a status without either.
            return status.members.size() == 1 && !status.members[0].pairs.empty() &&
                   status.members[0].pairs[0].state == IcePairState::Succeeded;
        },
        2000));
    IceStatus status = ice->GetStatus();
    ASSERT_EQ(status.members.size(), 1u);
    EXPECT_EQ(status.members[0].joinId, 0xBEEFu);
    EXPECT_EQ(status.members[0].memberId, 4u);
    EXPECT_EQ(status.mode, Ice::ModeChecking);

    // A response that matches no pair, from a peer, is answered with the own list id.
    StunMessage stray;
    // Building a request first gives the message a new transaction id, which belongs to no check
    // of the module. The lines below then turn it into a response: the change request is dropped
    // and a mapped address is added.
    StunBuildBindingRequest(stray, nullptr, 0, false, false);
    stray.type = kStunBindingResponse;
    stray.hasChangeRequest = false;
    stray.hasMappedAddress = true;
    stray.mappedAddress = ModuleEndpoint();
    inviter.SendStun(stray, ModuleEndpoint());
    std::vector<uint8_t> hint;
    // Checks and other messages may reach the inviter before the hint does, so the predicate
    // searches each datagram instead of trusting the first.
    ASSERT_TRUE(inviter.Receive(hint, from, 2000,
                                [](const std::vector<uint8_t>& d)
                                {
                                    // the type word 0x151005 of the remote-candidate message inside an own
                                    // datagram
                                    for (size_t i = 6; i + 4 <= d.size(); ++i)
                                    {
                                        if (d[i] == 0x05 && d[i + 1] == 0x10 && d[i + 2] == 0x15 &&
                                            d[i + 3] == 0x00)
                                        {
                                            return true;
                                        }
                                    }
                                    return false;
                                }));
}

TEST_F(IceModule, SocketChangeWithPortZeroChangesNothing)
{
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    sender.SendEvent(RefPtr<Event>(new NetworkSocketChangedEvent(ZeroIPv4Address())));
    // Silence over 500 ms stands for no new announcement. The status below then shows that the
    // earlier address and port were kept.
    EXPECT_FALSE(recorder.Next(EventId::IcePublicIp, 500));
    EXPECT_EQ(Text(ice->GetStatus().localAddress),
              std::string(kPrivateInterfaceAddress) + ":" + std::to_string(port));
}

namespace
{
// Records what the module publishes about its LAN neighbours.
class RecordingPublisher : public IceConnectionTypePublisher
{
public:
    // One call of Publish, reduced to what the tests compare: the owning member, the ids in the
    // list and whether it was marked as the first.
    struct Publication
    {
        uint32_t owner;
        std::vector<uint32_t> members;
        bool first;
    };
    // Called by the module while the test polls from its own thread, so the lock covers the whole
    // record. Returning true reports the publication as successful.
    bool Publish(uint32_t ownMemberId, const IceConnectionTypeList& types, bool first) override
    {
        std::lock_guard<std::mutex> guard(lock);
        Publication publication{ownMemberId, {}, first};
        for (int i = 0; i < types.GetCount(); ++i)
        {
            publication.members.push_back(types.GetEntry(i).memberId);
        }
        publications.push_back(publication);
        return true;
    }
    void Release() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++releases;
    }
    // Returns a copy made under the lock, so the test can read it while the module publishes
    // again.
    std::vector<Publication> Get()
    {
        std::lock_guard<std::mutex> guard(lock);
        return publications;
    }
    int Releases()
    {
        std::lock_guard<std::mutex> guard(lock);
        return releases;
    }
    // Guards both publications and releases. Read them through Get and Releases while the module
    // is running.
    std::mutex lock;
    std::vector<Publication> publications;
    int releases = 0;
};

UserInfo MemberRecord(uint32_t id, uint32_t listId, const char* address, uint32_t mask)
{
    UserInfo record;
    record.SetId(id);
    IceCandidateList list;
    list.SetListId(listId);
    // Starts from zeros, so that the fields not set below hold no stray values. Address and port
    // are stored in network byte order.
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    inet_pton(AF_INET, address, &endpoint.sin_addr);
    endpoint.sin_port = htons(5000);
    IceCandidate candidate(endpoint, "1", 0x7EC350FF, "host", MakeIPv4Address(0, 1000), 1);
    candidate.SetMask(mask);
    list.AddCandidate(candidate);
    record.SetCandidateList(list);
    return record;
}
} // namespace

TEST_F(IceModule, MemberOnTheOwnLanIsRecognisedAndTheLanListPublished)
{
    auto publisher = std::make_shared<RecordingPublisher>();
    StartModules({}, publisher);
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    // Not in a group: nothing is published, whatever the LAN list holds.
    sender.SendEvent(
        RefPtr<Event>(new GcpJoinNotificationEvent(3, MemberRecord(2, 999, "10.77.0.9", 0xFFFFFF00))));
    // The second tick makes the module consider publishing. It is sent by hand, so the test does
    // not depend on a running timer.
    sender.SendEvent(RefPtr<Event>(new Timer1sEvent()));
    // Member 2 must be in the LAN list before the empty publisher means anything; otherwise there
    // would have been nothing to publish.
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().connectionTypes.IndexOf(2) == 0; }, 2000));
    EXPECT_TRUE(publisher->Get().empty());

    // In a group: the first second tick after the 5 s pause of the last attempt publishes
    // the list, owned by the own member.
    ASSERT_EQ(GroupInfo::GetInstance()->AddMe(1), 1u);
    // This address lies outside the own LAN under the same mask, so member 3 must stay out of the
    // list.
    sender.SendEvent(
        RefPtr<Event>(new GcpJoinNotificationEvent(4, MemberRecord(3, 998, "198.51.100.9", 0xFFFFFF00))));
    // The 5 s pause began with the tick sent earlier, before this clock, so slightly less than
    // 5000 ms may be measured. The bound of 4500 below allows for it.
    auto attempted = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // Each poll sends another tick, so the publication can come soon after the pause ends.
            sender.SendEvent(RefPtr<Event>(new Timer1sEvent()));
            return !publisher->Get().empty();
        },
        7000));
    EXPECT_GE(std::chrono::steady_clock::now() - attempted, std::chrono::milliseconds(4500));
    std::vector<RecordingPublisher::Publication> publications = publisher->Get();
    EXPECT_EQ(publications[0].owner, 1u);
    EXPECT_EQ(publications[0].members, std::vector<uint32_t>{2}); // member 3 is not on the LAN
    // No list was published before this one, so it must be marked as the first.
    EXPECT_TRUE(publications[0].first);
    IceStatus status = ice->GetStatus();
    EXPECT_EQ(status.connectionTypes.IndexOf(3), -1);

    // Leaving the group releases the list; the next publication announces a new one.
    sender.SendEvent(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    // Exactly one release is expected, although many ticks were sent while in the group.
    EXPECT_TRUE(WaitUntil([&] { return publisher->Releases() == 1; }, 2000));
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().members.empty(); }, 2000));
}

TEST_F(IceModule, CompleteMemberListDelaysThePublication)
{
    auto publisher = std::make_shared<RecordingPublisher>();
    StartModules({}, publisher);
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    ASSERT_EQ(GroupInfo::GetInstance()->AddMe(1), 1u);
    sender.SendEvent(
        RefPtr<Event>(new GcpJoinNotificationEvent(3, MemberRecord(2, 999, "10.77.0.9", 0xFFFFFF00))));
    GcpJoinConfirmEvent* confirm = new GcpJoinConfirmEvent(3);
    confirm->ownJoinFlag = 1;
    // The number of records sets the delay: four of them, one being the own member 1.
    for (uint32_t id : {2u, 5u, 6u, 1u})
    {
        confirm->AddRecord(MemberRecord(id, 1000 + id, "10.77.0.9", 0xFFFFFF00));
    }
    // The loop gave member 2 the list id 1002. This puts back 999, the id from its join
    // notification, so that the confirmation describes the same candidates as before.
    confirm->records[0] = MemberRecord(2, 999, "10.77.0.9", 0xFFFFFF00);
    // Taken before the event is sent, so the measured time cannot come out shorter than the
    // module's delay.
    auto confirmed = std::chrono::steady_clock::now();
    sender.SendEvent(RefPtr<Event>(confirm));
    // 1250 + 750 x 4 = 4250 ms: second ticks before that publish nothing.
    EXPECT_FALSE(WaitUntil(
        [&]
        {
            sender.SendEvent(RefPtr<Event>(new Timer1sEvent()));
            return !publisher->Get().empty();
        },
        4000));
    // The first wait stops at 4000 ms, just short of the 4250 ms delay. This one covers the rest
    // with room to spare.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            sender.SendEvent(RefPtr<Event>(new Timer1sEvent()));
            return !publisher->Get().empty();
        },
        2000));
    auto publishedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - confirmed)
            .count();
    EXPECT_GE(publishedMs, 4250);
    ASSERT_FALSE(publisher->Get().empty());
    // Only member 2 was announced by a join notification. Members 5 and 6 stand in the
    // confirmation with the same address and are not in the published list.
    EXPECT_EQ(publisher->Get()[0].members, std::vector<uint32_t>{2});
}

namespace
{
// A check from a raw peer is answered as a STUN server would.
bool AnswerNextCheck(RawPeer& peer, int timeoutMs)
{
    StunMessage check;
    StunEndpoint from;
    // Only the next STUN datagram is looked at. A timeout, or a message that is not a binding
    // request, returns false and nothing is sent.
    if (!peer.ReceiveStun(check, from, timeoutMs) || check.type != kStunBindingRequest)
    {
        return false;
    }
    StunMessage answer;
    StunBuildBindingAnswer(check, peer.Endpoint(), StunServerDescription{}, answer);
    peer.SendStun(answer, from);
    return true;
}

// A list with one host candidate at the raw peer's own socket, so the module's checks arrive where
// the test can answer them.
IceCandidateList PeerList(uint32_t listId, const StunEndpoint& endpoint)
{
    IceCandidateList list;
    list.SetListId(listId);
    list.AddCandidate(
        IceCandidate(FromStunEndpoint(endpoint), "1", 0x7EFFFFFF, "host", MakeIPv4Address(0, 1000), 1));
    return list;
}
} // namespace

TEST_F(IceModule, SipAddressRequestIsAnsweredWithTheWorkingEndpointAndItsInvitationKeysTheMember)
{
    // A recorder of its own for the SIP results, made before the modules start so that no result
    // can come too early for it.
    EventRecorder sip({EventId::IceSipRequestIpResult});
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    // Without candidates there is nothing to test and no answer.
    sender.SendEvent(RefPtr<Event>(new SipRequestIceIpEvent(IceCandidateList(), 41)));
    RawPeer callee;
    sender.SendEvent(RefPtr<Event>(new SipRequestIceIpEvent(PeerList(0x4242, callee.Endpoint()), 42)));
    // The module reports an endpoint only after a check to it was answered, so this answer is what
    // makes the request succeed.
    ASSERT_TRUE(AnswerNextCheck(callee, 2000));
    RefPtr<Event> result = sip.Next(EventId::IceSipRequestIpResult, 2000);
    ASSERT_TRUE(result);
    const auto& answer = static_cast<const IceSipRequestIpResultEvent&>(*result.Get());
    // The request's id comes back with the result, which is how the caller matches the two.
    EXPECT_EQ(answer.requestId, 42);
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(ToStunEndpoint(answer.endpoint), callee.Endpoint());
    EXPECT_FALSE(sip.Next(EventId::IceSipRequestIpResult, 300))
        << "one answer per request, none for request 41";

    // The invitation that follows the call names the contact: it keys the member, and a
    // refusal of that invitation removes it.
    GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
    // Contact id 42 is the id of the request above and links the invitation to the member that
    // request created. AddUser returns the join id the member must now carry.
    uint32_t joinId = invite->AddUser(FromStunEndpoint(callee.Endpoint()), 42);
    // A second user at the same endpoint but without a contact id. It must neither add a member
    // nor replace the join id, as the wait below shows.
    invite->AddUser(FromStunEndpoint(callee.Endpoint()), -1);
    sender.SendEvent(RefPtr<Event>(invite));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            IceStatus s = ice->GetStatus();
            return s.members.size() == 1 && s.members[0].joinId == joinId;
        },
        2000));
    sender.SendEvent(RefPtr<Event>(new GcpJoinRefuseEvent(joinId, GcpReason::Rejected)));
    EXPECT_TRUE(WaitUntil([&] { return ice->GetStatus().members.empty(); }, 2000));
}

// A new call holds contact id -1 when no address-book contact is behind it; its request is
// answered like any other.
TEST_F(IceModule, SipAddressRequestOfACallWithoutContactIsAnsweredToo)
{
    EventRecorder sip({EventId::IceSipRequestIpResult});
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    RawPeer callee;
    sender.SendEvent(RefPtr<Event>(new SipRequestIceIpEvent(PeerList(0x4444, callee.Endpoint()), -1)));
    ASSERT_TRUE(AnswerNextCheck(callee, 2000));
    RefPtr<Event> result = sip.Next(EventId::IceSipRequestIpResult, 2000);
    ASSERT_TRUE(result) << "the call without contact got no address";
    const auto& answer = static_cast<const IceSipRequestIpResultEvent&>(*result.Get());
    // The id -1 must come back unchanged and must not be taken for a missing request.
    EXPECT_EQ(answer.requestId, -1);
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(ToStunEndpoint(answer.endpoint), callee.Endpoint());
}

TEST_F(IceModule, SipAddressRequestToASilentCalleeFails)
{
    EventRecorder sip({EventId::IceSipRequestIpResult});
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    // Its socket is open, so the checks arrive and simply stay without an answer.
    RawPeer callee; // never answers
    sender.SendEvent(RefPtr<Event>(new SipRequestIceIpEvent(PeerList(0x4343, callee.Endpoint()), 7)));
    // The module must give up by itself and say so. The long limit leaves time for its repeated
    // checks to run out.
    RefPtr<Event> result = sip.Next(EventId::IceSipRequestIpResult, 12000);
    ASSERT_TRUE(result);
    EXPECT_EQ(static_cast<const IceSipRequestIpResultEvent&>(*result.Get()).requestId, 7);
    EXPECT_FALSE(static_cast<const IceSipRequestIpResultEvent&>(*result.Get()).success);
}

TEST_F(IceModule, GroupEventsEndPendingMembers)
{
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    RawPeer peer;
    // Creates one pending member. The three ids are parameters because the cases below remove the
    // member by different ones.
    auto invite = [&](uint32_t joinId, uint32_t listId, uint32_t memberId)
    {
        GcpJoinIndicationEvent* indication =
            new GcpJoinIndicationEvent(joinId, FromStunEndpoint(peer.Endpoint()));
        indication->inviter.SetId(memberId);
        indication->inviter.SetCandidateList(PeerList(listId, peer.Endpoint()));
        sender.SendEvent(RefPtr<Event>(indication));
    };
    auto count = [&] { return ice->GetStatus().members.size(); };
    struct Case
    {
        const char* what;
        // A function and not a finished event, so that each event is created only when its case
        // runs.
        std::function<RefPtr<Event>()> event;
        size_t left;
    } cases[] = {
        {"reject that announces a new invitation keeps it",
         [] { return RefPtr<Event>(new GcpJoinRejectEvent(11, "", GcpReason::InviteSoon)); }, 1},
        {"reject removes it",
         [] { return RefPtr<Event>(new GcpJoinRejectEvent(11, "", GcpReason::Rejected)); }, 0},
        {"refuse removes it", [] { return RefPtr<Event>(new GcpJoinRefuseEvent(11, GcpReason::Rejected)); },
         0},
        {"disconnect of its join id removes it",
         []
         {
             GcpJoinDisconnectEvent* e = new GcpJoinDisconnectEvent();
             // The matching join id is second in the list, so a module that looked only at the
             // first entry would fail.
             e->AddJoinId(99);
             e->AddJoinId(11);
             return RefPtr<Event>(e);
         },
         0},
        {"leave of its member removes it", [] { return RefPtr<Event>(new GcpLeaveNotificationEvent(5)); }, 0},
        {"abort removes it", [] { return RefPtr<Event>(new GcpJoinAbortEvent()); }, 0},
        {"another module's stop changes nothing",
         [] { return RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Sip)); }, 1},
    };
    uint32_t listId = 0x100;
    for (const Case& c : cases)
    {
        // Some cases leave their member behind, so each round first clears all members and waits
        // until that shows in the status.
        sender.SendEvent(RefPtr<Event>(new GcpJoinAbortEvent()));
        ASSERT_TRUE(WaitUntil([&] { return count() == 0; }, 2000)) << c.what;
        // The list id goes up with each round, starting at 0x101, so no round can meet checks or
        // state that belong to an earlier list.
        invite(11, ++listId, 5);
        ASSERT_TRUE(WaitUntil([&] { return count() == 1; }, 2000)) << c.what;
        sender.SendEvent(c.event());
        // A check answered afterwards shows that the module has handled the event.
        StunMessage check;
        const uint32_t own = IceMyCandidateList::GetInstance().GetListId();
        const uint8_t name[4] = {static_cast<uint8_t>(own), static_cast<uint8_t>(own >> 8),
                                 static_cast<uint8_t>(own >> 16), static_cast<uint8_t>(own >> 24)};
        // A separate socket, so that the answer does not have to be picked out from the checks the
        // module sends to peer.
        RawPeer probe;
        StunBuildBindingRequest(check, name, 4, false, false);
        probe.SendStun(check, ModuleEndpoint());
        StunMessage answer;
        StunEndpoint from;
        ASSERT_TRUE(probe.ReceiveStun(answer, from, 2000)) << c.what;
        // Where the member stays, the count is 1 before the event as well as after it. The
        // answered check above is what gives the comparison its meaning in those cases.
        EXPECT_TRUE(WaitUntil([&] { return count() == c.left; }, 1000)) << c.what;
    }
}

TEST_F(IceModule, HostCandidatesFollowTheInterfacesWhenTheSocketOpensAgain)
{
    StartModules({});
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    // Without servers there is no public candidate, so the list starts with the one interface
    // address.
    ASSERT_EQ(IceMyCandidateList::GetInstance().GetCount(), 1);
    ASSERT_TRUE(RunQuietly({"/usr/sbin/ip", "addr", "add", "10.77.1.1/24", "dev", "vt0"}));
    // Opening the same port again makes the module read the interfaces anew, and the next
    // announcement shows that it has finished.
    sender.SendEvent(RefPtr<Event>(OpenNetworkSocketEvent::ForPort(port)));
    ASSERT_TRUE(recorder.Next(EventId::IcePublicIp, 3000));
    // The copy is taken while the second address still exists, before it is removed below.
    IceCandidateList own = IceMyCandidateList::GetInstance().GetCopy();
    // Removed before the checks that follow, because a failing ASSERT would leave the test and
    // keep the address for later ones.
    RunQuietly({"/usr/sbin/ip", "addr", "del", "10.77.1.1/24", "dev", "vt0"});
    ASSERT_EQ(own.GetCount(), 2);
    std::vector<std::string> addresses;
    for (const IceCandidate& candidate : own.GetCandidates())
    {
        EXPECT_EQ(candidate.GetType(), "host");
        addresses.push_back(Text(candidate.GetAddress()));
    }
    // The interfaces may be listed in either order, so the texts are sorted before they are
    // compared.
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses,
              (std::vector<std::string>{std::string(kPrivateInterfaceAddress) + ":" + std::to_string(port),
                                        "10.77.1.1:" + std::to_string(port)}));
}

int main(int argc, char** argv)
{
    // Comes first, so that all sockets and threads created later belong to the private network.
    test_netns::EnterOwnNamespace(EnterPrivateNetwork);
    // A profile of the test's own: settings are kept only while a profile file is open.
    char dir[] = "/tmp/vorlan-ice-module-XXXXXX";
    ClientPieces pieces;
    pieces.Ensure<Language, Config>();
    // mkdtemp replaces the X characters in dir itself, so the profile path is right only after the
    // call. The short-circuit keeps Load from running when no directory was made.
    if (mkdtemp(dir) == nullptr || !Config::GetInstance()->Load(std::string(dir) + "/profile.ini"))
    {
        fprintf(stderr, "cannot open a profile in %s\n", dir);
        return 1;
    }
    // The own record comes from the configuration, as the client installs it.
    GroupInfo::SetOwnUserInfoSource([] { return Config::GetInstance()->GetUserInfo(); });
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept because the cleanup has to run before the process returns it.
    int result = RUN_ALL_TESTS();
    // The pieces go before the profile file is deleted, so none of them still has it in use.
    pieces.Clear();
    unlink((std::string(dir) + "/profile.ini").c_str());
    // rmdir removes only an empty directory, so the profile has to be unlinked first.
    rmdir(dir);
    return result;
}
