// Guards the group protocol module in one process, with the network replaced by a recorder:
// a refused invitation's repeats get the stored refusal and no new indication, received
// candidate lists are cut to the bounds the ICE module applies, a join confirmation counts
// only from the invited address, group data outside a group is dropped without waiting, group
// data beyond the pending bound is refused at once, the received messages that may wait in the
// queue are bounded, a token forward counts only from the ring predecessor at its address,
// and an event never arrives before the state it leaves the module in can be read.
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/gcp/gcp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event/core_events.h"
#include "support/client_pieces.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Stands in for the network module: records what the group protocol sends.
class Recorder : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back(message);
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}

    std::vector<RefPtr<NetMessage>> Sent(uint16_t number)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<RefPtr<NetMessage>> found;
        for (const RefPtr<NetMessage>& message : sent)
        {
            if (message->GetMessageNumber() == number)
                found.push_back(message);
        }
        return found;
    }

    std::mutex lock;
    std::vector<RefPtr<NetMessage>> sent;
};

// Collects the events of one type.
class Collector : public EventReceiver
{
public:
    explicit Collector(int32_t typeId) { Connect(typeId); }
    ~Collector() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>& event) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events.size();
    }
    RefPtr<Event> At(size_t i)
    {
        std::lock_guard<std::mutex> guard(lock);
        return events[i];
    }
    std::mutex lock;
    std::vector<RefPtr<Event>> events;
};

// Reads the module's state at the moment each event of one type arrives, as a user of the
// events who then asks for the state would.
class StateAtEvent : public EventReceiver
{
public:
    StateAtEvent(int32_t typeId, Gcp& gcp) : gcp(gcp) { Connect(typeId); }
    ~StateAtEvent() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>&) override
    {
        const std::string state = gcp.GetStatus().state;
        std::lock_guard<std::mutex> guard(lock);
        states.push_back(state);
    }
    std::vector<std::string> States()
    {
        std::lock_guard<std::mutex> guard(lock);
        return states;
    }
    Gcp& gcp;
    std::mutex lock;
    std::vector<std::string> states;
};

sockaddr_in Peer(uint16_t port)
{
    return MakeIPv4Address(0x7F000001, port);
}

IceCandidateList ManyCandidates(uint32_t listId, int count)
{
    IceCandidateList list;
    list.SetListId(listId);
    for (int i = 0; i < count; ++i)
        list.AddCandidate(IceCandidate(Peer(static_cast<uint16_t>(20000 + i)), std::to_string(i + 1),
                                       static_cast<uint32_t>(1000 + i), "host", MakeIPv4Address(0, 1000), 1));
    return list;
}

class GcpModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GroupInfo::GetInstance()->Reset();
        gcp.reset(new Gcp());
        gcp->SetSender(&recorder);
    }
    void TearDown() override
    {
        if (running)
        {
            RefPtr<Event> stop(new AppTerminateEvent(ModuleNumber::Gcp));
            gcp->Receive(stop);
            EXPECT_TRUE(gcp->Wait(5000));
        }
        gcp.reset();
        GroupInfo::GetInstance()->Reset();
    }
    void Run()
    {
        ASSERT_TRUE(gcp->Run("gcp"));
        running = true;
    }
    void Inject(GcpMessage* message, const sockaddr_in& from)
    {
        message->AddAddress(from);
        gcp->ReceiveNetMessage(RefPtr<NetMessage>(message));
    }
    void Post(Event* event) { gcp->Receive(RefPtr<Event>(event)); }

    Recorder recorder;
    std::unique_ptr<Gcp> gcp;
    bool running = false;
};

// A member record reachable at one loopback port.
UserInfo Member(uint32_t id, uint16_t port)
{
    UserInfo record;
    record.SetId(id);
    IceCandidateList list;
    list.SetListId(id);
    list.AddCandidate(IceCandidate(Peer(port), "1", 1000, "host", MakeIPv4Address(0, 1000), 1));
    record.SetCandidateList(list);
    return record;
}

GcpJoinRequestMessage* Invitation(uint32_t joinId)
{
    UserInfo inviter;
    inviter.SetId(5);
    return new GcpJoinRequestMessage(joinId, inviter, 1);
}

} // namespace

