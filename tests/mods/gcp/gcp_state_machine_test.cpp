// Guards the group protocol's states on a simulated clock and timer, with the network and the
// modules above replaced by recorders: the token's hold times (1000 ms shared by the members)
// and the staggered waiting times after which a token is made, the three-message hand-over
// with its repetitions and give-ups, a duplicate token giving way, data resent to a silent
// destination until it is excluded, a new token's maker completing a vanished holder's last
// transfer first, packing runs of queued messages (one larger than a pack goes alone),
// reading packs that are damaged, refusals recorded in the idle state and in a group, a full
// group answering every invitee, the join requests of an invitation, the caps on candidates
// taken from announcements and connection additions, the address a joiner heard a member at
// (first, with a decimal id), the give-up told in the user's language, and invitations that
// cross.
#include "mods/gcp/gcp_state_machine.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "base/net_message/managed_message_factory.h"
#include "base/net_message/message_factory.h"
#include "support/log_capture.h"

namespace
{

constexpr uint16_t kTestModule = 0x10FC;
constexpr uint32_t kOwnId = 77;

sockaddr_in Loopback(uint16_t port)
{
    return MakeIPv4Address(0x7F000001, port);
}

// A module message of a test module, as the modules above hand them to the group.
//   offset  size  field
//   0       4     type word 0x000110FC
//   4       4     payload length n (at most 8000)
//   8       n     payload
class TestModuleMessage : public NetMessage
{
public:
    TestModuleMessage() : NetMessage(MakeMessageType(1, kTestModule)) {}
    explicit TestModuleMessage(size_t length, uint8_t fill = 0) : TestModuleMessage()
    {
        payload.assign(length, fill);
    }
    void Serialize() override
    {
        NetMessage::Serialize();
        uint32_t length = static_cast<uint32_t>(payload.size());
        SerializeU32(length);
        if (IsReading())
        {
            payload.clear();
            if (length <= 8000 && CheckCount(length, 1))
                payload.resize(length);
            else
                length = 8001;
        }
        SerializeBytes(payload.data(), static_cast<int32_t>(length), 8000);
    }
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> Bytes(NetMessage& message)
{
    std::vector<uint8_t> bytes(9000);
    uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    bytes.resize(end ? static_cast<size_t>(end - bytes.data()) : 0);
    return bytes;
}

IceCandidateList Candidates(uint32_t listId, uint16_t firstPort, int count)
{
    IceCandidateList list;
    list.SetListId(listId);
    for (int i = 0; i < count; ++i)
        list.AddCandidate(IceCandidate(Loopback(static_cast<uint16_t>(firstPort + i)), std::to_string(i + 1),
                                       static_cast<uint32_t>(1000 + i), "host", MakeIPv4Address(0, 1000), 1));
    return list;
}

// A member's record: reachable at one loopback port, taking packed transfers.
UserInfo Record(uint32_t id, uint16_t port, int candidates = 1)
{
    UserInfo record;
    record.SetId(id);
    record.SetCandidateList(Candidates(id, port, candidates));
    record.EditCapabilities().SetFlags(Capabilities::kMultiTransferFlag);
    return record;
}

// The module side: what was sent, broadcast and delivered, the one timer on a simulated
// clock, and the input queue with its deferred inputs.
class FakeServices : public GcpServices
{
public:
    void SendDown(const RefPtr<NetMessage>& message) override { sent.push_back(message); }
    void Broadcast(const RefPtr<Event>& event) override { events.push_back(event); }
    void DeliverUp(const RefPtr<NetMessage>& message) override { delivered.push_back(message); }
    void DeferCurrent() override
    {
        if (currentDeferred)
            return;
        currentDeferred = true;
        side.push_back(current);
    }
    void RequeueDeferred() override
    {
        queue.insert(queue.begin(), side.begin(), side.end());
        side.clear();
    }
    void StartTimer(int32_t ms) override
    {
        armed = true;
        armedMs = ms;
        deadline = now + ms;
    }
    void StopTimer() override { armed = false; }
    int64_t NowMs() override { return now; }
    bool IsValidatedAddress(uint32_t joinId, const sockaddr_in& address) override
    {
        return validated && validated(joinId, address);
    }
    bool ChecksAddresses() override { return static_cast<bool>(validated); }
    UserInfo GetOwnSettingsRecord() override { return Record(0, 6000); }
    std::string GetOwnSipAddress() override { return std::string(); }
    std::string Translate(const std::string& english) override { return "translated:" + english; }
    bool IsTaken(GcpDataRequestEvent& request) override { return request.taken; }
    void MarkTaken(GcpDataRequestEvent& request) override { request.taken = true; }
    GcpDataRequestEvent* NextRequest(GcpDataRequestEvent& request) override
    {
        return static_cast<GcpDataRequestEvent*>(request.next.Get());
    }

    void Clear()
    {
        sent.clear();
        events.clear();
        delivered.clear();
        armed = false;
        side.clear();
        queue.clear();
    }

    // Handles one input and whatever a state change puts back in front of the queue.
    void Feed(std::function<void()> input)
    {
        queue.push_back(std::move(input));
        while (!queue.empty())
        {
            current = queue.front();
            queue.pop_front();
            currentDeferred = false;
            current();
        }
    }

    std::vector<RefPtr<NetMessage>> sent;
    std::vector<RefPtr<Event>> events;
    std::vector<RefPtr<NetMessage>> delivered;
    int64_t now = 5000000;
    bool armed = false;
    int32_t armedMs = 0;
    int64_t deadline = 0;
    std::function<void()> current;
    bool currentDeferred = false;
    std::deque<std::function<void()>> side;
    std::deque<std::function<void()>> queue;
    // Which inviters a check confirmed (none when empty).
    std::function<bool(uint32_t, const sockaddr_in&)> validated;
};

class GcpStates : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterGcpMessages();
        NetMessageRegistry::Register<TestModuleMessage>();
        ManagedMessageFactory::SetTestModule(kTestModule);
    }
    void SetUp() override
    {
        GroupInfo::SetOwnUserInfoSource([] { return Record(0, 6000); });
        machine.reset(new GcpStateMachine(services));
        machine->Start();
    }
    void TearDown() override
    {
        machine.reset();
        GroupInfo::GetInstance()->Reset();
        GroupInfo::SetOwnUserInfoSource(nullptr);
    }

    // A fresh machine, table and recorder for the next case of a table.
    void Restart()
    {
        TearDown();
        services.Clear();
        SetUp();
    }

    // Restart, then with members a group of that many whose first one, the own member, holds
    // the token (none: idle).
    void RestartHolding(int members)
    {
        Restart();
        if (members == 0)
            return;
        Form(members, 0);
        Enter(machine->tokenOwned);
    }

    // Member ids 11, 12, ... in ring order at ports 5000, 5001, ...; the own member (id 77)
    // takes position ownIndex.
    void Form(int members, int ownIndex)
    {
        GroupInfo& group = *GroupInfo::GetInstance();
        for (int i = 0; i < members; ++i)
        {
            if (i == ownIndex)
                ASSERT_EQ(group.AddMe(kOwnId), kOwnId);
            else
                ASSERT_NE(group.AddMember(100 + i, Record(Id(i), Port(i)), -1), 0u);
        }
        ASSERT_EQ(group.GetMyIndex(), ownIndex);
    }
    static uint32_t Id(int position) { return static_cast<uint32_t>(11 + position); }
    static uint16_t Port(int position) { return static_cast<uint16_t>(5000 + position); }

