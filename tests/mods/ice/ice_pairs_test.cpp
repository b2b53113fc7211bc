// Guards the connectivity checks: pair priorities and pruning, the retransmission schedule
// and its end, what a matching answer changes, LAN recognition and the pending members'
// life cycle, and how a peer is matched to its pending member.
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_connection_type_list.h"
#include "mods/ice/ice_environment.h"
#include "mods/ice/ice_pending_member.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ice_test_support.h"

namespace
{
using namespace ice_test;
// One datagram as the code under test handed it over, already decoded, so that tests compare
// fields rather than bytes.
struct SentCheck
{
    // Raw 32-bit clock value; tests subtract their start time, and the unsigned difference stays
    // right across the wrap.
    uint32_t atMs;
    std::string to;
    StunMessage message;
};

// Records what the checks do; the clock is moved by the test.
class RecordingEnvironment : public IceEnvironment
{
public:
    uint32_t NowMs() override { return now; }
    void SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to) override
    {
        SentCheck sentCheck{now, Text(to), StunMessage()};
        EXPECT_TRUE(StunParseMessage(data, length, sentCheck.message));
        // Each check has the same size: 20 bytes of STUN header, 8 for CHANGE-REQUEST and 8 for a
        // USERNAME of four bytes. Another attribute, or a longer user name, changes this sum.
        EXPECT_EQ(length, 36u);
        sent.push_back(sentCheck);
    }
    // Counted apart from the sent datagrams, so that a test can tell whether a check that did not
    // go out still caused a pause.
    void PauseAfterCheck() override { ++pauses; }
    IceCheckPermit PermitCheck(const sockaddr_in& to) override
    {
        // An empty std::function converts to false; calling it would throw, so the test for a set
        // function has to come first.
        return permit ? permit(to) : IceCheckPermit::Send;
    }
    IceCandidateList GetOwnCandidates() override { return own; }
    void SendSipRequestIpResult(int32_t requestId, const sockaddr_in* endpoint) override
    {
        // A null endpoint is how a member reports that no address works. It is stored as the text
        // "failure", so one comparison covers the request id and the outcome.
        sipResults.emplace_back(requestId, endpoint ? Text(*endpoint) : std::string("failure"));
    }
    void SetMemberCandidates(uint32_t memberId, const IceCandidateList& list) override
    {
        // A later list for the same member replaces the earlier one, so tests see the state after
        // the last report.
        memberTable[memberId] = list;
    }
    // Handed out by reference: the members under test edit this very list, and tests preload it
    // and read it back.
    IceConnectionTypeList& GetConnectionTypes() override { return types; }
    void ConnectionTypesChanged() override { ++changes; }

    // The wrap comes 4096 ms after this value. In a series of checks at 0, 200, 600, 1400, 3000
    // and 6200 ms the last one falls behind it, at clock value 2104, so a plain "now >= due"
    // comparison of absolute times would break the schedule tests.
    uint32_t now = 0xFFFFF000u; // close to the wrap of the 32-bit clock
    std::vector<SentCheck> sent;
    int pauses = 0;
    std::function<IceCheckPermit(const sockaddr_in&)> permit; // none: every check goes
    IceCandidateList own;
    std::vector<std::pair<int32_t, std::string>> sipResults;
    std::map<uint32_t, IceCandidateList> memberTable;
    IceConnectionTypeList types;
    int changes = 0;
};

// Builds own lists as well as peers' lists. The list id matters for the peer's side: checks carry
// it as their user name, and pending members are matched by it.
IceCandidateList PeerList(uint32_t listId, std::vector<IceCandidate> candidates)
{
    IceCandidateList list;
    list.SetListId(listId);
    for (const IceCandidate& candidate : candidates)
    {
        list.AddCandidate(candidate);
    }
    return list;
}

// Runs 100 ms ticks of the member until endMs after start.
void RunTicks(RecordingEnvironment& env, IcePendingMember& member, uint32_t startMs, int endMs)
{
    // The end is included: 7800 gives 79 ticks, the last exactly at 7800 ms. Ticking goes on after
    // the member has finished, so a finished member must send nothing more.
    for (int t = 0; t <= endMs; t += 100)
    {
        env.now = startMs + static_cast<uint32_t>(t);
        member.Tick();
    }
}