TEST_F(GcpModule, RepeatsOfARefusedInvitationGetTheStoredRefusalAndNoNewIndication)
{
    Collector indications(EventId::GcpJoinIndication);
    Run();
    Inject(Invitation(0x1234), Peer(4000));
    ASSERT_TRUE(WaitUntil([&] { return indications.Count() == 1; }, 3000));
    Inject(Invitation(0x1234), Peer(4000)); // a repeat while listed: nothing new
    Post(new GcpJoinRejectEvent(0x1234, "busy", GcpReason::NoTime));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Sent(GcpMessageNumber::JoinDisconnect).size() == 1; }, 3000));
    for (int repeat = 0; repeat < 3; ++repeat)
        Inject(Invitation(0x1234), Peer(4000));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Sent(GcpMessageNumber::JoinDisconnect).size() == 4; }, 3000));
    for (const RefPtr<NetMessage>& reply : recorder.Sent(GcpMessageNumber::JoinDisconnect))
    {
        const auto& refusal = static_cast<const GcpJoinDisconnectMessage&>(*reply);
        EXPECT_EQ(refusal.joinId, 0x1234u);
        EXPECT_EQ(refusal.reasonCode, GcpReason::NoTime);
        ASSERT_EQ(refusal.GetAddressCount(), 1);
        EXPECT_EQ(ntohs(refusal.GetAddress(0).sin_port), 4000);
    }
    EXPECT_EQ(indications.Count(), 1u);
    EXPECT_EQ(gcp->GetStatus().state, "Idle");
}

TEST_F(GcpModule, ReceivedCandidateListsAreCutToTheIceBounds)
{
    Collector indications(EventId::GcpJoinIndication);
    Run();
    GcpJoinRequestMessage* request = Invitation(0x77);
    request->inviter.SetCandidateList(ManyCandidates(1, 40));
    IceCandidateGroupList lists;
    for (uint32_t i = 0; i < 12; ++i)
        lists.AddList(ManyCandidates(10 + i, 30));
    const uint32_t ids[] = {1, 2, 3};
    request->SetOtherMembers(lists, ids, 3);
    Inject(request, Peer(4001));
    ASSERT_TRUE(WaitUntil([&] { return indications.Count() == 1; }, 3000));
    const auto& indication = static_cast<const GcpJoinIndicationEvent&>(*indications.At(0));
    const IceCandidateList& inviter = indication.inviter.GetCandidateList();
    ASSERT_EQ(inviter.GetCount(), 16);
    // The highest priorities stay, in their order.
    EXPECT_EQ(inviter.GetCandidate(0).GetPriority(), 1024u);
    EXPECT_EQ(inviter.GetCandidate(15).GetPriority(), 1039u);
    ASSERT_EQ(indication.candidateGroupList.GetCount(), GroupInfo::kCapacity);
    for (const IceCandidateList& list : indication.candidateGroupList.GetLists())
        EXPECT_EQ(list.GetCount(), 16);
}

TEST_F(GcpModule, JoinConfirmationCountsOnlyFromTheInvitedAddress)
{
    UserInfo own;
    GroupInfo::SetOwnUserInfoSource([own] { return own; });
    Run();
    GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
    const uint32_t joinId = invite->AddUser(Peer(4100), -1);
    Post(invite);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Sent(GcpMessageNumber::JoinRequest).size() == 1; }, 3000));
    Inject(new GcpJoinConfirmMessage(joinId, UserInfo()), Peer(4101));
    Inject(new GcpJoinConfirmMessage(joinId + 1, UserInfo()), Peer(4100));
    // Messages are handled in order: once this one is, the two before it were.
    Inject(Invitation(0x99), Peer(4200));
    ASSERT_TRUE(WaitUntil([&] { return gcp->GetStatus().queuedMessages == 0; }, 3000));
    EXPECT_TRUE(recorder.Sent(GcpMessageNumber::ConnectionAddition).empty());
    EXPECT_EQ(gcp->GetStatus().state, "Inviting");
    Inject(new GcpJoinConfirmMessage(joinId, UserInfo()), Peer(4100));
    ASSERT_TRUE(
        WaitUntil([&] { return recorder.Sent(GcpMessageNumber::ConnectionAddition).size() == 1; }, 3000));
    const auto& addition = static_cast<const GcpConnectionAdditionMessage&>(
        *recorder.Sent(GcpMessageNumber::ConnectionAddition)[0]);
    EXPECT_EQ(addition.joinId, joinId);
    EXPECT_NE(addition.joinerId, 0u);
    EXPECT_EQ(ntohs(addition.GetAddress(0).sin_port), 4100);
    GroupInfo::SetOwnUserInfoSource(nullptr);
}