    // Enters a state as the protocol does, with the last token time now.
    void Enter(GcpState& state)
    {
        machine->TouchToken();
        services.Feed([&] { machine->ChangeState(state); });
    }
    // Lets the clock run; each expiry of the timer reaches the current state.
    void Advance(int64_t ms)
    {
        const int64_t end = services.now + ms;
        while (services.armed && services.deadline <= end)
        {
            services.now = services.deadline;
            services.armed = false;
            services.Feed([this] { machine->Current().TimerEvent(); });
        }
        services.now = end;
    }
    template <class T> void Receive(T* message, const sockaddr_in& from, void (GcpState::*slot)(T&))
    {
        message->AddAddress(from);
        machine->NoteSender(*message);
        RefPtr<NetMessage> handle(message);
        services.Feed([this, handle, slot] { (machine->Current().*slot)(static_cast<T&>(*handle)); });
    }
    template <class T> void Post(T* event, void (GcpState::*slot)(T&))
    {
        RefPtr<Event> handle(event);
        services.Feed([this, handle, slot] { (machine->Current().*slot)(static_cast<T&>(*handle)); });
    }
    // Group data handed down by a module above, chained to the request before it.
    RefPtr<Event> Request(NetMessage* message, const RefPtr<Event>& previous = RefPtr<Event>())
    {
        message->SetBroadcast();
        RefPtr<Event> request(new GcpDataRequestEvent(RefPtr<NetMessage>(message)));
        if (previous)
            static_cast<GcpDataRequestEvent*>(previous.Get())->next = request;
        return request;
    }
    void Hand(const RefPtr<Event>& request)
    {
        services.Feed([this, request]
                      { machine->Current().DataRequestEvent(static_cast<GcpDataRequestEvent&>(*request)); });
    }

    std::vector<RefPtr<NetMessage>> Sent(uint16_t number)
    {
        std::vector<RefPtr<NetMessage>> found;
        for (const RefPtr<NetMessage>& message : services.sent)
        {
            if (message->GetMessageNumber() == number)
                found.push_back(message);
        }
        return found;
    }
    template <class T> std::vector<const T*> Events(int32_t typeId)
    {
        std::vector<const T*> found;
        for (const RefPtr<Event>& event : services.events)
        {
            if (event->GetTypeId() == typeId)
                found.push_back(static_cast<const T*>(event.Get()));
        }
        return found;
    }
    static uint32_t OneId(const RefPtr<NetMessage>& message)
    {
        return static_cast<const GcpOneIdMessage&>(*message).id;
    }
    static uint16_t PortOf(const RefPtr<NetMessage>& message, int index = 0)
    {
        return ntohs(message->GetAddress(index).sin_port);
    }
    std::string State() { return machine->Current().GetName(); }

    FakeServices services;
    std::unique_ptr<GcpStateMachine> machine;
};

} // namespace

TEST_F(GcpStates, TheHolderKeepsTheTokenForItsShareOfTheCircuitThenForwardsIt)
{
    const struct
    {
        int members;
        int holdMs;
    } cases[] = {{2, 500}, {3, 333}, {4, 250}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.members);
        Restart();
        Form(c.members, 0);
        Enter(machine->tokenOwned);
        EXPECT_EQ(services.armedMs, c.holdMs);
        Advance(c.holdMs - 1);
        EXPECT_EQ(State(), "TokenOwned");
        EXPECT_TRUE(Sent(GcpMessageNumber::TokenForward).empty());
        Advance(1);
        ASSERT_EQ(Sent(GcpMessageNumber::TokenForward).size(), 1u);
        const RefPtr<NetMessage> forward = Sent(GcpMessageNumber::TokenForward)[0];
        EXPECT_EQ(OneId(forward), kOwnId);
        ASSERT_EQ(forward->GetAddressCount(), 1);
        EXPECT_EQ(PortOf(forward), Port(1)); // the successor
        EXPECT_EQ(State(), "TokenConfirm");
    }
}

TEST_F(GcpStates, AWaitingMemberMakesATokenAfterItsStaggeredTime)
{
    for (int ownIndex = 0; ownIndex < 4; ++ownIndex)
    {
        SCOPED_TRACE(ownIndex);
        Restart();
        Form(4, ownIndex);
        Enter(machine->waiting);
        const int64_t waitMs = 3000 + 1250 * ownIndex;
        Advance(waitMs - 1);
        EXPECT_EQ(State(), "Waiting");
        // Proof of life from the holder starts the wait again.
        Receive(new GcpTokenAcknowledgeMessage(999), Loopback(Port(ownIndex == 0 ? 1 : 0)),
                &GcpState::TokenAcknowledgeMessage);
        Advance(waitMs - 1);
        EXPECT_EQ(State(), "Waiting");
        Advance(1);
        // The new token's maker first asks the others whether the vanished holder left a
        // transfer unfinished (it kept none: an empty pack), and holds the token once all
        // three acknowledged.
        ASSERT_EQ(State(), "Sending");
        const std::vector<RefPtr<NetMessage>> asked = Sent(GcpMessageNumber::CompressedDataTransfer);
        ASSERT_EQ(asked.size(), 1u);
        const auto& relay = static_cast<const GcpCompressedDataTransferMessage&>(*asked[0]);
        EXPECT_EQ(relay.relayer, kOwnId);
        EXPECT_EQ(relay.sender, 0u);
        EXPECT_TRUE(relay.payload.empty());
        EXPECT_EQ(asked[0]->GetMemberIdCount(), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i != ownIndex)
                Receive(new GcpDataAcknowledgeMessage(Id(i), relay.sequence), Loopback(Port(i)),
                        &GcpState::DataAcknowledgeMessage);
        }
        EXPECT_EQ(State(), "TokenOwned");
        EXPECT_TRUE(services.delivered.empty());
    }
}