// Puts the user name back together as a number, lowest byte first: F1 DE BC 2A becomes 0x2ABCDEF1.
// Bytes past the fourth would be merged over the first ones, so callers check for a size of four
// beforehand.
uint32_t Username(const StunMessage& message)
{
    uint32_t value = 0;
    for (size_t i = 0; i < message.username.size(); ++i)
    {
        value |= static_cast<uint32_t>(message.username[i]) << (8 * (i % 4));
    }
    return value;
}
} // namespace

// The smaller priority goes into the upper 32 bits, four times the larger is added, and 1 more
// when the first argument, the local priority, is the larger. Swapping the arguments therefore
// changes the result by exactly that 1.
TEST(IceCandidatePair, PriorityUsesFourTimesTheLarger)
{
    // Held in 64 bits because four times this value, 0x1FB0D4404, no longer fits in 32; a 32-bit
    // product would lose the carry into the upper half.
    uint64_t local = 0x7EC350FFu + 2;
    uint64_t remote = 0x4B0000FFu;
    EXPECT_EQ(IceCandidatePair::ComputePriority(static_cast<uint32_t>(local), static_cast<uint32_t>(remote)),
              (remote << 32) + 4 * local + 1);
    EXPECT_EQ(IceCandidatePair::ComputePriority(static_cast<uint32_t>(remote), static_cast<uint32_t>(local)),
              (remote << 32) + 4 * local);
    // Equal priorities add no 1. The sum passes 64 bits, and unsigned arithmetic wraps it to
    // 0x2FFFFFFFC on both sides of the comparison.
    EXPECT_EQ(IceCandidatePair::ComputePriority(0xFFFFFFFFu, 0xFFFFFFFFu),
              (0xFFFFFFFFull << 32) + 4 * 0xFFFFFFFFull);
}

// Two own and three peer candidates combine to six pairs; pruning keeps one for each peer
// candidate, the one with the highest pair priority.
TEST(IceCandidatePair, TwoOwnAndThreePeerCandidatesLeaveThreePairs)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 0x7EC350FF + 4),
                           Candidate("10.0.0.2", 5530, "2", 0x7EC350FF + 2)});
    // The constructor reads the own candidates from the environment and builds the pairs at once,
    // so env.own has to be filled before this point.
    IcePendingMember member(
        env, 7,
        PeerList(99, {Candidate("203.0.113.1", 4000, "5", IcePriority::ServerReflexive, "srflx"),
                      Candidate("192.168.1.9", 4000, "1", 0x7EC350FF + 2),
                      Candidate("10.0.0.9", 4000, "2", 0x7EC350FF + 6)}));
    const std::vector<IceCandidatePair>& pairs = member.GetPairs().GetPairs();
    ASSERT_EQ(pairs.size(), 3u);
    // Three pairs with three different remote ids prove that no peer candidate was dropped in
    // favour of a second pair for another.
    std::set<std::string> remotes;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        remotes.insert(pairs[i].GetRemote().GetIdText());
        if (i > 0)
        {
            EXPECT_GE(pairs[i - 1].GetPriority(), pairs[i].GetPriority());
        }
        // Each kept pair uses the own candidate that gives the higher pair priority.
        uint64_t best = 0;
        // Works out the best partner by trying every own candidate, independently of the pruning.
        // For the peer priority 0x7EC35101 the own 0x7EC35103 wins over 0x7EC35101: the smaller
        // values are equal, so the larger one decides.
        for (const IceCandidate& own : env.own.GetCandidates())
        {
            best = std::max(best, IceCandidatePair::ComputePriority(own.GetPriority(),
                                                                    pairs[i].GetRemote().GetPriority()));
        }
        EXPECT_EQ(pairs[i].GetPriority(), best);
        // Building pairs sends nothing; a pair waits until a Tick makes its first check.
        EXPECT_EQ(pairs[i].GetState(), IcePairState::Waiting);
    }
    EXPECT_EQ(remotes.size(), 3u);
}

// Both own candidates give the same pair priority, 400 * 2^32 + 4 * 500 + 1, so pruning must keep
// the first pair found on a tie. Replacing on "greater or equal" would choose "2".
TEST(IceCandidatePair, EqualPrioritiesKeepTheEarlierOwnCandidate)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 500), Candidate("10.0.0.2", 5530, "2", 500)});
    IcePendingMember member(env, 7, PeerList(99, {Candidate("192.168.1.9", 4000, "1", 400)}));
    ASSERT_EQ(member.GetPairs().GetCount(), 1);
    EXPECT_EQ(member.GetPairs().GetPairs()[0].GetLocal().GetIdText(), "1");
}