TEST_F(GcpModule, GroupDataOutsideAGroupIsDroppedWithoutWaiting)
{
    Run();
    for (int i = 0; i < 3 * Gcp::MaxPendingDataRequests; ++i)
    {
        RefPtr<NetMessage> data(new GcpTokenForwardMessage(1));
        data->SetBroadcast();
        gcp->SendNetMessage(data);
    }
    ASSERT_TRUE(WaitUntil([&] { return gcp->GetStatus().pendingDataRequests == 0; }, 5000));
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_TRUE(recorder.sent.empty());
}

// A member whose module has MaxPendingDataRequests requests waiting refuses the next one at
// once, with a log line, and takes requests again once the queue drains: no caller (the
// GUI's thread among them) ever waits on the group module.
TEST_F(GcpModule, GroupDataBeyondThePendingBoundIsRefusedAtOnce)
{
    GroupInfo::SetOwnUserInfoSource([] { return Member(0, 4900); });
    ASSERT_NE(GroupInfo::GetInstance()->AddMe(0), 0u);
    LogCapture log;
    auto data = []
    {
        RefPtr<NetMessage> message(new GcpTokenForwardMessage(1));
        message->SetBroadcast();
        return message;
    };
    // The thread does not run yet: nothing drains the queue.
    std::atomic<bool> handed{false};
    std::thread caller(
        [&]
        {
            for (int i = 0; i <= Gcp::MaxPendingDataRequests; ++i)
                gcp->SendNetMessage(data());
            handed = true;
        });
    const bool returned = WaitUntil([&] { return handed.load(); }, 10000);
    if (!returned)
        gcp.reset(); // frees a caller that waits
    caller.join();
    ASSERT_TRUE(returned) << "SendNetMessage waited on a full queue";
    EXPECT_FALSE(gcp->TrySendNetMessage(data()));
    EXPECT_EQ(log.Count("requests wait already"), 1u);
    GroupInfo::GetInstance()->RemoveMe(); // outside a group the requests are dropped
    Run();
    ASSERT_TRUE(WaitUntil([&] { return gcp->TrySendNetMessage(data()); }, 5000));
    GroupInfo::SetOwnUserInfoSource(nullptr);
}

TEST_F(GcpModule, ReceivedMessagesWaitingInTheQueueAreBounded)
{
    // The thread does not run: nothing is taken from the queue.
    for (int i = 0; i < Gcp::MaxQueuedMessages + 500; ++i)
        Inject(new GcpTokenAcknowledgeMessage(1), Peer(4300));
    EXPECT_EQ(gcp->GetStatus().queuedMessages, Gcp::MaxQueuedMessages);
}

TEST_F(GcpModule, AJoinGivenUpLeavesTheInvitationTable)
{
    Collector indications(EventId::GcpJoinIndication);
    Collector aborts(EventId::GcpJoinAbort);
    Run();
    Inject(Invitation(0x4242), Peer(4400));
    ASSERT_TRUE(WaitUntil([&] { return indications.Count() == 1; }, 3000));
    Post(new GcpJoinResponseEvent(0x4242));
    // Nobody connects: after 16 s of repeated confirmations the joiner gives up.
    ASSERT_TRUE(WaitUntil([&] { return aborts.Count() == 1; }, 20000));
    const auto& abort = static_cast<const GcpJoinAbortEvent&>(*aborts.At(0));
    EXPECT_EQ(abort.reasonCode, GcpReason::OwnAbort);
    std::vector<RefPtr<NetMessage>> disconnects = recorder.Sent(GcpMessageNumber::JoinDisconnect);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(static_cast<const GcpJoinDisconnectMessage&>(*disconnects[0]).reasonCode,
              GcpReason::CannotConnect);
    EXPECT_GE(recorder.Sent(GcpMessageNumber::JoinConfirm).size(), 50u);
    // The inviter's next repeat is a new invitation again, not hidden by a stale entry.
    Inject(Invitation(0x4242), Peer(4400));
    ASSERT_TRUE(WaitUntil([&] { return indications.Count() == 2; }, 3000));
    EXPECT_EQ(gcp->GetStatus().state, "Invited");
}

