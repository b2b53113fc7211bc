// ICE module and peers' candidate lists: what one peer's messages may make the module hold
// and send. Lists are cut to the highest-priority candidates, repeated offers update their
// member, offers and answers add a bounded number of members, and remote-candidate messages
// add a bounded number of "prflx" candidates. The module runs its own thread over a lower
// node that records what would be sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event/core_events.h"
#include "config/config.h"
#include "ice_test_support.h"
#include "languages/service/language.h"
#include "mods/gcp/gcp_events.h"
#include "mods/ice/ice.h"
#include "mods/ice/ice_address.h"
#include "mods/network/expected_peers.h"
#include "support/client_pieces.h"
#include "tests/support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);
using namespace ice_test;

// Stands in for the network module: keeps the kind and destination of everything sent.
class RecordingNode : public NetworkCommunicationNode
{
public:
    struct Sent
    {
        std::string kind; // "stun", "answer" or "other"
        std::string to;
        std::vector<uint8_t> datagram; // of a STUN message
    };

    // The last STUN datagram sent to the endpoint; empty when none.
    std::vector<uint8_t> LastStunTo(const std::string& to)
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        {
            if (it->kind == "stun" && it->to == to)
            {
                return it->datagram;
            }
        }
        return {};
    }

    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        Sent sent{"other", message->GetAddressCount() > 0 ? Text(message->GetAddress(0)) : std::string(), {}};
        if (auto* stun = dynamic_cast<StunOutgoingMessage*>(message.Get()))
        {
            sent.kind = "stun";
            sent.datagram = stun->GetDatagram();
        }
        else if (dynamic_cast<IceAnswerMessage*>(message.Get()) != nullptr)
        {
            sent.kind = "answer";
        }
        std::lock_guard<std::mutex> guard(lock_);
        sent_.push_back(sent);
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}

    int Count(const std::string& kind, const std::function<bool(const std::string&)>& to = {})
    {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<int>(std::count_if(sent_.begin(), sent_.end(),
                                              [&](const Sent& sent)
                                              { return sent.kind == kind && (!to || to(sent.to)); }));
    }

private:
    std::mutex lock_;
    std::vector<Sent> sent_;
};

constexpr const char* kPeer = "127.0.0.2";
constexpr uint16_t kPeerPort = 5000;
constexpr const char* kMarker = "127.0.0.200";

bool IsMarker(const std::string& to)
{
    return to.rfind(std::string(kMarker) + ":", 0) == 0;
}

// count candidates on 127.0.1.x with distinct priorities 1000 ... 1000 + count - 1 in a
// scrambled order.
IceCandidateList ScrambledList(uint32_t listId, int count)
{
    IceCandidateList list;
    list.SetListId(listId);
    for (int i = 0; i < count; ++i)
    {
        std::string address = "127.0.1." + std::to_string(i % 250 + 1);
        uint32_t priority = 1000 + static_cast<uint32_t>((i * 7919) % count);
        list.AddCandidate(Candidate(address.c_str(), static_cast<uint16_t>(10000 + i),
                                    std::to_string(i).c_str(), priority));
    }
    return list;
}

template <typename Message>
RefPtr<NetMessage> CandidatesMessage(const IceCandidateList& list, uint32_t joinId, const sockaddr_in& from)
{
    auto* message = new Message();
    message->joinId = joinId;
    message->candidates = list;
    message->AddAddress(from);
    return RefPtr<NetMessage>(message);
}

RefPtr<NetMessage> RemoteCandidate(uint32_t listId, const sockaddr_in& from)
{
    auto* message = new IceRemoteCandidateMessage();
    message->listId = listId;
    message->AddAddress(from);
    return RefPtr<NetMessage>(message);
}

class IcePeerLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::GetInstance()->SetIceNetworkStunServers({});
        ice = Ice::GetInstance();
        IceMyCandidateList::GetInstance().AddHostCandidate(
            Candidate("127.0.0.1", 6000, "1", IcePriority::SingleHost));
        ice->SetSender(&node);
        ice->SetCheckPause(0);
        ASSERT_TRUE(ice->Run("ice", Ice::ThreadPriority));
    }

    void TearDown() override
    {
        ice->Receive(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ice)));
        EXPECT_TRUE(ice->Wait(5000));
        Ice::DeleteInstance();
    }

    // Waits until the status copy, refreshed after the module handled its queue, shows
    // the condition; returns that copy.
    IceStatus WaitForStatus(const std::function<bool(const IceStatus&)>& condition)
    {
        IceStatus status;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                status = ice->GetStatus();
                return condition(status);
            },
            5000));
        return status;
    }

    static std::function<bool(const IceStatus&)> FirstJoinIdIs(uint32_t joinId)
    {
        return [joinId](const IceStatus& status)
        { return !status.members.empty() && status.members[0].joinId == joinId; };
    }

    // Queues a check of the own list id from the marker endpoint and waits for its answer:
    // everything queued before it has been handled.
    void Drain()
    {
        StunMessage check;
        uint32_t listId = IceMyCandidateList::GetInstance().GetListId();
        const uint8_t name[4] = {static_cast<uint8_t>(listId), static_cast<uint8_t>(listId >> 8),
                                 static_cast<uint8_t>(listId >> 16), static_cast<uint8_t>(listId >> 24)};
        StunBuildBindingRequest(check, name, sizeof(name), false, false);
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(check, buffer, sizeof(buffer));
        auto* message = new StunIncomingMessage(buffer, length);
        message->AddAddress(Endpoint(kMarker, static_cast<uint16_t>(9000 + drains)));
        int before = node.Count("stun", IsMarker);
        ice->ReceiveNetMessage(RefPtr<NetMessage>(message));
        ++drains;
        ASSERT_TRUE(WaitUntil([&] { return node.Count("stun", IsMarker) > before; }, 5000));
    }

    int PeerChecks()
    {
        return node.Count("stun", [](const std::string& to) { return !IsMarker(to); });
    }

    RecordingNode node;
    Ice* ice = nullptr;
    int drains = 0;
};

struct ListCase
{
    const char* name;
    bool answer; // sent as an answer, else as an offer
    int count;
};

class IcePeerListCut : public IcePeerLimits, public ::testing::WithParamInterface<ListCase>
{
};