// A holder that vanished while its last transfer had reached only some destinations: the
// member that makes the next token passes its copy on to the others before anything else,
// a destination that has a later one answers with it, and a destination delivers a relayed
// transfer once, acknowledging it to the relayer.
TEST_F(GcpStates, TheNextTokensMakerCompletesAVanishedHoldersLastTransferFirst)
{
    const struct
    {
        const char* what;
        bool ownHasLatest; // else member 13 took a later transfer of member 11 than the own 4
    } cases[] = {{"the maker has the last transfer", true}, {"another member has it", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Form(3, 1); // 11 (the holder that vanishes), own 77, 13
        Enter(machine->waiting);
        Receive(new GcpDataTransferMessage(Id(0), 4, RefPtr<NetMessage>(new TestModuleMessage(10, 4))),
                Loopback(Port(0)), &GcpState::DataTransferMessage);
        if (c.ownHasLatest)
            Receive(new GcpDataTransferMessage(Id(0), 5, RefPtr<NetMessage>(new TestModuleMessage(10, 5))),
                    Loopback(Port(0)), &GcpState::DataTransferMessage);
        ASSERT_EQ(services.delivered.size(), c.ownHasLatest ? 2u : 1u);
        services.sent.clear();
        Advance(3000 + 1250);
        ASSERT_EQ(State(), "Sending");
        std::vector<RefPtr<NetMessage>> relays = Sent(GcpMessageNumber::DataTransfer);
        ASSERT_EQ(relays.size(), 1u);
        auto* relay = static_cast<const GcpDataTransferMessage*>(relays[0].Get());
        EXPECT_EQ(relay->relayer, kOwnId);
        EXPECT_EQ(relay->sender, Id(0));
        EXPECT_EQ(relay->sequence, c.ownHasLatest ? 5u : 4u);
        ASSERT_EQ(relays[0]->GetMemberIdCount(), 1); // not back to the vanished sender
        EXPECT_EQ(relays[0]->GetMemberId(0), Id(2));
        if (!c.ownHasLatest)
        {
            // Member 13 answers with its copy of transfer 5: delivered here, then passed on.
            GcpDataTransferMessage* answer =
                new GcpDataTransferMessage(Id(0), 5, RefPtr<NetMessage>(new TestModuleMessage(10, 5)));
            answer->relayer = Id(2);
            answer->destinationIds[0] = Id(2);
            answer->destinationIds[1] = kOwnId;
            answer->destinationCount = 2;
            services.sent.clear();
            Receive(answer, Loopback(Port(2)), &GcpState::DataTransferMessage);
            ASSERT_EQ(services.delivered.size(), 2u);
            EXPECT_EQ(static_cast<const TestModuleMessage&>(*services.delivered[1]).payload[0], 5);
            relays = Sent(GcpMessageNumber::DataTransfer);
            ASSERT_EQ(relays.size(), 1u);
            EXPECT_EQ(static_cast<const GcpDataTransferMessage&>(*relays[0]).sequence, 5u);
            ASSERT_EQ(State(), "Sending");
        }
        Receive(new GcpDataAcknowledgeMessage(Id(2), 5), Loopback(Port(2)),
                &GcpState::DataAcknowledgeMessage);
        EXPECT_EQ(State(), "TokenOwned");
        EXPECT_EQ(services.delivered.size(), 2u); // nothing twice, nothing of its own
    }

    // A waiting destination: a relayed transfer it lacks is delivered and acknowledged to
    // the relayer; a repeat only acknowledged; a relayer that lacks the later transfer kept
    // here gets that one instead of an acknowledgement.
    Restart();
    Form(3, 2); // 11, 12 (the relayer), own 77
    Enter(machine->waiting);
    auto relayed = [&](uint32_t sequence, uint32_t relayerHas)
    {
        GcpDataTransferMessage* relay = new GcpDataTransferMessage(
            Id(0), sequence, RefPtr<NetMessage>(new TestModuleMessage(10, static_cast<uint8_t>(sequence))));
        relay->relayer = Id(1);
        relay->destinationIds[0] = Id(1);
        relay->destinationIds[1] = kOwnId;
        relay->destinationCount = 2;
        relay->relayedSequences[0] = Id(0);
        relay->relayedSequences[1] = relayerHas;
        relay->relayedCount = 1;
        return relay;
    };
    Receive(relayed(7, 7), Loopback(Port(1)), &GcpState::DataTransferMessage);
    Receive(relayed(7, 7), Loopback(Port(1)), &GcpState::DataTransferMessage);
    ASSERT_EQ(services.delivered.size(), 1u);
    EXPECT_EQ(services.delivered[0]->GetGroupSender(), Id(0));
    std::vector<RefPtr<NetMessage>> acks = Sent(GcpMessageNumber::DataAcknowledge);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(PortOf(acks[1]), Port(1));
    services.sent.clear();
    Receive(relayed(6, 6), Loopback(Port(1)), &GcpState::DataTransferMessage);
    EXPECT_TRUE(Sent(GcpMessageNumber::DataAcknowledge).empty());
    const std::vector<RefPtr<NetMessage>> answers = Sent(GcpMessageNumber::DataTransfer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(static_cast<const GcpDataTransferMessage&>(*answers[0]).sequence, 7u);
    EXPECT_EQ(static_cast<const GcpDataTransferMessage&>(*answers[0]).relayer, kOwnId);
    EXPECT_EQ(PortOf(answers[0]), Port(1));
    EXPECT_EQ(services.delivered.size(), 1u);
}

TEST_F(GcpStates, ASilentSuccessorGetsTenRepeatedForwardsAndIsThenExcluded)
{
    Form(3, 0);
    Enter(machine->tokenOwned);
    Advance(333);
    ASSERT_EQ(State(), "TokenConfirm");
    Advance(200 * 10);
    EXPECT_EQ(Sent(GcpMessageNumber::TokenForward).size(), 11u);
    EXPECT_EQ(State(), "TokenConfirm");
    EXPECT_TRUE(Sent(GcpMessageNumber::LeaveAnnounce).empty());
    Advance(200); // 2200 ms after the first forward
    ASSERT_EQ(Sent(GcpMessageNumber::LeaveAnnounce).size(), 1u);
    const auto& announce =
        static_cast<const GcpLeaveAnnounceMessage&>(*Sent(GcpMessageNumber::LeaveAnnounce)[0]);
    EXPECT_EQ(announce.first, kOwnId);
    EXPECT_EQ(announce.second, Id(1));
    EXPECT_EQ(announce.GetAddressCount(), 2); // every other member, the silent one included
    EXPECT_EQ(State(), "Excluding");
    EXPECT_EQ(machine->excludedMemberId, Id(1));
}

TEST_F(GcpStates, AnAcknowledgementEndsTheForwardingAndOnlyTheOwnOneIsConfirmed)
{
    const struct
    {
        uint32_t acknowledged;
        size_t confirmations;
    } cases[] = {{kOwnId, 1}, {Id(2), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.acknowledged);
        Restart();
        Form(3, 0);
        Enter(machine->tokenOwned);
        Advance(333);
        Receive(new GcpTokenAcknowledgeMessage(c.acknowledged), Loopback(Port(1)),
                &GcpState::TokenAcknowledgeMessage);
        EXPECT_EQ(State(), "Waiting");
        const std::vector<RefPtr<NetMessage>> confirms = Sent(GcpMessageNumber::TokenForwardConfirm);
        ASSERT_EQ(confirms.size(), c.confirmations);
        if (!confirms.empty())
        {
            EXPECT_EQ(OneId(confirms[0]), kOwnId);
            EXPECT_EQ(PortOf(confirms[0]), Port(1));
        }
    }
}

TEST_F(GcpStates, TheSuccessorAcknowledgesToAllAndTakesTheTokenOnTheConfirmationOrAtItsFifthTick)
{
    Form(3, 1);
    Enter(machine->waiting);
    Receive(new GcpTokenForwardMessage(Id(0)), Loopback(Port(0)), &GcpState::TokenForwardMessage);
    ASSERT_EQ(State(), "TokenExpected");
    ASSERT_EQ(Sent(GcpMessageNumber::TokenAcknowledge).size(), 1u);
    EXPECT_EQ(OneId(Sent(GcpMessageNumber::TokenAcknowledge)[0]), Id(0));
    EXPECT_EQ(Sent(GcpMessageNumber::TokenAcknowledge)[0]->GetAddressCount(), 2);
    // A repeated forward is acknowledged to its sender only.
    Receive(new GcpTokenForwardMessage(Id(0)), Loopback(Port(0)), &GcpState::TokenForwardMessage);
    ASSERT_EQ(Sent(GcpMessageNumber::TokenAcknowledge).size(), 2u);
    EXPECT_EQ(Sent(GcpMessageNumber::TokenAcknowledge)[1]->GetAddressCount(), 1);
    EXPECT_EQ(PortOf(Sent(GcpMessageNumber::TokenAcknowledge)[1]), Port(0));
    // No confirmation: four more acknowledgements to the forwarder, one every 200 ms.
    Advance(800);
    EXPECT_EQ(Sent(GcpMessageNumber::TokenAcknowledge).size(), 6u);
    EXPECT_EQ(State(), "TokenExpected");
    Advance(200);
    EXPECT_EQ(State(), "TokenOwned");

    // With the confirmation the token is taken at once.
    Restart();
    Form(3, 1);
    Enter(machine->waiting);
    Receive(new GcpTokenForwardMessage(Id(0)), Loopback(Port(0)), &GcpState::TokenForwardMessage);
    Receive(new GcpTokenForwardConfirmMessage(Id(0)), Loopback(Port(0)),
            &GcpState::TokenForwardConfirmMessage);
    EXPECT_EQ(State(), "TokenOwned");
}

TEST_F(GcpStates, AWaitingMemberConfirmsALateAcknowledgementOfItsOwnForwardOnly)
{
    Form(3, 0);
    Enter(machine->waiting);
    Receive(new GcpTokenAcknowledgeMessage(Id(2)), Loopback(Port(1)), &GcpState::TokenAcknowledgeMessage);
    EXPECT_TRUE(Sent(GcpMessageNumber::TokenForwardConfirm).empty());
    Receive(new GcpTokenAcknowledgeMessage(kOwnId), Loopback(Port(1)), &GcpState::TokenAcknowledgeMessage);
    ASSERT_EQ(Sent(GcpMessageNumber::TokenForwardConfirm).size(), 1u);
    EXPECT_EQ(PortOf(Sent(GcpMessageNumber::TokenForwardConfirm)[0]), Port(1));
    EXPECT_EQ(State(), "Waiting");
}

TEST_F(GcpStates, AHolderThatSeesAnotherTokenGivesWayAndHandlesTheDataAsAWaitingMember)
{
    Form(3, 0);
    Enter(machine->tokenOwned);
    Receive(new GcpTokenAcknowledgeMessage(Id(2)), Loopback(Port(2)), &GcpState::TokenAcknowledgeMessage);
    EXPECT_EQ(State(), "Waiting");

    Enter(machine->tokenOwned);
    Receive(new GcpDataTransferMessage(Id(1), 1, RefPtr<NetMessage>(new TestModuleMessage(10))),
            Loopback(Port(1)), &GcpState::DataTransferMessage);
    EXPECT_EQ(State(), "Waiting");
    ASSERT_EQ(Sent(GcpMessageNumber::DataAcknowledge).size(), 1u);
    EXPECT_EQ(services.delivered.size(), 1u);
    EXPECT_EQ(services.delivered[0]->GetGroupSender(), Id(1));
}

TEST_F(GcpStates, DataHandedDownAtTheEndOfTheHoldWaitsWhileTheTokenIsForwarded)
{
    Form(2, 0);
    Enter(machine->tokenOwned);
    Advance(499);
    Hand(Request(new TestModuleMessage(10)));
    EXPECT_EQ(Sent(GcpMessageNumber::TokenForward).size(), 1u);
    EXPECT_TRUE(Sent(GcpMessageNumber::DataTransfer).empty());
    EXPECT_EQ(State(), "TokenConfirm");
    EXPECT_EQ(services.side.size(), 1u); // deferred, not dropped
}

TEST_F(GcpStates, ADestinationThatNeverAcknowledgesGetsEightResendsAndIsExcluded)
{
    Form(3, 0);
    Enter(machine->tokenOwned);
    Hand(Request(new TestModuleMessage(10)));
    ASSERT_EQ(State(), "Sending");
    ASSERT_EQ(Sent(GcpMessageNumber::DataTransfer).size(), 1u);
    const uint32_t sequence =
        static_cast<const GcpDataTransferMessage&>(*Sent(GcpMessageNumber::DataTransfer)[0]).sequence;
    // An acknowledgement of an older number changes nothing; the current one counts.
    Receive(new GcpDataAcknowledgeMessage(Id(1), sequence - 1), Loopback(Port(1)),
            &GcpState::DataAcknowledgeMessage);
    Receive(new GcpDataAcknowledgeMessage(Id(1), sequence), Loopback(Port(1)),
            &GcpState::DataAcknowledgeMessage);
    Advance(8 * 200);
    const std::vector<RefPtr<NetMessage>> data = Sent(GcpMessageNumber::DataTransfer);
    ASSERT_EQ(data.size(), 9u);
    for (size_t i = 1; i < data.size(); ++i)
    {
        ASSERT_EQ(data[i]->GetAddressCount(), 1);
        EXPECT_EQ(PortOf(data[i]), Port(2)); // only the silent one
    }
    EXPECT_EQ(State(), "Sending");
    EXPECT_TRUE(services.delivered.empty());
    Advance(200); // 1800 ms after the first send
    ASSERT_EQ(Sent(GcpMessageNumber::LeaveAnnounce).size(), 1u);
    EXPECT_EQ(static_cast<const GcpLeaveAnnounceMessage&>(*Sent(GcpMessageNumber::LeaveAnnounce)[0]).second,
              Id(2));
    EXPECT_EQ(State(), "Excluding");
    // The own modules get the message anyway, marked as their own.
    ASSERT_EQ(services.delivered.size(), 1u);
    EXPECT_TRUE(services.delivered[0]->IsLoopback());
}

TEST_F(GcpStates, QueuedMessagesArePackedAndOneLargerThanAPackGoesAlone)
{
    Form(2, 0);
    Enter(machine->tokenOwned);
    ASSERT_TRUE(GroupInfo::GetInstance()->IsMultiTransferSupported());
    RefPtr<Event> large = Request(new TestModuleMessage(5000, 1));
    RefPtr<Event> second = Request(new TestModuleMessage(300, 2), large);
    RefPtr<Event> third = Request(new TestModuleMessage(300, 3), second);
    RefPtr<Event> last = Request(new TestModuleMessage(300, 4), third);
    auto acknowledgeAll = [&]
    {
        const uint32_t sequence = GroupInfo::GetInstance()->GetOwnSequenceCounter();
        Receive(new GcpDataAcknowledgeMessage(Id(1), sequence), Loopback(Port(1)),
                &GcpState::DataAcknowledgeMessage);
        ASSERT_EQ(State(), "TokenOwned");
    };
    for (const RefPtr<Event>& request : {large, second, third, last})
    {
        const size_t before = services.sent.size();
        Hand(request);
        if (services.sent.size() > before)
            acknowledgeAll();
    }
    // The large one alone, the two after it in one pack, the last of the run alone.
    ASSERT_EQ(services.sent.size(), 3u);
    EXPECT_EQ(services.sent[0]->GetMessageNumber(), GcpMessageNumber::DataTransfer);
    ASSERT_EQ(services.sent[1]->GetMessageNumber(), GcpMessageNumber::CompressedDataTransfer);
    const auto& pack = static_cast<const GcpCompressedDataTransferMessage&>(*services.sent[1]);
    EXPECT_EQ(pack.packed.size(), 2u);
    EXPECT_EQ(pack.packing, GcpWire::PackingBzip2); // 616 bytes of repeated values shrink
    EXPECT_EQ(services.sent[2]->GetMessageNumber(), GcpMessageNumber::DataTransfer);
    ASSERT_EQ(services.delivered.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(services.delivered[i]->IsLoopback());
        EXPECT_EQ(static_cast<const TestModuleMessage&>(*services.delivered[i]).payload[0], i + 1);
    }
}

TEST_F(GcpStates, APackOfBytesThatDoNotShrinkTravelsStoredAsTheMessagesWrite)
{
    Form(2, 0);
    Enter(machine->tokenOwned);
    std::mt19937 engine(7);
    std::vector<RefPtr<Event>> requests;
    for (uint8_t i = 0; i < 3; ++i)
    {
        auto* message = new TestModuleMessage(400);
        for (uint8_t& byte : message->payload)
            byte = static_cast<uint8_t>(engine());
        requests.push_back(requests.empty() ? Request(message) : Request(message, requests.back()));
    }
    Hand(requests[0]);
    ASSERT_EQ(services.sent.size(), 1u);
    ASSERT_EQ(services.sent[0]->GetMessageNumber(), GcpMessageNumber::CompressedDataTransfer);
    const auto& pack = static_cast<const GcpCompressedDataTransferMessage&>(*services.sent[0]);
    ASSERT_EQ(pack.packed.size(), 2u);
    EXPECT_EQ(pack.packing, GcpWire::PackingStored);
    std::vector<uint8_t> written(GcpWire::PackCapacity);
    uint8_t* end = pack.packed[0]->WriteTo(written.data(), static_cast<int32_t>(written.size()));
    ASSERT_NE(end, nullptr);
    end = pack.packed[1]->WriteTo(end, static_cast<int32_t>(written.data() + written.size() - end));
    ASSERT_NE(end, nullptr);
    written.resize(static_cast<size_t>(end - written.data()));
    EXPECT_EQ(pack.payload, written);
}

TEST_F(GcpStates, DamagedPacksAreAcknowledgedAndDeliverOnlyWhatCanBeRead)
{
    TestModuleMessage a(20, 0xA);
    TestModuleMessage b(30, 0xB);
    const std::vector<uint8_t> first = Bytes(a);
    const std::vector<uint8_t> second = Bytes(b);
    auto join = [](std::vector<uint8_t> x, const std::vector<uint8_t>& y)
    {
        x.insert(x.end(), y.begin(), y.end());
        return x;
    };
    std::vector<uint8_t> unknownModule = {0x01, 0x00, 0x77, 0x77, 0, 0, 0, 0};
    std::vector<uint8_t> truncated(second.begin(), second.end() - 5);
    const struct
    {
        const char* what;
        uint8_t packing;
        std::vector<uint8_t> payload;
        size_t delivered;
    } cases[] = {
        {"two whole messages", GcpWire::PackingStored, join(first, second), 2},
        {"a message of an unknown module after the first", GcpWire::PackingStored, join(first, unknownModule),
         1},
        {"the second cut short", GcpWire::PackingStored, join(first, truncated), 1},
        {"bytes that are no message", GcpWire::PackingStored, std::vector<uint8_t>(64, 0xFF), 0},
        {"stored bytes beyond a pack", GcpWire::PackingStored, join(first, std::vector<uint8_t>(4000, 0)), 0},
        {"bzip2 bytes that do not expand", GcpWire::PackingBzip2, std::vector<uint8_t>(100, 0x42), 0},
        {"an empty pack", GcpWire::PackingStored, std::vector<uint8_t>(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Form(2, 1);
        Enter(machine->waiting);
        GcpCompressedDataTransferMessage* pack = new GcpCompressedDataTransferMessage(Id(0), 1);
        pack->packing = c.packing;
        pack->payload = c.payload;
        Receive(pack, Loopback(Port(0)), &GcpState::CompressedDataTransferMessage);
        EXPECT_EQ(Sent(GcpMessageNumber::DataAcknowledge).size(), 1u);
        EXPECT_EQ(services.delivered.size(), c.delivered);
        EXPECT_EQ(State(), "Waiting");
    }
}

TEST_F(GcpStates, ARefusalInTheIdleStateIsRecordedForTheRepeats)
{
    for (uint8_t answer : {1, 0})
    {
        SCOPED_TRACE(static_cast<int>(answer));
        Restart();
        // An invitation listed while the member was in a group that has ended since.
        machine->incoming.Add(0x55, Loopback(4000));
        GcpJoinRejectEvent* reject = new GcpJoinRejectEvent(0x55, "busy", GcpReason::NoTime);
        reject->answerFlag = answer;
        Post(reject, &GcpState::JoinRejectEvent);
        EXPECT_EQ(Sent(GcpMessageNumber::JoinDisconnect).size(), answer);
        for (int repeat = 0; repeat < 2; ++repeat)
            Receive(new GcpJoinRequestMessage(0x55, Record(5, 4000), 0), Loopback(4000),
                    &GcpState::JoinRequestMessage);
        // With an answer the repeats get the stored refusal again; without, nothing.
        const std::vector<RefPtr<NetMessage>> refusals = Sent(GcpMessageNumber::JoinDisconnect);
        ASSERT_EQ(refusals.size(), answer * 3u);
        for (const RefPtr<NetMessage>& refusal : refusals)
        {
            EXPECT_EQ(static_cast<const GcpJoinDisconnectMessage&>(*refusal).reasonCode, GcpReason::NoTime);
            EXPECT_EQ(PortOf(refusal), 4000);
        }
        EXPECT_TRUE(Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication).empty());
        EXPECT_EQ(State(), "Idle");
    }
}

TEST_F(GcpStates, AFullGroupRefusesEveryInviteeAndTellsAConfirmingOne)
{
    Form(4, 0);
    Enter(machine->tokenOwned);
    GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
    const uint32_t first = invite->AddUser(Loopback(4100), -1);
    const uint32_t second = invite->AddUser(Loopback(4101), -1);
    Post(invite, &GcpState::JoinRequestEvent);
    auto refusals = Events<GcpJoinRefuseEvent>(EventId::GcpJoinRefuse);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0]->joinId, first);
    EXPECT_EQ(refusals[1]->joinId, second);
    for (const GcpJoinRefuseEvent* refusal : refusals)
        EXPECT_EQ(refusal->reasonCode, GcpReason::GroupFull);
    EXPECT_TRUE(Sent(GcpMessageNumber::JoinRequest).empty());

    // An invitee that confirms when the group has filled up meanwhile is told so.
    machine->outgoing.Add(0x66, Loopback(4102));
    Receive(new GcpJoinConfirmMessage(0x66, Record(0, 4102)), Loopback(4102), &GcpState::JoinConfirmMessage);
    ASSERT_EQ(Sent(GcpMessageNumber::JoinDisconnect).size(), 1u);
    const auto& answer =
        static_cast<const GcpJoinDisconnectMessage&>(*Sent(GcpMessageNumber::JoinDisconnect)[0]);
    EXPECT_EQ(answer.joinId, 0x66u);
    EXPECT_EQ(answer.reasonCode, GcpReason::GroupFull);
    EXPECT_EQ(PortOf(Sent(GcpMessageNumber::JoinDisconnect)[0]), 4102);
    EXPECT_TRUE(machine->outgoing.IsEmpty());
    EXPECT_TRUE(Sent(GcpMessageNumber::ConnectionAddition).empty());
    EXPECT_EQ(State(), "TokenOwned");
}

TEST_F(GcpStates, CandidatesFromAnnouncementsAndConnectionAdditionsAreCut)
{
    // A waiting member adds an announced joiner with at most 16 candidates.
    Form(2, 1);
    Enter(machine->waiting);
    Receive(new GcpJoinAnnounceMessage(0x70, Record(40, 7000, 40)), Loopback(Port(0)),
            &GcpState::JoinAnnounceMessage);
    auto notifications = Events<GcpJoinNotificationEvent>(EventId::GcpJoinNotification);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]->member.GetCandidateList().GetCount(), 16);
    UserInfo added;
    ASSERT_TRUE(GroupInfo::GetInstance()->GetUserInfo(40, added));
    EXPECT_EQ(added.GetCandidateList().GetCount(), 16);

    // A joiner takes at most 16 candidates per member, and no more lists than a group has
    // members, from a connection addition.
    Restart();
    machine->incoming.Add(0x71, Loopback(7100));
    services.Feed([&] { machine->ChangeState(machine->joining); });
    GcpConnectionAdditionMessage* addition =
        new GcpConnectionAdditionMessage(0x71, 90, Record(41, 7100, 40), 0);
    IceCandidateGroupList lists;
    for (uint32_t i = 0; i < 30; ++i)
        lists.AddList(Candidates(50 + i, 8000, 30));
    const uint32_t ids[] = {42};
    addition->SetOtherMembers(lists, ids, 1);
    Receive(addition, Loopback(7100), &GcpState::ConnectionAdditionMessage);
    auto connections = Events<GcpConnectionAdditionEvent>(EventId::GcpConnectionAddition);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0]->member.GetCandidateList().GetCount(), 16);
    ASSERT_EQ(connections[0]->candidateGroupList.GetCount(), GroupInfo::kCapacity);
    for (const IceCandidateList& list : connections[0]->candidateGroupList.GetLists())
        EXPECT_EQ(list.GetCount(), 16);
}