TEST(IceCandidatePair, SilentPeerGetsSixChecksAndFailsAt7800Ms)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 0x7EFFFFFF)});
    IcePendingMember member(env, 0, PeerList(0x2ABCDEF1, {Candidate("192.168.1.9", 4000, "1", 0x7EFFFFFF)}));
    uint32_t start = env.now;
    // Runs past the expected end, so that a series that never fails ends the loop and is caught by
    // the IsFinished check after it.
    for (int t = 0; t <= 9000; t += 100)
    {
        env.now = start + static_cast<uint32_t>(t);
        member.Tick();
        if (member.IsFinished())
        {
            EXPECT_EQ(t, 7800);
            break;
        }
    }
    EXPECT_TRUE(member.IsFinished());
    ASSERT_EQ(env.sent.size(), 6u);
    // The gaps double: 200, 400, 800, 1600 and 3200 ms. After the sixth check at 6200 ms the pair
    // waits another 1600 ms, which gives the failure at 7800 ms.
    const uint32_t expected[] = {0, 200, 600, 1400, 3000, 6200};
    std::set<StunResponseId> ids;
    for (size_t i = 0; i < env.sent.size(); ++i)
    {
        EXPECT_EQ(env.sent[i].atMs - start, expected[i]) << i;
        EXPECT_EQ(env.sent[i].to, "192.168.1.9:4000");
        EXPECT_EQ(env.sent[i].message.type, kStunBindingRequest);
        EXPECT_TRUE(env.sent[i].message.hasChangeRequest);
        // The attribute is present but asks for neither another address nor another port, so the
        // answer is to come from the endpoint that was checked.
        EXPECT_EQ(env.sent[i].message.changeRequestFlags, 0u);
        ASSERT_EQ(env.sent[i].message.username.size(), 4u);
        // The peer's list id goes out lowest byte first; this pins the byte order on its own,
        // apart from the decoding in Username.
        EXPECT_EQ(env.sent[i].message.username[0], 0xF1);
        EXPECT_EQ(Username(env.sent[i].message), 0x2ABCDEF1u);
        EXPECT_TRUE(env.sent[i].message.HasMagicCookie());
        ids.insert(env.sent[i].message.GetResponseId());
    }
    // Every transmission gets a new transaction id, repeats of the same check included.
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(env.pauses, 6);
    EXPECT_EQ(member.GetPairs().GetPairs()[0].GetState(), IcePairState::Failed);
}

// A check held back for the pause between checks stays due and goes at the next pass; a
// check withheld for the address's budget counts as sent without going out, so that the
// series keeps its schedule and still fails at 7800 ms.
TEST(IceCandidatePair, HeldChecksGoLaterAndWithheldOnesKeepTheSchedule)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 0x7EFFFFFF)});
    IcePendingMember member(env, 0, PeerList(0x2ABCDEF1, {Candidate("192.168.1.9", 4000, "1", 0x7EFFFFFF)}));
    // One answer is used up for each question: the first due check is held, the second goes out,
    // and all later ones are withheld.
    std::vector<IceCheckPermit> answers = {IceCheckPermit::Later, IceCheckPermit::Send};
    env.permit = [&](const sockaddr_in&)
    {
        if (answers.empty())
            return IceCheckPermit::Withhold;
        const IceCheckPermit next = answers.front();
        answers.erase(answers.begin());
        return next;
    };
    const uint32_t start = env.now;
    member.Tick();
    EXPECT_TRUE(env.sent.empty());
    EXPECT_EQ(member.GetPairs().GetPairs()[0].GetState(), IcePairState::Waiting);
    // The clock has not moved since the held check, so this shows that holding neither delays the
    // check by a step of the schedule nor uses up a transmission.
    member.Tick();
    ASSERT_EQ(env.sent.size(), 1u);
    EXPECT_EQ(env.pauses, 1);
    for (int t = 100; t <= 9000 && !member.IsFinished(); t += 100)
    {
        env.now = start + static_cast<uint32_t>(t);
        member.Tick();
        if (member.IsFinished())
        {
            EXPECT_EQ(t, 7800);
        }
    }
    EXPECT_TRUE(member.IsFinished());
    // Of the whole series a single datagram left, and withheld checks cause no pause either, yet
    // the transmission count below reaches its maximum. That count, not the datagrams, drives the
    // failure.
    EXPECT_EQ(env.sent.size(), 1u);
    EXPECT_EQ(env.pauses, 1);
    EXPECT_EQ(member.GetPairs().GetPairs()[0].GetTransmissions(), IceCandidatePair::kMaxTransmissions);
}