// The peer's list as the member holds it: the highest-priority candidates in the received
// order, with the sender's endpoint in front as "prflx" (its priority is above them all).
TEST_P(IcePeerListCut, MemberHoldsTheHighestPriorityCandidatesAndTheSender)
{
    const ListCase& c = GetParam();
    IceCandidateList list = ScrambledList(0x1234567, c.count);
    sockaddr_in from = Endpoint(kPeer, kPeerPort);
    if (c.answer)
    {
        ice->ReceiveNetMessage(CandidatesMessage<IceAnswerMessage>(list, 7, from));
    }
    else
    {
        ice->ReceiveNetMessage(CandidatesMessage<IceOfferMessage>(list, 7, from));
    }
    IceStatus status = WaitForStatus([](const IceStatus& s) { return !s.members.empty(); });
    ASSERT_EQ(status.members.size(), 1u);
    const IceStatus::Member& member = status.members[0];
    int kept = std::min(c.count, static_cast<int>(Ice::MaxPeerCandidates));
    ASSERT_EQ(static_cast<int>(member.candidates.size()), kept + 1);
    EXPECT_EQ(member.candidates[0].GetType(), "prflx");
    EXPECT_EQ(Text(member.candidates[0].GetAddress()), Text(from));
    std::vector<std::string> expected;
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (candidate.GetPriority() >= 1000u + static_cast<uint32_t>(c.count - kept))
        {
            expected.push_back(candidate.GetIdText());
        }
    }
    std::vector<std::string> held;
    for (size_t i = 1; i < member.candidates.size(); ++i)
    {
        held.push_back(member.candidates[i].GetIdText());
    }
    EXPECT_EQ(held, expected);
    // One pair, and so one series of checks, per candidate held.
    EXPECT_EQ(static_cast<int>(member.pairs.size()), kept + 1);
    if (!c.answer)
    {
        // An offer starts no check timer: its first tick sent one check per pair.
        EXPECT_EQ(PeerChecks(), kept + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IcePeerListCut,
    ::testing::Values(ListCase{"OfferOfThree", false, 3}, ListCase{"OfferAtTheBound", false, 16},
                      ListCase{"OfferOf500", false, 500}, ListCase{"AnswerOf500", true, 500},
                      ListCase{"AnswerAtTheBound", true, 16}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(IcePeerLimits, CallersCandidatesGetBindingRequestsForTheHighestPrioritiesOnly)
{
    IceCandidateList list = ScrambledList(0x2345678, 500);
    ice->Receive(RefPtr<Event>(new SipReturnedCandidatesEvent(list)));
    Drain();
    EXPECT_EQ(PeerChecks(), Ice::MaxPeerCandidates);
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        bool top = candidate.GetPriority() >= 1000u + 500u - Ice::MaxPeerCandidates;
        std::string to = Text(candidate.GetAddress());
        EXPECT_EQ(node.Count("stun", [&](const std::string& sent) { return sent == to; }), top ? 1 : 0) << to;
    }
}

class IcePeerFlood : public IcePeerLimits, public ::testing::WithParamInterface<bool>
{
};

// Each forged message names another list id, as if from another peer. Such peers hold a
// bounded share of the pending members, the oldest giving way to newer ones; a peer whose
// check succeeded, and a peer answering an invitation of this client, stay through any
// flood.
TEST_P(IcePeerFlood, ForgedPeersGiveWayToProvenAndExpectedOnes)
{
    const bool answers = GetParam();
    uint32_t forged = 0x100000;
    const auto flood = [&]
    {
        for (int i = 0; i < 100; ++i, ++forged)
        {
            IceCandidateList list = ScrambledList(forged, 2);
            sockaddr_in from = Endpoint(kPeer, static_cast<uint16_t>(kPeerPort + (forged & 0xFFF)));
            ice->ReceiveNetMessage(answers ? CandidatesMessage<IceAnswerMessage>(list, 1, from)
                                           : CandidatesMessage<IceOfferMessage>(list, 1, from));
        }
        Drain();
    };
    flood();
    // The status copy is rebuilt after the burst the drain answered: wait for the flood's state.
    const uint32_t newest = forged - 1;
    std::vector<uint32_t> ids;
    for (const IceStatus::Member& member :
         WaitForStatus([newest](const IceStatus& s)
                       { return !s.members.empty() && s.members.back().listId == newest; })
             .members)
    {
        ids.push_back(member.listId);
    }
    ASSERT_EQ(static_cast<int>(ids.size()), Ice::MaxUnprovenPendingMembers);
    EXPECT_EQ(ids.back(), forged - 1); // the newest are kept
    if (!answers)
    {
        EXPECT_EQ(node.Count("answer"), 100); // every offer taken on was answered
    }

    // A real peer answers (from a join this client does not know of) and its check is
    // answered in turn: the pair succeeds.
    const sockaddr_in real = Endpoint("127.0.0.3", 4000);
    IceCandidateList realList;
    realList.SetListId(0x200000);
    realList.AddCandidate(Candidate("127.0.0.3", 4000, "1", IcePriority::SingleHost));
    ice->ReceiveNetMessage(CandidatesMessage<IceAnswerMessage>(realList, 5, real));
    Drain();
    std::vector<uint8_t> check = node.LastStunTo(Text(real));
    ASSERT_FALSE(check.empty());
    StunMessage request;
    ASSERT_TRUE(StunParseMessage(check.data(), check.size(), request));
    StunMessage response;
    response.type = kStunBindingResponse;
    response.transactionId = request.transactionId;
    response.hasMappedAddress = true;
    response.mappedAddress = ToStunEndpoint(Endpoint("127.0.0.1", 6000));
    uint8_t buffer[kStunEncodeBufferSize];
    const size_t length = StunEncodeMessage(response, buffer, sizeof(buffer));
    ASSERT_GT(length, 0u);
    auto* answered = new StunIncomingMessage(buffer, length);
    answered->AddAddress(real);
    ice->ReceiveNetMessage(RefPtr<NetMessage>(answered));

    // A peer that answers this client's own invitation.
    const sockaddr_in invitee = Endpoint("127.0.0.4", 4000);
    auto* invitation = new GcpJoinRequestEvent();
    const uint32_t joinId = invitation->AddUser(invitee, -1);
    ice->Receive(RefPtr<Event>(invitation));
    IceCandidateList inviteeList;
    inviteeList.SetListId(0x300000);
    inviteeList.AddCandidate(Candidate("127.0.0.4", 4000, "1", IcePriority::SingleHost));
    ice->ReceiveNetMessage(CandidatesMessage<IceAnswerMessage>(inviteeList, joinId, invitee));
    Drain();

    flood();
    flood();
    const uint32_t last = forged - 1;
    IceStatus status = WaitForStatus(
        [last](const IceStatus& s)
        {
            for (const IceStatus::Member& member : s.members)
            {
                if (member.listId == last)
                    return true;
            }
            return false;
        });
    EXPECT_LE(static_cast<int>(status.members.size()), Ice::MaxPendingMembers);
    bool realKept = false;
    bool inviteeKept = false;
    for (const IceStatus::Member& member : status.members)
    {
        if (member.listId == 0x200000)
        {
            realKept = true;
            ASSERT_FALSE(member.pairs.empty());
            EXPECT_EQ(member.pairs[0].state, IcePairState::Succeeded);
        }
        inviteeKept = inviteeKept || (member.listId == 0x300000 && member.joinId == joinId);
    }
    EXPECT_TRUE(realKept);
    EXPECT_TRUE(inviteeKept);
    EXPECT_EQ(static_cast<int>(status.members.size()), Ice::MaxUnprovenPendingMembers + 2);

    // The network module keeps reassembly room for the proven and expected peers only.
    EXPECT_TRUE(ExpectedPeers::Get().Contains(real));
    EXPECT_TRUE(ExpectedPeers::Get().Contains(invitee));
    EXPECT_EQ(ExpectedPeers::Get().Size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Messages, IcePeerFlood, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "Answers" : "Offers"); });

TEST_F(IcePeerLimits, RepeatedOfferUpdatesItsMember)
{
    IceCandidateList list = ScrambledList(0x3456789, 3);
    sockaddr_in from = Endpoint(kPeer, kPeerPort);
    for (uint32_t joinId = 1; joinId <= 50; ++joinId)
    {
        ice->ReceiveNetMessage(CandidatesMessage<IceOfferMessage>(list, joinId, from));
    }
    IceStatus status = WaitForStatus(FirstJoinIdIs(50));
    ASSERT_EQ(status.members.size(), 1u);
    EXPECT_EQ(status.members[0].candidates.size(), 4u);
    // Every offer is answered, but the same candidates keep their pairs: one series of
    // checks, not one per offer.
    EXPECT_EQ(node.Count("answer"), 50);
    EXPECT_EQ(PeerChecks(), 4);

    // The peer offers again with another list: the member takes it over and checks it.
    list.AddCandidate(Candidate("127.0.2.1", 7000, "77", 5000));
    ice->ReceiveNetMessage(CandidatesMessage<IceOfferMessage>(list, 51, from));
    status = WaitForStatus(FirstJoinIdIs(51));
    ASSERT_EQ(status.members.size(), 1u);
    EXPECT_EQ(status.members[0].candidates.size(), 5u);
    EXPECT_EQ(status.members[0].pairs.size(), 5u);
    EXPECT_EQ(PeerChecks(), 4 + 5);
}

TEST_F(IcePeerLimits, RemoteCandidatesAddAtMostTheBoundOfPeerReflexiveCandidates)
{
    const uint32_t listId = 0x456789A;
    IceCandidateList list = ScrambledList(listId, 1);
    ice->ReceiveNetMessage(CandidatesMessage<IceOfferMessage>(list, 1, Endpoint(kPeer, kPeerPort)));
    // The same endpoint again adds nothing; each new one adds a candidate until the bound.
    for (int i = 0; i < 100; ++i)
    {
        ice->ReceiveNetMessage(
            RemoteCandidate(listId, Endpoint(kPeer, static_cast<uint16_t>(20000 + i / 2))));
    }
    ice->ReceiveNetMessage(CandidatesMessage<IceAnswerMessage>(list, 99, Endpoint(kPeer, kPeerPort)));
    IceStatus status = WaitForStatus(FirstJoinIdIs(99));
    ASSERT_EQ(status.members.size(), 1u);
    const IceStatus::Member& member = status.members[0];
    ASSERT_EQ(static_cast<int>(member.candidates.size()), 2 + Ice::MaxPeerCandidates);
    EXPECT_EQ(static_cast<int>(member.pairs.size()), 2 + Ice::MaxPeerCandidates);
    int added = 0;
    for (const IceCandidate& candidate : member.candidates)
    {
        uint16_t port = ntohs(candidate.GetAddress().sin_port);
        if (port >= 20000)
        {
            EXPECT_LT(port, 20000 + Ice::MaxPeerCandidates);
            EXPECT_EQ(candidate.GetType(), "prflx");
            ++added;
        }
    }
    EXPECT_EQ(added, Ice::MaxPeerCandidates);
}

} // namespace