TEST_F(GcpStates, AJoinerPutsTheSeenAddressFirstWithADecimalIdAndGivesUpInTheUsersLanguage)
{
    // The member was heard at an address its candidates lack: that address goes first, with
    // an id that is a decimal number unlisted in the member's candidates.
    machine->incoming.Add(0x72, Loopback(7200));
    services.Feed([&] { machine->ChangeState(machine->joining); });
    GcpConnectionAdditionMessage* addition =
        new GcpConnectionAdditionMessage(0x72, 90, Record(41, 7200, 3), 0);
    IceCandidateGroupList lists;
    lists.AddList(Candidates(42, 7400, 1));
    const uint32_t ids[] = {42};
    addition->SetOtherMembers(lists, ids, 1);
    Receive(addition, Loopback(7300), &GcpState::ConnectionAdditionMessage);
    auto connections = Events<GcpConnectionAdditionEvent>(EventId::GcpConnectionAddition);
    ASSERT_EQ(connections.size(), 1u);
    const IceCandidateList& candidates = connections[0]->member.GetCandidateList();
    ASSERT_EQ(candidates.GetCount(), 4);
    EXPECT_EQ(ntohs(candidates.GetCandidate(0).GetAddress().sin_port), 7300);
    const std::string seenId = candidates.GetCandidate(0).GetIdText();
    EXPECT_FALSE(seenId.empty());
    EXPECT_EQ(seenId.find_first_not_of("0123456789"), std::string::npos) << seenId;
    for (int i = 1; i < candidates.GetCount(); ++i)
        EXPECT_NE(candidates.GetCandidate(i).GetIdText(), seenId);

    // The give-up tells the user in the user's language.
    Restart();
    machine->incoming.Add(0x73, Loopback(7200));
    services.Feed([&] { machine->ChangeState(machine->joining); });
    Advance(17000);
    auto aborts = Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0]->reasonCode, 24);
    EXPECT_EQ(aborts[0]->reasonText, "translated:Cannot connect to all group members.");
    EXPECT_EQ(State(), "Idle");
}