TEST(IceCandidatePair, RestartOfAFailedPairSendsAFreshSeries200MsLater)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 10)});
    IcePendingMember member(env, 0, PeerList(5, {Candidate("192.168.1.9", 4000, "1", 10)}));
    uint32_t start = env.now;
    RunTicks(env, member, start, 7800);
    ASSERT_TRUE(member.IsFinished());
    // Drops the first series, so that the counts and indexes below belong to the restarted one.
    env.sent.clear();
    uint32_t restart = start + 8000;
    // The clock moves before Restart, because the 200 ms of delay count from here: the first new
    // check goes at start + 8200, not at once.
    env.now = restart;
    member.Restart();
    EXPECT_FALSE(member.IsFinished());
    // The whole series is shifted by the delay, so the sixth check comes at 6200 + 200 and the
    // failure at 7800 + 200 ms; the loop has to reach 8000 to see it.
    RunTicks(env, member, restart, 7800 + 200);
    ASSERT_EQ(env.sent.size(), 6u);
    EXPECT_EQ(env.sent[0].atMs - restart, 200u);
    EXPECT_EQ(env.sent[5].atMs - restart, 6400u);
    EXPECT_TRUE(member.IsFinished());
}

// Without a pair there is nothing to wait for: the first tick has to finish the member and report
// the failure, or a SIP request would stay open.
TEST(IceCandidatePair, MemberWithoutPairsIsFinishedAtItsFirstTick)
{
    struct Case
    {
        const char* what;
        bool ownCandidates, peerCandidates;
    } cases[] = {
        {"no peer candidates", true, false}, {"no own candidates", false, true}, {"neither", false, false}};
    for (const Case& c : cases)
    {
        RecordingEnvironment env;
        if (c.ownCandidates)
        {
            env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 10)});
        }
        IceCandidateList peer = PeerList(5, {});
        if (c.peerCandidates)
        {
            peer.AddCandidate(Candidate("192.168.1.9", 4000, "1", 10));
        }
        // This member starts from a request id without candidates, so the steps the other
        // constructor does by itself are made one by one: the candidates first, then the pairs
        // built from them.
        IcePendingMember member = IcePendingMember::ForSipRequest(env, 42);
        member.SetCandidates(peer);
        member.BuildPairs();
        member.Tick();
        EXPECT_TRUE(member.IsFinished()) << c.what;
        ASSERT_EQ(env.sipResults.size(), 1u) << c.what;
        EXPECT_EQ(env.sipResults[0], std::make_pair(42, std::string("failure"))) << c.what;
        // -1 means that no request is open. Clearing the id with the report keeps a later tick or
        // answer from reporting a second result.
        EXPECT_EQ(member.GetSipRequestId(), -1) << c.what;
        EXPECT_TRUE(env.sent.empty()) << c.what;
    }
}

// One own candidate against three peer candidates gives three pairs, from best to worst with the
// remotes "1", "2" and "3". Tests answer them in different orders and watch the pair order, the
// candidate order and the reports to the environment.
class CheckAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 0x7EC350FF + 4, "host", 0xFFFFFF00)});
        // Peer candidates by falling priority: public srflx, LAN host, prflx.
        peer = PeerList(77, {Candidate("192.168.1.9", 4000, "1", 0x7EC350FF + 2, "host", 0xFFFFFF00),
                             Candidate("203.0.113.1", 4001, "2", IcePriority::ServerReflexive, "srflx"),
                             Candidate("198.51.100.3", 4002, "3", 0x10, "prflx")});
    }

    // Returns a pointer to the member owned by the list; it is valid as long as the list keeps
    // that member. The tick is needed because Answer looks pairs up by the transaction ids of sent
    // checks.
    IcePendingMember* Start()
    {
        members = std::make_unique<IcePendingMemberList>(env);
        IcePendingMember* member = members->AddMember(12, peer);
        member->Tick(); // first checks of all pairs
        return member;
    }

    // Answers reorder the pairs, so an index is good for one use and is looked up again by the
    // remote's id each time.
    int IndexOfRemote(IcePendingMember* member, const char* id)
    {
        const auto& pairs = member->GetPairs().GetPairs();
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            if (pairs[i].GetRemote().GetIdText() == id)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Takes the way of a real response: from the transaction id through the list to the member and
    // pair index, then to OnCheckAnswered. A failed ASSERT leaves this helper only; the calling
    // test goes on.
    void Answer(IcePendingMember* member, const char* remoteId)
    {
        int index = IndexOfRemote(member, remoteId);
        ASSERT_GE(index, 0);
        StunResponseId id = member->GetPairs().GetPairs()[index].GetTransactionId();
        IcePendingMember* found = nullptr;
        int pairIndex = -1;
        ASSERT_TRUE(members->FindPair(id, found, pairIndex));
        ASSERT_EQ(found, member);
        found->OnCheckAnswered(pairIndex);
    }

    RecordingEnvironment env;
    IceCandidateList peer;
    // Declared after env and so destroyed before it, since the list works on a reference to the
    // environment.
    std::unique_ptr<IcePendingMemberList> members;
};