TEST_F(GcpModule, JoinConfirmationFromACandidateThatIceValidatedCounts)
{
    uint32_t validatedJoinId = 0;
    gcp->SetValidatedAddressCheck([&](uint32_t joinId, const sockaddr_in& address)
                                  { return joinId == validatedJoinId && ntohs(address.sin_port) == 4502; });
    Run();
    GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
    const uint32_t joinId = invite->AddUser(Peer(4500), -1);
    validatedJoinId = joinId;
    Post(invite);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Sent(GcpMessageNumber::JoinRequest).size() == 1; }, 3000));
    Inject(new GcpJoinConfirmMessage(joinId, UserInfo()), Peer(4501)); // neither invited nor validated
    Inject(new GcpJoinConfirmMessage(joinId, UserInfo()), Peer(4502));
    ASSERT_TRUE(
        WaitUntil([&] { return recorder.Sent(GcpMessageNumber::ConnectionAddition).size() == 1; }, 3000));
    EXPECT_EQ(ntohs(recorder.Sent(GcpMessageNumber::ConnectionAddition)[0]->GetAddress(0).sin_port), 4502);
}

TEST_F(GcpModule, ATokenForwardCountsOnlyFromTheRingPredecessorAtItsAddress)
{
    Run();
    // Joins the group of members 5 (port 4600) and 6 (port 4601) as member 9, after them
    // in the ring: its predecessor is 6.
    Inject(new GcpJoinRequestMessage(0x600, Member(5, 4600), 1), Peer(4600));
    Post(new GcpJoinResponseEvent(0x600));
    const struct
    {
        uint32_t id;
        uint16_t port;
        uint32_t otherId;
        uint16_t otherPort;
    } members[] = {{5, 4600, 6, 4601}, {6, 4601, 5, 4600}};
    for (uint32_t position = 0; position < 2; ++position)
    {
        const auto& m = members[position];
        GcpConnectionAdditionMessage* addition =
            new GcpConnectionAdditionMessage(0x600, 9, Member(m.id, m.port), position);
        IceCandidateGroupList lists;
        lists.AddList(Member(m.otherId, m.otherPort).GetCandidateList());
        addition->SetOtherMembers(lists, &m.otherId, 1);
        Inject(addition, Peer(m.port));
    }
    ASSERT_TRUE(WaitUntil([&] { return gcp->GetStatus().state == "Waiting"; }, 3000));
    ASSERT_EQ(GroupInfo::GetInstance()->GetPreviousMemberId(0), 6u);
    // Refused: a member that is not the predecessor, the predecessor's name from another
    // member's address, and data in a member's name from another address.
    Inject(new GcpTokenForwardMessage(5), Peer(4600));
    Inject(new GcpTokenForwardMessage(6), Peer(4600));
    Inject(new GcpDataTransferMessage(5, 1, RefPtr<NetMessage>()), Peer(4601));
    // Messages are handled in order: once the one after them is taken, they were handled.
    Inject(new GcpTokenAcknowledgeMessage(5), Peer(4600));
    ASSERT_TRUE(WaitUntil([&] { return gcp->GetStatus().queuedMessages == 0; }, 3000));
    EXPECT_TRUE(recorder.Sent(GcpMessageNumber::TokenAcknowledge).empty());
    EXPECT_TRUE(recorder.Sent(GcpMessageNumber::DataAcknowledge).empty());
    EXPECT_EQ(gcp->GetStatus().state, "Waiting");
    // Taken: the predecessor at its address; every member hears the acknowledgement.
    Inject(new GcpTokenForwardMessage(6), Peer(4601));
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Sent(GcpMessageNumber::TokenAcknowledge).empty(); }, 3000));
    const RefPtr<NetMessage> acknowledgement = recorder.Sent(GcpMessageNumber::TokenAcknowledge)[0];
    EXPECT_EQ(static_cast<const GcpTokenAcknowledgeMessage&>(*acknowledgement).id, 6u);
    EXPECT_EQ(acknowledgement->GetAddressCount(), 2);
}

TEST_F(GcpModule, AnEventArrivesOnlyOnceTheStateItLeavesCanBeRead)
{
    StateAtEvent indications(EventId::GcpJoinIndication, *gcp);
    StateAtEvent aborts(EventId::GcpJoinAbort, *gcp);
    Run();
    Inject(Invitation(0x5151), Peer(4500));
    ASSERT_TRUE(WaitUntil([&] { return indications.States().size() == 1; }, 3000));
    EXPECT_EQ(indications.States()[0], "Invited");
    // The inviter withdraws it.
    Inject(new GcpJoinDisconnectMessage(0x5151, GcpReason::AbortedInvitation, std::string()), Peer(4500));
    ASSERT_TRUE(WaitUntil([&] { return aborts.States().size() == 1; }, 3000));
    EXPECT_EQ(aborts.States()[0], "Idle");
}