TEST_F(GcpStates, OfTwoCrossingInvitationsTheLowerJoinIdAnswersAsTheInvitee)
{
    const struct
    {
        uint32_t own;
        uint32_t theirs;
        const char* state;
        size_t confirmations;
    } cases[] = {{1000, 2000, "Joining", 1}, {2000, 1000, "Inviting", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.own);
        Restart();
        GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
        invite->AddUser(Loopback(4200), -1);
        invite->joinIds[0] = c.own;
        Post(invite, &GcpState::JoinRequestEvent);
        ASSERT_EQ(State(), "Inviting");
        Receive(new GcpJoinRequestMessage(c.theirs, Record(5, 4200), 0), Loopback(4200),
                &GcpState::JoinRequestMessage);
        EXPECT_EQ(State(), c.state);
        const std::vector<RefPtr<NetMessage>> confirms = Sent(GcpMessageNumber::JoinConfirm);
        ASSERT_EQ(confirms.size(), c.confirmations);
        if (!confirms.empty())
        {
            EXPECT_EQ(static_cast<const GcpJoinConfirmMessage&>(*confirms[0]).joinId, c.theirs);
            EXPECT_EQ(PortOf(confirms[0]), 4200);
            EXPECT_EQ(GroupInfo::GetInstance()->GetMemberCount(), 0); // it left its own new group
        }
        else
        {
            EXPECT_NE(machine->outgoing.Find(c.own), nullptr);
        }
    }
}