TEST_F(CheckAnswers, AnswerToTheBestPairSucceedsAndAnswersTheSipRequest)
{
    IcePendingMember* member = Start();
    // Set after the first checks went out, so the request is answered by the success itself: the
    // endpoint is reported once and the id falls back to -1.
    member->SetSipRequestId(9);
    Answer(member, "1");
    const auto& pairs = member->GetPairs().GetPairs();
    EXPECT_EQ(pairs[0].GetRemote().GetIdText(), "1");
    EXPECT_EQ(pairs[0].GetState(), IcePairState::Succeeded);
    ASSERT_EQ(env.sipResults.size(), 1u);
    EXPECT_EQ(env.sipResults[0], std::make_pair(9, std::string("192.168.1.9:4000")));
    EXPECT_EQ(member->GetSipRequestId(), -1);
    EXPECT_EQ(member->GetCandidate(0).GetIdText(), "1");
}

TEST_F(CheckAnswers, SucceededPairMovesInFrontOfUnansweredOnesAndItsCandidateToTheFront)
{
    IcePendingMember* member = Start();
    Answer(member, "3"); // the lowest pair succeeds first
    // A reference, not a copy: the checks below read the same vector after each reordering. Its
    // remotes go from 1,2,3 to 3,1,2, then 1,3,2 and finally 1,2,3.
    const auto& pairs = member->GetPairs().GetPairs();
    EXPECT_EQ(pairs[0].GetRemote().GetIdText(), "3");
    EXPECT_EQ(pairs[0].GetState(), IcePairState::Succeeded);
    EXPECT_EQ(member->GetCandidate(0).GetIdText(), "3");
    // A better pair succeeding later takes the front again.
    Answer(member, "1");
    EXPECT_EQ(pairs[0].GetRemote().GetIdText(), "1");
    EXPECT_EQ(pairs[1].GetRemote().GetIdText(), "3");
    EXPECT_EQ(member->GetCandidate(0).GetIdText(), "1");
    // The middle pair lands behind the better succeeded pair, before the worse one.
    Answer(member, "2");
    EXPECT_EQ(pairs[0].GetRemote().GetIdText(), "1");
    EXPECT_EQ(pairs[1].GetRemote().GetIdText(), "2");
    EXPECT_EQ(pairs[2].GetRemote().GetIdText(), "3");
    // A repeated answer changes nothing.
    Answer(member, "3");
    EXPECT_EQ(pairs[2].GetRemote().GetIdText(), "3");
    EXPECT_EQ(member->GetCandidate(0).GetIdText(), "1");
}

// A failed pair can still be found by its transaction id. A late answer does not revive it, but
// the member still brings the remote of its first pair to the front of the candidates.
TEST_F(CheckAnswers, LateAnswerForAFailedPairKeepsItsStateButMovesTheFirstCandidate)
{
    IcePendingMember* member = Start();
    uint32_t start = env.now;
    for (int t = 100; t <= 7800 && !member->IsFinished(); t += 100)
    {
        env.now = start + static_cast<uint32_t>(t);
        member->Tick();
    }
    ASSERT_TRUE(member->IsFinished());
    // Make the list's first candidate differ from the first pair's remote.
    std::vector<IceCandidate>& candidates = member->GetCandidates();
    std::swap(candidates[0], candidates[2]);
    Answer(member, "3");
    const auto& pairs = member->GetPairs().GetPairs();
    EXPECT_EQ(pairs[IndexOfRemote(member, "3")].GetState(), IcePairState::Failed);
    // The candidate moved is that of pairs[0], not simply the one that was answered: the swap had
    // put "3" in front, and the answer for "3" takes it away from there.
    EXPECT_EQ(member->GetCandidate(0).GetIdText(), pairs[0].GetRemote().GetIdText());
}