TEST_F(GcpStates, AnInvitationSendsEachInviteeAJoinRequestCountingTheOthersAndMarksOnlyFromAGroup)
{
    const struct
    {
        const char* what;
        int members;         // a group formed before the invitation (0: none)
        bool invitingBefore; // one invitation of the idle state open before this one
        uint32_t further;    // further participants of each request
        uint8_t mark;
        const char* state;
    } cases[] = {
        {"from outside a group", 0, false, 2, 0, "Inviting"},
        {"while invitations are open", 0, true, 3, 0, "Inviting"},
        {"from the token holder of a pair", 2, false, 3, GcpWire::RequestMark, "TokenOwned"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RestartHolding(c.members);
        if (c.invitingBefore)
        {
            GcpJoinRequestEvent* first = new GcpJoinRequestEvent();
            first->AddUser(Loopback(4300), -1);
            Post(first, &GcpState::JoinRequestEvent);
            ASSERT_EQ(State(), "Inviting");
            services.sent.clear();
        }
        GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
        const uint32_t ids[] = {invite->AddUser(Loopback(4301), -1), invite->AddUser(Loopback(4302), -1)};
        invite->requestFlag = 1;
        invite->sipFlag = 0;
        invite->title = "Weekly";
        invite->description = "planning";
        invite->sipAddress = "sip:me@example.org";
        Post(invite, &GcpState::JoinRequestEvent);
        const std::vector<RefPtr<NetMessage>> requests = Sent(GcpMessageNumber::JoinRequest);
        ASSERT_EQ(requests.size(), 2u);
        for (int i = 0; i < 2; ++i)
        {
            const auto& request = static_cast<const GcpJoinRequestMessage&>(*requests[i]);
            EXPECT_EQ(request.joinId, ids[i]);
            EXPECT_EQ(PortOf(requests[i]), 4301 + i);
            EXPECT_EQ(request.furtherParticipants, c.further);
            EXPECT_EQ(request.mark, c.mark);
            EXPECT_EQ(request.title, "Weekly");
            EXPECT_EQ(request.description, "planning");
            EXPECT_EQ(request.sipAddress, "sip:me@example.org");
            EXPECT_EQ(request.sipFlag, GcpWire::SipFlagClear);
            ASSERT_NE(machine->outgoing.Find(ids[i]), nullptr);
            EXPECT_EQ(ntohs(machine->outgoing.Find(ids[i])->address.sin_port), 4301 + i);
        }
        EXPECT_EQ(machine->outgoing.Count(), c.invitingBefore ? 3 : 2);
        EXPECT_EQ(State(), c.state);
    }
}

TEST_F(GcpStates, ARejectionOfAnUnlistedInvitationIsRecordedOutsideAGroupOnly)
{
    const struct
    {
        const char* what;
        int members;
        bool listed;
        uint8_t answer;
        size_t refusals;    // the refusal and the answers to two repeats of the request
        size_t indications; // of the repeated request
    } cases[] = {
        {"listed in the group, answered", 2, true, 1, 3, 0},
        {"listed in the group, not answered", 2, true, 0, 0, 0},
        {"unlisted in the group", 2, false, 1, 0, 1},
        {"unlisted outside a group", 0, false, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RestartHolding(c.members);
        const std::string state = State();
        if (c.listed)
            machine->incoming.Add(0x56, Loopback(4000));
        GcpJoinRejectEvent* reject = new GcpJoinRejectEvent(0x56, "busy", GcpReason::NoTime);
        reject->answerFlag = c.answer;
        Post(reject, &GcpState::JoinRejectEvent);
        EXPECT_EQ(machine->incoming.Find(0x56), nullptr);
        for (int repeat = 0; repeat < 2; ++repeat)
            Receive(new GcpJoinRequestMessage(0x56, Record(5, 4000), 0), Loopback(4000),
                    &GcpState::JoinRequestMessage);
        const std::vector<RefPtr<NetMessage>> refusals = Sent(GcpMessageNumber::JoinDisconnect);
        ASSERT_EQ(refusals.size(), c.refusals);
        for (const RefPtr<NetMessage>& refusal : refusals)
        {
            EXPECT_EQ(static_cast<const GcpJoinDisconnectMessage&>(*refusal).reasonCode, GcpReason::NoTime);
            EXPECT_EQ(PortOf(refusal), 4000);
        }
        EXPECT_EQ(Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication).size(), c.indications);
        EXPECT_EQ(State(), state);
    }
}

// A stranger's join requests must not keep real invitations out: one address holds two
// entries, a full table gives way to a new request, and entries that nobody answers or
// repeats expire (the GUI hears of each through an abort).
TEST_F(GcpStates, StrangersCannotHoldTheIncomingInvitationTable)
{
    auto invite = [&](uint32_t joinId, uint16_t port)
    {
        Receive(new GcpJoinRequestMessage(joinId, Record(5, port), 0), Loopback(port),
                &GcpState::JoinRequestMessage);
    };
    auto indicated = [&](uint32_t joinId)
    {
        for (const GcpJoinIndicationEvent* indication :
             Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication))
        {
            if (indication->joinId == joinId)
                return true;
        }
        return false;
    };

    // Sixty requests with new join ids from one socket list two.
    for (uint32_t joinId = 1000; joinId < 1060; ++joinId)
        invite(joinId, 9000);
    EXPECT_EQ(machine->incoming.Count(), 2);
    EXPECT_EQ(Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication).size(), 2u);
    EXPECT_EQ(State(), "Invited");

    // Eighteen more sockets fill the table; a real invitation still gets in, in place of the
    // entry heard least recently, which is aborted.
    for (uint16_t port = 9100; port < 9118; ++port)
    {
        services.now += 10;
        invite(port, port);
    }
    ASSERT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
    services.events.clear();
    invite(0x4EA1, 4000);
    EXPECT_TRUE(indicated(0x4EA1));
    EXPECT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
    auto aborts = Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0]->joinId, 1000u);
    EXPECT_TRUE(Sent(GcpMessageNumber::JoinDisconnect).empty());

    // Requests that are not repeated expire after 30 s of silence; the real inviter repeats
    // every 2 s and stays listed.
    for (int64_t elapsed = 0; elapsed < 30000; elapsed += 2000)
    {
        services.now += 2000;
        invite(0x4EA1, 4000);
        machine->ExpireInvitations();
    }
    ASSERT_EQ(machine->incoming.Count(), 1);
    EXPECT_EQ(machine->incoming.At(0).joinId, 0x4EA1u);
    EXPECT_EQ(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).size(), 1u + 19u);
    EXPECT_TRUE(Sent(GcpMessageNumber::JoinDisconnect).empty());
    EXPECT_EQ(State(), "Invited");

    // Repeated but never answered: after the answer time it is refused with code 20 (and
    // the refusal recorded for its repeats), the GUI is told and the state ends.
    for (int64_t elapsed = 30000; elapsed < 62000; elapsed += 2000)
    {
        services.now += 2000;
        invite(0x4EA1, 4000);
        machine->ExpireInvitations();
    }
    EXPECT_TRUE(machine->incoming.IsEmpty());
    ASSERT_EQ(Sent(GcpMessageNumber::JoinDisconnect).size(), 1u);
    EXPECT_EQ(
        static_cast<const GcpJoinDisconnectMessage&>(*Sent(GcpMessageNumber::JoinDisconnect)[0]).reasonCode,
        20);
    EXPECT_EQ(PortOf(Sent(GcpMessageNumber::JoinDisconnect)[0]), 4000);
    EXPECT_EQ(State(), "Idle");
    services.events.clear();
    invite(0x4EA1, 4000);
    EXPECT_EQ(Sent(GcpMessageNumber::JoinDisconnect).size(), 2u);
    EXPECT_FALSE(indicated(0x4EA1));
}

// The connection additions a joiner collects come from the members: one that names no joiner,
// another joiner than the first did, a slot outside the group or the joiner's own id is
// dropped with a log line, never an assertion; good additions still complete the join.
TEST_F(GcpStates, AJoinerDropsConnectionAdditionsThatCannotPlaceIt)
{
    struct Addition
    {
        uint32_t sender;
        uint32_t joinerId;
        uint32_t position;
    };
    struct Case
    {
        const char* name;
        std::vector<Addition> additions; // from a group of two: members 41 and 42
        size_t connections;              // GcpConnectionAdditionEvent sent
        const char* state;
    };
    const Case cases[] = {
        {"both members place the joiner: it joins", {{41, 90, 0}, {42, 90, 1}}, 2, "Waiting"},
        {"no joiner id", {{41, 0, 0}}, 0, "Joining"},
        {"a slot outside the group", {{41, 90, 2}}, 0, "Joining"},
        {"a member claims the joiner's id", {{90, 90, 0}}, 0, "Joining"},
        {"the second member names another joiner", {{41, 90, 0}, {42, 91, 1}}, 1, "Joining"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        LogCapture log;
        machine->incoming.Add(0x74, Loopback(7100));
        services.Feed([&] { machine->ChangeState(machine->joining); });
        for (const Addition& a : c.additions)
        {
            auto* addition = new GcpConnectionAdditionMessage(
                0x74, a.joinerId, Record(a.sender, static_cast<uint16_t>(7000 + a.sender)), a.position);
            IceCandidateGroupList lists;
            const uint32_t other = a.sender == 41 ? 42 : 41;
            lists.AddList(Candidates(other, static_cast<uint16_t>(7000 + other), 1));
            addition->SetOtherMembers(lists, &other, 1);
            Receive(addition, Loopback(static_cast<uint16_t>(7000 + a.sender)),
                    &GcpState::ConnectionAdditionMessage);
        }
        EXPECT_EQ(Events<GcpConnectionAdditionEvent>(EventId::GcpConnectionAddition).size(), c.connections);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(log.Count("Assert:"), 0u);
    }
}

// A stranger's flood against a full table: an invitation whose inviter answered a check
// never gives way; one that gave way is not listed again for 30 s from any address; a
// listed join id repeated from another address refreshes nothing; a table of confirmed
// invitations lists no newcomer.
TEST_F(GcpStates, AFullTableKeepsConfirmedInvitationsAndKeepsDroppedOnesOut)
{
    auto invite = [&](uint32_t joinId, uint16_t port)
    {
        Receive(new GcpJoinRequestMessage(joinId, Record(5, port), 0), Loopback(port),
                &GcpState::JoinRequestMessage);
    };
    auto indications = [&](uint32_t joinId)
    {
        size_t count = 0;
        for (const GcpJoinIndicationEvent* indication :
             Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication))
            count += indication->joinId == joinId ? 1 : 0;
        return count;
    };
    for (uint16_t port = 9100; port < 9120; ++port)
    {
        services.now += 10;
        invite(port, port);
    }
    ASSERT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
    invite(0x4EA1, 4000);
    ASSERT_EQ(indications(0x4EA1), 1u);
    ASSERT_EQ(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).size(), 1u); // 9100 gave way
    services.validated = [](uint32_t joinId, const sockaddr_in& address)
    { return joinId == 0x4EA1 && ntohs(address.sin_port) == 4000; };

    // The dropped one repeats, also from another address: not listed, nothing else goes.
    services.events.clear();
    invite(9100, 9100);
    invite(9100, 9300);
    EXPECT_EQ(indications(9100), 0u);
    EXPECT_TRUE(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).empty());

    // Forty new strangers churn the rest of the table; the confirmed invitation stays.
    for (uint16_t port = 9200; port < 9240; ++port)
    {
        services.now += 10;
        invite(port, port);
    }
    EXPECT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
    ASSERT_NE(machine->incoming.Find(0x4EA1), nullptr);
    for (const GcpJoinAbortEvent* abort : Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort))
        EXPECT_NE(abort->joinId, 0x4EA1u);

    // Its join id from another address does not keep it alive.
    const int64_t heardMs = machine->incoming.Find(0x4EA1)->heardMs;
    services.now += 1000;
    invite(0x4EA1, 4001);
    EXPECT_EQ(machine->incoming.Find(0x4EA1)->heardMs, heardMs);
    EXPECT_EQ(indications(0x4EA1), 0u);
    invite(0x4EA1, 4000);
    EXPECT_EQ(machine->incoming.Find(0x4EA1)->heardMs, services.now);

    // 30 s after it gave way the dropped one may be listed again.
    services.now += GcpStateMachine::kDroppedHoldMs;
    invite(9100, 9100);
    EXPECT_EQ(indications(9100), 1u);

    // Under that pressure the invitations whose inviter answered no check within 3 s of
    // their listing go at the next sweep (so that the GUI, asking the oldest first, reaches
    // the real one); the confirmed one stays.
    services.events.clear();
    services.now += GcpStateMachine::kConfirmMs;
    invite(0x4EA1, 4000);
    machine->ExpireInvitations();
    ASSERT_EQ(machine->incoming.Count(), 1);
    EXPECT_EQ(machine->incoming.At(0).joinId, 0x4EA1u);
    EXPECT_EQ(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).size(), GcpInvitationTable::kCapacity - 1u);
    // Once the pressure is over, an unconfirmed invitation waits for its answer time again.
    services.now += GcpStateMachine::kPressureMs;
    invite(0x4EA1, 4000);
    invite(0x6EA1, 6000);
    services.now += 2 * GcpStateMachine::kConfirmMs;
    invite(0x4EA1, 4000);
    invite(0x6EA1, 6000);
    machine->ExpireInvitations();
    EXPECT_NE(machine->incoming.Find(0x6EA1), nullptr);
    // A table of confirmed invitations lists no newcomer and drops none.
    for (uint16_t port = 9400; machine->incoming.Count() < GcpInvitationTable::kCapacity && port < 9500;
         ++port)
        invite(port, port);
    ASSERT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
    services.validated = [](uint32_t, const sockaddr_in&) { return true; };
    services.events.clear();
    invite(0x5EA1, 5000);
    EXPECT_EQ(indications(0x5EA1), 0u);
    EXPECT_TRUE(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).empty());
    EXPECT_EQ(machine->incoming.Count(), GcpInvitationTable::kCapacity);
}

TEST_F(GcpStates, TheAcceptedInvitationDoesNotExpireWhileJoining)
{
    Receive(new GcpJoinRequestMessage(0x77, Record(5, 4000), 0), Loopback(4000),
            &GcpState::JoinRequestMessage);
    Post(new GcpJoinResponseEvent(0x77), &GcpState::JoinResponseEvent);
    ASSERT_EQ(State(), "Joining");
    services.now += 70000;
    machine->ExpireInvitations();
    ASSERT_EQ(machine->incoming.Count(), 1);
    EXPECT_TRUE(Events<GcpJoinAbortEvent>(EventId::GcpJoinAbort).empty());
}