TEST_F(CheckAnswers, UnknownTransactionIdMatchesNothing)
{
    // Sends the first checks, so that the lookup has pairs with real transaction ids to reject.
    Start();
    StunResponseId unknown{};
    unknown[0] = 1;
    IcePendingMember* found = nullptr;
    int index = -1;
    EXPECT_FALSE(members->FindPair(unknown, found, index));
    EXPECT_FALSE(members->FindPair(StunResponseId{}, found, index));
}

TEST_F(CheckAnswers, GroupMemberGetsItsListStoredAndJoinsTheLanList)
{
    IcePendingMember* member = Start();
    // This flag makes answers reach beyond the member itself: its reordered list is stored in the
    // member table, and the LAN list follows its first candidate.
    member->SetIsMember(true);
    Answer(member, "3"); // public prflx first: not on the LAN
    ASSERT_EQ(env.memberTable.count(12), 1u);
    EXPECT_EQ(env.memberTable[12].GetCandidate(0).GetIdText(), "3");
    EXPECT_EQ(env.types.IndexOf(12), -1);
    Answer(member, "1"); // the LAN candidate now leads
    EXPECT_EQ(env.memberTable[12].GetCandidate(0).GetIdText(), "1");
    EXPECT_EQ(env.types.IndexOf(12), 0);
    // Joining the LAN list does not call ConnectionTypesChanged here; leaving it does, as the next
    // test shows.
    EXPECT_EQ(env.changes, 0);
}

TEST_F(CheckAnswers, MemberLeavingTheLanIsRemovedAndPublishingIsDue)
{
    IcePendingMember* member = Start();
    member->SetIsMember(true);
    env.types.Add(12, 1); // as the join handling records a LAN member
    Answer(member, "1");  // already first: nothing moves
    EXPECT_EQ(env.types.IndexOf(12), 0);
    EXPECT_EQ(env.changes, 0);
    // The working candidate changes to a public one.
    IceCandidate publicOne = member->GetCandidate(1);
    ASSERT_EQ(publicOne.GetIdText(), "2");
    // No answer is involved: moving a candidate to the front is enough to judge the connection
    // again, drop member 12 from the LAN list and signal one change.
    member->MoveToFront(publicOne);
    EXPECT_EQ(env.types.IndexOf(12), -1);
    EXPECT_EQ(env.changes, 1);
}

TEST(IcePendingMember, ConnectionTypeFromTheCandidateInUse)
{
    struct Case
    {
        const char* what;
        IceCandidate peerFirst;
        std::vector<IceCandidate> own;
        int expected;
    } cases[] = {
        {"private peer on an own network",
         Candidate("192.168.1.9", 1, "1", 1, "host", 0xFFFFFF00),
         {Candidate("192.168.1.2", 1, "1", 1, "host", 0xFFFFFF00)},
         1},
        {"private peer on an own network without hardware address",
         Candidate("192.168.1.9", 1, "1", 1, "host", 0xFFFFFF00),
         {Candidate("192.168.1.2", 1, "1", 1, "host", 0xFFFFFF00, true)},
         2},
        {"first matching own network decides",
         Candidate("192.168.1.9", 1, "1", 1, "host", 0xFFFFFF00),
         {Candidate("192.168.1.2", 1, "1", 1, "host", 0xFFFFFF00, true),
          Candidate("192.168.1.3", 1, "2", 1, "host", 0xFFFFFF00)},
         2},
        {"private peer elsewhere",
         Candidate("192.168.2.9", 1, "1", 1, "host", 0xFFFFFF00),
         {Candidate("192.168.1.2", 1, "1", 1, "host", 0xFFFFFF00)},
         2},
        {"public peer on an own public network",
         Candidate("198.51.100.7", 1, "1", 1, "host", 0xFFFFFF00),
         {Candidate("198.51.100.2", 1, "1", 1, "host", 0xFFFFFF00, true)},
         1},
        {"own srflx does not count",
         Candidate("203.0.113.5", 1, "1", 1, "srflx"),
         {Candidate("203.0.113.5", 1, "1", 1, "srflx")},
         2},
    };
    for (const Case& c : cases)
    {
        RecordingEnvironment env;
        env.own = PeerList(1, c.own);
        IcePendingMember member(env, 3, PeerList(5, {c.peerFirst}));
        EXPECT_EQ(member.GetConnectionType(), c.expected) << c.what;
    }
    RecordingEnvironment env;
    // With no candidate at all there is nothing in use to compare, and the result is the same 2 as
    // for a remote peer.
    IcePendingMember empty(env, 3u);
    EXPECT_EQ(empty.GetConnectionType(), 2);
}