// A datagram spoofed from a member's address with a sequence number far ahead must not make
// the member's real messages look old: each real message is delivered once, the forged one
// only when it lies in the window (it cannot be told from a real one then).
TEST_F(GcpStates, AForgedSequenceNumberDoesNotSilenceAMember)
{
    const struct
    {
        uint32_t forged;
        bool forgedTaken;
    } cases[] = {{3 + 1000, true}, {3 + 5000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.forged);
        Restart();
        Form(3, 1);
        Enter(machine->waiting);
        auto data = [&](uint32_t sequence)
        {
            Receive(new GcpDataTransferMessage(
                        Id(0), sequence,
                        RefPtr<NetMessage>(new TestModuleMessage(4, static_cast<uint8_t>(sequence)))),
                    Loopback(Port(0)), &GcpState::DataTransferMessage);
        };
        for (uint32_t sequence = 1; sequence <= 3; ++sequence)
            data(sequence);
        const size_t acknowledged = Sent(GcpMessageNumber::DataAcknowledge).size();
        data(c.forged);
        EXPECT_EQ(Sent(GcpMessageNumber::DataAcknowledge).size(), acknowledged + (c.forgedTaken ? 1 : 0));
        // The real member goes on with 4: once it is held back (not acknowledged) it repeats
        // it, as every sender repeats an unacknowledged message.
        const size_t before = Sent(GcpMessageNumber::DataAcknowledge).size();
        data(4);
        if (Sent(GcpMessageNumber::DataAcknowledge).size() == before)
            data(4);
        data(5);
        data(5); // a repeat after the acknowledgement was lost
        data(6);
        std::vector<int> delivered;
        for (const RefPtr<NetMessage>& message : services.delivered)
            delivered.push_back(static_cast<const TestModuleMessage&>(*message).payload[0]);
        std::vector<int> expected = {1, 2, 3};
        if (c.forgedTaken)
            expected.push_back(static_cast<uint8_t>(c.forged));
        for (int sequence : {4, 5, 6})
            expected.push_back(sequence);
        EXPECT_EQ(delivered, expected);
    }
}

// A leave announcement spoofed from a member's address must not remove a member that is
// alive, nor send the own member away, unless the announcer is one that may do so.
// Ring: A (11) -> own (77) -> B (13) -> A.
TEST_F(GcpStates, ForgedLeaveAnnouncementsAndRequestsAreIgnored)
{
    const uint32_t a = Id(0);
    const uint32_t b = Id(2);
    const struct
    {
        const char* what;
        uint32_t holder; // the member whose token acknowledgement came last
        int64_t silentMs;
        bool request; // a leave request of first instead of an announcement
        uint32_t first;
        uint32_t second;
        const char* state;
        int members;
    } cases[] = {
        {"A announces B, which is alive", a, 0, false, a, b, "Waiting", 3},
        {"B announces A, which is alive", b, 0, false, b, a, "Waiting", 3},
        {"A announces B, silent for a while", a, 2500, false, a, b, "Waiting", 2},
        {"A announces B, the holder, as its successor", b, 0, false, a, b, "Waiting", 2},
        {"B announces the own member while A holds the token", a, 0, false, b, kOwnId, "Waiting", 3},
        {"A, the holder, announces the own member", a, 0, false, a, kOwnId, "Idle", 0},
        {"B asks to leave, which is not the predecessor", b, 0, true, b, 0, "Waiting", 3},
        {"A, the predecessor, asks to leave", a, 0, true, a, 0, "Excluding", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Form(3, 1);
        Enter(machine->waiting);
        const uint32_t other = c.holder == a ? b : a;
        Receive(new GcpTokenAcknowledgeMessage(999), Loopback(Port(other == a ? 0 : 2)),
                &GcpState::TokenAcknowledgeMessage);
        Receive(new GcpTokenAcknowledgeMessage(999), Loopback(Port(c.holder == a ? 0 : 2)),
                &GcpState::TokenAcknowledgeMessage);
        Advance(c.silentMs);
        const sockaddr_in from = Loopback(Port(c.first == a ? 0 : 2));
        if (c.request)
            Receive(new GcpLeaveRequestMessage(c.first), from, &GcpState::LeaveRequestMessage);
        else
            Receive(new GcpLeaveAnnounceMessage(c.first, c.second), from, &GcpState::LeaveAnnounceMessage);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(GroupInfo::GetInstance()->GetMemberCount(), c.members);
    }
}

// Two modules that send at once can queue a request behind its successor in the chain: the
// successor goes out first, in a pack with the one after it. The request handled later must
// not pack them again, or every member (the sender too) delivers them twice.
TEST_F(GcpStates, ARequestHandledAfterItsSuccessorsDoesNotSendThemAgain)
{
    Form(2, 0);
    Enter(machine->tokenOwned);
    RefPtr<Event> first = Request(new TestModuleMessage(10, 1));
    RefPtr<Event> second = Request(new TestModuleMessage(10, 2), first);
    RefPtr<Event> third = Request(new TestModuleMessage(10, 3), second);
    RefPtr<Event> fourth = Request(new TestModuleMessage(10, 4), third);
    auto acknowledge = [&]
    {
        ASSERT_EQ(State(), "Sending");
        Receive(new GcpDataAcknowledgeMessage(Id(1), GroupInfo::GetInstance()->GetOwnSequenceCounter()),
                Loopback(Port(1)), &GcpState::DataAcknowledgeMessage);
        ASSERT_EQ(State(), "TokenOwned");
    };
    for (const RefPtr<Event>& request : {second, third, first, fourth})
    {
        Hand(request);
        if (State() == "Sending")
            acknowledge();
    }
    std::vector<int> delivered;
    for (const RefPtr<NetMessage>& message : services.delivered)
        delivered.push_back(static_cast<const TestModuleMessage&>(*message).payload[0]);
    EXPECT_EQ(delivered, (std::vector<int>{2, 3, 1, 4}));
    std::vector<int> sent;
    for (const RefPtr<NetMessage>& message : services.sent)
    {
        if (message->GetMessageNumber() == GcpMessageNumber::DataTransfer)
            sent.push_back(static_cast<const TestModuleMessage&>(
                               *static_cast<GcpDataTransferMessage&>(*message).moduleMessage)
                               .payload[0]);
        if (message->GetMessageNumber() == GcpMessageNumber::CompressedDataTransfer)
            for (const RefPtr<NetMessage>& packed :
                 static_cast<GcpCompressedDataTransferMessage&>(*message).packed)
                sent.push_back(static_cast<const TestModuleMessage&>(*packed).payload[0]);
    }
    EXPECT_EQ(sent, (std::vector<int>{2, 3, 1, 4}));
}

// Requests that are refused automatically (another protocol version, required security) are
// shown too: one address gets two such refusals and indications at a time, and the repeats of
// a refused request get the stored refusal without a new indication.
TEST_F(GcpStates, AutomaticRefusalsOfOneAddressAreBounded)
{
    for (bool security : {false, true})
    {
        SCOPED_TRACE(security);
        Restart();
        auto request = [&](uint32_t joinId)
        {
            GcpJoinRequestMessage* forged = new GcpJoinRequestMessage(joinId, Record(5, 9000), 0);
            if (security)
                forged->securityFlag = 1;
            else
                forged->version = 7;
            Receive(forged, Loopback(9000), &GcpState::JoinRequestMessage);
        };
        for (uint32_t joinId = 0x3000; joinId < 0x3000 + 60; ++joinId)
            request(joinId);
        request(0x3000);
        EXPECT_EQ(Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication).size(), 2u);
        const std::vector<RefPtr<NetMessage>> refusals = Sent(GcpMessageNumber::JoinDisconnect);
        ASSERT_EQ(refusals.size(), 3u);
        EXPECT_EQ(static_cast<const GcpJoinDisconnectMessage&>(*refusals[2]).joinId, 0x3000u);
        // Later the address may be refused (and shown) again.
        services.now += GcpStateMachine::kInviterSilentMs;
        request(0x4000);
        EXPECT_EQ(Events<GcpJoinIndicationEvent>(EventId::GcpJoinIndication).size(), 3u);
        EXPECT_EQ(State(), "Idle");
    }
}

// The token holder gives way to data of another holder, but not to a forged number far from
// the sender's last one: one datagram must not take the group's token away. The other
// holder's repeat of it is taken.
TEST_F(GcpStates, TheHolderKeepsItsTokenOnAForgedSequenceNumber)
{
    Form(3, 0);
    Enter(machine->waiting);
    auto data = [&](uint32_t sequence)
    {
        Receive(new GcpDataTransferMessage(
                    Id(1), sequence,
                    RefPtr<NetMessage>(new TestModuleMessage(4, static_cast<uint8_t>(sequence)))),
                Loopback(Port(1)), &GcpState::DataTransferMessage);
    };
    data(1);
    Enter(machine->tokenOwned);
    data(1 + 5000);
    EXPECT_EQ(State(), "TokenOwned");
    EXPECT_EQ(services.delivered.size(), 1u);
    data(1 + 5000);
    EXPECT_EQ(State(), "Waiting");
    EXPECT_EQ(services.delivered.size(), 2u);
}