TEST(IcePendingMember, PeerReflexiveIsAddedOnceAndRebuildsThePairs)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 10)});
    IcePendingMember member(env, 3, PeerList(5, {Candidate("192.168.1.9", 4000, "1", 10)}));
    ASSERT_EQ(member.GetPairs().GetCount(), 1);
    EXPECT_TRUE(member.AddPeerReflexive(Endpoint("198.51.100.3", 6000)));
    ASSERT_EQ(member.GetCount(), 2);
    EXPECT_EQ(member.GetCandidate(0).GetType(), "prflx"); // 0x640000FF is above 10
    EXPECT_EQ(member.GetCandidate(0).GetPriority(), 0x640000FFu);
    // The peer's own candidate holds id "1", so the added one must get another id to stay
    // distinguishable from it.
    EXPECT_EQ(member.GetCandidate(0).GetIdText(), "2");
    EXPECT_EQ(member.GetPairs().GetCount(), 2);
    EXPECT_FALSE(member.AddPeerReflexive(Endpoint("198.51.100.3", 6000)));
    // An endpoint the peer listed itself counts as known too, whatever its candidate type; adding
    // it would only double the checks to that address.
    EXPECT_FALSE(member.AddPeerReflexive(Endpoint("192.168.1.9", 4000)));
    EXPECT_EQ(member.GetCount(), 2);
}

TEST(IcePendingMemberList, AddMemberFindsByListIdAndTickAllRemovesFinished)
{
    RecordingEnvironment env;
    env.own = PeerList(1, {Candidate("192.168.1.2", 5530, "1", 10)});
    IcePendingMemberList list(env);
    IcePendingMember* a = list.AddMember(3, PeerList(5, {Candidate("192.168.1.9", 4000, "1", 10)}));
    // The same list id means the same peer: the existing member is returned and its member id goes
    // from 3 to 4.
    IcePendingMember* again = list.AddMember(4, PeerList(5, {}));
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->GetMemberId(), 4u);
    EXPECT_EQ(a->GetCount(), 1);        // the candidates are not taken over
    list.AddMember(6, PeerList(8, {})); // no candidates: finished at its first tick
    ASSERT_EQ(list.GetCount(), 2);
    list.TickAll();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByListId(8), nullptr);
    // The pointer from before TickAll must still be right: removing one finished member may not
    // move the others in memory.
    EXPECT_EQ(list.FindByListId(5), a);
    EXPECT_EQ(list.FindByMemberId(4), a);
}

// Two peers are one pending member only when they carry one non-zero list id: list id 0 is
// what every client without a host candidate sends, so such peers are told apart by their
// member ids (and without one found never).
TEST(IcePendingMemberList, PeersAreMatchedByListIdAndListIdZeroByMemberId)
{
    struct Case
    {
        const char* name;
        uint32_t firstList, firstMember;
        uint32_t secondList, secondMember;
        bool same;
    };
    // A list id other than 0 decides before the member id: 5 and 6 stay two peers although both
    // name member 3, and 5 with members 3 and 4 is one.
    const Case cases[] = {
        {"list ids 0, distinct members", 0, 3, 0, 4, false},
        {"list ids 0, one member", 0, 3, 0, 3, true},
        {"list ids 0, no member id", 0, 0, 0, 0, false},
        {"equal list ids", 5, 3, 5, 4, true},
        {"distinct list ids", 5, 3, 6, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingEnvironment env;
        env.own = PeerList(1, {Candidate("127.0.0.1", 5530, "1", 10)});
        IcePendingMemberList list(env);
        IcePendingMember* first =
            list.AddMember(c.firstMember, PeerList(c.firstList, {Candidate("127.0.0.1", 4000, "1", 10)}));
        // Asked before the second AddMember, so the lookup alone is tested; AddMember must then
        // come to the same decision, or a peer would be found but stored twice.
        EXPECT_EQ(list.FindPeer(c.secondList, c.secondMember) == first, c.same);
        IcePendingMember* second =
            list.AddMember(c.secondMember, PeerList(c.secondList, {Candidate("127.0.0.1", 4001, "1", 10)}));
        EXPECT_EQ(first == second, c.same);
        EXPECT_EQ(list.GetCount(), c.same ? 1 : 2);
        EXPECT_EQ(first->GetCandidate(0).GetAddress().sin_port, htons(4000)); // never given the other's
    }
}

TEST(IcePendingMemberList, RemovalByJoinAndMemberId)
{
    RecordingEnvironment env;
    IcePendingMemberList list(env);
    for (uint32_t joinId : {10u, 20u, 10u})
    {
        list.Append(IcePendingMember(env, joinId));
    }
    // From the join ids 10, 20, 10 this takes a single 10 and leaves two members;
    // RemoveAllByJoinId then clears the other 10, so that 20 remains.
    list.RemoveFirstByJoinId(10);
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveAllByJoinId(10);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetMembers().front().GetJoinId(), 20u);
    list.GetMembers().front().SetMemberId(5);
    // An id that no member carries leaves the list as it is.
    list.RemoveFirstByMemberId(6);
    EXPECT_EQ(list.GetCount(), 1);
    list.RemoveFirstByMemberId(5);
    EXPECT_EQ(list.GetCount(), 0);
}

// Entries stay sorted by member id whatever the order of adding, and an id appears once: 7, 3, 5,
// 5 is held as 3, 5, 7.
TEST(IceConnectionTypeList, OrderedSetOfAtMostTwenty)
{
    IceConnectionTypeList list;
    list.Add(7, 1);
    list.Add(3, 1);
    list.Add(5, 1);
    list.Add(5, 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetEntry(0).memberId, 3u);
    EXPECT_EQ(list.GetEntry(1).memberId, 5u);
    EXPECT_EQ(list.GetEntry(2).memberId, 7u);
    EXPECT_EQ(list.GetEntry(2).type, 1);
    EXPECT_EQ(list.IndexOf(5), 1);
    EXPECT_EQ(list.IndexOf(6), -1);
    // The copy is independent: removing 5 from the original leaves it in the copy, and so the two
    // stop being equal.
    IceConnectionTypeList copy = list;
    EXPECT_TRUE(copy == list);
    list.Remove(5);
    EXPECT_FALSE(copy == list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1).memberId, 7u);
    list.Remove(99);
    EXPECT_EQ(list.GetCount(), 2);
    // Compared as a signed number this id would be negative and come first; it has to come last.
    list.Add(0x80000000u, 1); // unsigned order
    EXPECT_EQ(list.GetEntry(2).memberId, 0x80000000u);

    IceConnectionTypeList full;
    for (uint32_t id = 1; id <= 20; ++id)
    {
        // Fills the list with the even ids 2 to 40, so that the odd id 3 is new and would belong
        // near the front.
        full.Add(id * 2, 1);
    }
    full.Add(3, 1); // reported and refused
    EXPECT_EQ(full.GetCount(), 20);
    EXPECT_EQ(full.IndexOf(3), -1);
    // The full list turns the new id away rather than pushing out its last entry, so 40 keeps its
    // place.
    EXPECT_EQ(full.GetEntry(19).memberId, 40u);
}

TEST(SerializableConnectionType, WireForm)
{
    SerializableConnectionType item(0x01020304, 1);
    // Larger than the item, so that the returned end pointer, not the buffer size, shows that five
    // bytes were written: the member id lowest byte first, then the type.
    uint8_t buffer[8] = {};
    uint8_t* end = item.WriteTo(buffer, sizeof(buffer));
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end - buffer, 5);
    const uint8_t expected[] = {0x04, 0x03, 0x02, 0x01, 0x01};
    EXPECT_EQ(0, memcmp(buffer, expected, 5));
    SerializableConnectionType read;
    ASSERT_NE(read.ReadFrom(buffer, 5, false), nullptr);
    EXPECT_EQ(read.GetMemberId(), 0x01020304u);
    EXPECT_EQ(read.GetType(), 1);
    // One byte short: the member id is complete but the type is missing, and the read reports this
    // with a null pointer.
    EXPECT_EQ(read.ReadFrom(buffer, 4, true), nullptr);
}
