// Guards the invitation road: an incoming invitation is answered once, whatever the user and
// the invitation behaviour do (accept, decline with reason 1, set aside and rejected with
// reason 20 when its time has run out, dropped when withdrawn), repeats of a waiting one
// change nothing and an ended one leaves no deadline behind; the waiting list of outgoing
// invitations refuses an address already waiting, shows the answers, and withdraws with
// reason 22; an address reads host and port with 5530 as the default, and invitations to
// the own client are told apart; peer text is made safe. Every end of an invitation stops
// the ringing; Decline and Ignore write their event-log lines; a joined invitee is listed by
// its display name, one that could not reach every member by the failure's text.
#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/observer.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/conference_control/invite_address.h"
#include "gui/conference_control/peer_text.h"
#include "gui/conference_control/waiting_response_model.h"
#include "mods/gcp/gcp_events.h"

namespace
{

using Clock = IncomingInvitations::Clock;

// The address must be numeric, since inet_pton looks up no names. The port is given in host order
// and stored in network order.
sockaddr_in Endpoint(const char* ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &address.sin_addr);
    address.sin_port = htons(port);
    return address;
}

// What went out: "accept" or "reject:<code>" per event.
struct Sent
{
    // The type id is checked before each cast, and an event of another type leaves no entry. Stop
    // events are counted apart, so events holds the answers alone and can be compared as a whole.
    void operator()(const RefPtr<Event>& event)
    {
        stops += event->GetTypeId() == EventId::StopAudioStreams ? 1 : 0;
        if (event->GetTypeId() == EventId::GcpJoinResponse)
            events.push_back("accept");
        else if (event->GetTypeId() == EventId::GcpJoinReject)
            events.push_back("reject:" + std::to_string(static_cast<GcpJoinRejectEvent&>(*event).reasonCode));
        else if (event->GetTypeId() == EventId::GcpJoinDisconnect)
            events.push_back("withdraw:" +
                             std::to_string(static_cast<GcpJoinDisconnectEvent&>(*event).reasonCode));
    }
    std::vector<std::string> events;
    size_t stops = 0; // StopAudioStreamsEvent: the ringing ends
};

// Counts how often the user is asked and how often an invitation ends; the value that comes with
// the aspect is not looked at.
struct Counts : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        asked += aspect == IncomingInvitations::AspectAsk ? 1 : 0;
        ended += aspect == IncomingInvitations::AspectEnded ? 1 : 0;
    }
    int asked = 0;
    int ended = 0;
};

// An action at a time after the invitation arrived.
struct Action
{
    enum Kind
    {
        Indication,
        Accept,
        Decline,
        Ignore,
        Withdrawn,
        Tick,
    } kind;
    // Counted from the arrival of the invitation, not from the action before. Only Indication,
    // Ignore and Tick pass this time on; for Accept, Decline and Withdrawn it merely shows the
    // order.
    int atSeconds;
    int ignoreSeconds = -1;
};

// One row of the table below: the behaviour and the actions go in, and the answers sent and the
// two counts are what must come out. The rows show the behaviours: 0 asks the user, 1 accepts, 2
// sets aside, 3 rejects.
struct IncomingCase
{
    const char* name;
    int behaviour;
    std::vector<Action> actions;
    std::vector<std::string> sent;
    int asked;
    int ended;
};

class IncomingInvitationTest : public ::testing::TestWithParam<IncomingCase>
{
};

// Plays the actions of a row against one invitation with join id 77. Times are handed in, so a
// deadline of a minute is tested without waiting for it.
TEST_P(IncomingInvitationTest, EachInvitationIsAnsweredOnceAndThenGone)
{
    const IncomingCase& c = GetParam();
    Sent sent;
    std::vector<bool> finished;
    // The second callback is how the conference side learns of an outcome; its number of calls is
    // compared with the stop events below.
    IncomingInvitations invitations([&sent](const RefPtr<Event>& e) { sent(e); },
                                    [&finished](bool accepted, const std::string&, const std::string&)
                                    { finished.push_back(accepted); });
    Counts counts;
    invitations.Attach(&counts);
    const Clock::time_point start = Clock::now();
    GcpJoinIndicationEvent indication(77, Endpoint("127.0.0.1", 5540));
    invitations.OnIndication(indication, "Inviter", c.behaviour, start);
    for (const Action& action : c.actions)
    {
        const Clock::time_point at = start + std::chrono::seconds(action.atSeconds);
        switch (action.kind)
        {
        case Action::Indication:
            // The same event with the same join id, as when the inviter repeats it; it must
            // neither ask again nor lead to a second answer.
            invitations.OnIndication(indication, "Inviter", c.behaviour, at);
            break;
        case Action::Accept:
            invitations.Accept(77);
            break;
        case Action::Decline:
            invitations.Decline(77);
            break;
        case Action::Ignore:
            invitations.Ignore(77, action.ignoreSeconds, at);
            break;
        case Action::Withdrawn:
            invitations.Withdrawn(77);
            break;
        case Action::Tick:
            invitations.Tick(at);
            break;
        }
    }
    // Long after: nothing is left to run out, nothing more goes out.
    invitations.Tick(start + std::chrono::hours(1));
    EXPECT_EQ(sent.events, c.sent);
    // Every end of an invitation (accepted, declined, set aside, run out, withdrawn) stops
    // the ringing, once for each time the conference side is told.
    EXPECT_EQ(sent.stops, finished.size());
    // A lower bound only, because setting aside stops the ringing too, while AspectEnded comes
    // once in every row.
    EXPECT_GE(sent.stops, static_cast<size_t>(c.ended));
    EXPECT_EQ(counts.asked, c.asked);
    EXPECT_EQ(counts.ended, c.ended);
    EXPECT_EQ(invitations.GetCount(), 0u);
    invitations.Detach(&counts);
}

// In IgnoredWithTimeLeft the invitation is set aside at 10 s with 30 s left, so its deadline is at
// 40 s. The tick at 41 s must have rejected it with 20, or the Decline at 42 s would send reject:1
// instead. In IgnoreAutomatically the row's own tick, at 59 s, falls within the minute, and the
// closing tick after an hour brings the rejection. Automatic behaviours leave asked at 0. The name
// of a row becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, IncomingInvitationTest,
    ::testing::Values(
        IncomingCase{"AskThenAccept", 0, {{Action::Accept, 5}}, {"accept"}, 1, 1},
        IncomingCase{"AskThenDecline", 0, {{Action::Decline, 5}}, {"reject:1"}, 1, 1},
        IncomingCase{
            "DeclineTwiceAnswersOnce", 0, {{Action::Decline, 5}, {Action::Decline, 6}}, {"reject:1"}, 1, 1},
        IncomingCase{"AskRunsOut",
                     0,
                     {{Action::Tick, 59}, {Action::Tick, 61}, {Action::Tick, 62}},
                     {"reject:20"},
                     1,
                     1},
        IncomingCase{
            "IgnoredWithTimeLeftIsRejectedWhenItRunsOut",
            0,
            {{Action::Ignore, 10, 30}, {Action::Tick, 39}, {Action::Tick, 41}, {Action::Decline, 42}},
            {"reject:20"},
            1,
            1},
        IncomingCase{
            "IgnoredWithNoTimeLeftIsRejectedAtOnce", 0, {{Action::Ignore, 60, 0}}, {"reject:20"}, 1, 1},
        IncomingCase{"RepeatsOfAWaitingInvitationAskOnce",
                     0,
                     {{Action::Indication, 2}, {Action::Indication, 4}, {Action::Accept, 5}},
                     {"accept"},
                     1,
                     1},
        IncomingCase{"WithdrawnIsDroppedUnanswered", 0, {{Action::Withdrawn, 3}}, {}, 1, 1},
        IncomingCase{"AcceptAutomatically", 1, {}, {"accept"}, 0, 1},
        IncomingCase{"IgnoreAutomaticallyRejectsAfterAMinute", 2, {{Action::Tick, 59}}, {"reject:20"}, 0, 1},
        IncomingCase{"RejectAutomatically", 3, {}, {"reject:1"}, 0, 1}),
    [](const ::testing::TestParamInfo<IncomingCase>& info) { return std::string(info.param.name); });

// The table's cases run under the suite name with the prefix "Answers/", so plain tests can use
// IncomingInvitationTest without mixing two fixtures in one suite.
TEST(IncomingInvitationTest, AnInvitationTheGroupProtocolAnsweredItselfIsNotShown)
{
    Sent sent;
    IncomingInvitations invitations([&sent](const RefPtr<Event>& e) { sent(e); }, nullptr);
    GcpJoinIndicationEvent indication(5, Endpoint("127.0.0.1", 5540));
    // The flag marks an invitation already answered by the group protocol. It is not stored and
    // nothing is sent, or the inviter would get a second answer.
    indication.compatibleFlag = 0;
    invitations.OnIndication(indication, "x", 0, Clock::now());
    EXPECT_EQ(invitations.GetCount(), 0u);
    EXPECT_TRUE(sent.events.empty());
}

// NextToAsk gives the join id of an invitation still to be put to the user, and 0 when there is
// none. Setting 5 aside takes it out of the asking but not out of the count, so after 6 is
// declined the two answers differ: 0 to ask, 1 kept.
TEST(IncomingInvitationTest, TwoInvitationsAreAskedOneAfterTheOther)
{
    // No finished callback is given, and Ignore and Decline below must work without it.
    IncomingInvitations invitations([](const RefPtr<Event>&) {}, nullptr);
    const Clock::time_point now = Clock::now();
    invitations.OnIndication(GcpJoinIndicationEvent(5, Endpoint("127.0.0.1", 5540)), "a", 0, now);
    invitations.OnIndication(GcpJoinIndicationEvent(6, Endpoint("127.0.0.1", 5541)), "b", 0, now);
    EXPECT_EQ(invitations.NextToAsk(), 5u);
    invitations.Ignore(5, 30, now);
    EXPECT_EQ(invitations.NextToAsk(), 6u) << "a set-aside invitation is not asked again";
    invitations.Decline(6);
    EXPECT_EQ(invitations.NextToAsk(), 0u);
    EXPECT_EQ(invitations.GetCount(), 1u) << "the set-aside one waits for its deadline";
}

TEST(IncomingInvitationTest, TheInvitersNameAndTitleAreMadeSafe)
{
    IncomingInvitations invitations([](const RefPtr<Event>&) {}, nullptr);
    GcpJoinIndicationEvent indication(5, Endpoint("127.0.0.1", 5540));
    indication.title = "T\r\n\x07itle";
    // The two escape sequences lose their control bytes only, which leaves "Ma]0;xllory"; the 500
    // letters after it push the name over the cap.
    invitations.OnIndication(indication, "Ma\x1b]0;x\x07llory" + std::string(500, 'y'), 0, Clock::now());
    const IncomingInvitations::Invitation* shown = invitations.Find(5);
    // Find gives null for an unknown id, so the test has to stop here before the pointer is used.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Title");
    EXPECT_EQ(shown->inviterName.substr(0, 10), "Ma]0;xllor");
    // The name is plain ASCII by now, so its size in bytes equals its number of characters.
    EXPECT_EQ(shown->inviterName.size(), kMaxPeerNameChars);
    EXPECT_EQ(shown->inviterAddress, "127.0.0.1:5540");
}

// The join id in gcpUserIndex is the key for every later call, while host and port together decide
// whether an address is waiting already. That is why b, a copy of a, is accepted once its port
// differs.
TEST(WaitingResponseModelTest, AnswersWithdrawalAndTheNextSeries)
{
    Sent sent;
    WaitingResponseModel waiting([&sent](const RefPtr<Event>& e) { sent(e); });
    Participant a;
    a.hostAddress = "127.0.0.1";
    a.port = 5540;
    a.gcpUserIndex = 1;
    Participant b = a;
    b.port = 5541;
    b.gcpUserIndex = 2;
    ASSERT_TRUE(waiting.AddParticipant(a));
    EXPECT_FALSE(waiting.AddParticipant(a)) << "the same address and port wait already";
    ASSERT_TRUE(waiting.AddParticipant(b));

    // The refusal text comes from the peer, so it is cleaned before it is stored: the line break
    // and the escape byte go, "[2J" stays.
    waiting.OnRefused(1, 42, "busy\n\x1b[2Jnow");
    EXPECT_EQ(waiting.Find(1)->state, Participant::Refused);
    EXPECT_EQ(waiting.Find(1)->responseCode, 42);
    EXPECT_EQ(waiting.Find(1)->reasonText, "busy[2Jnow");
    EXPECT_TRUE(waiting.Withdraw(2));
    EXPECT_FALSE(waiting.Withdraw(2)) << "withdrawn once";
    EXPECT_FALSE(waiting.Withdraw(1)) << "answered already";
    // Three calls to Withdraw, but only the one for an invitee still waiting sends an event.
    EXPECT_EQ(sent.events, std::vector<std::string>{"withdraw:22"});

    // Nobody waits any more: the next invitee starts a new list.
    Participant c = a;
    // This has the same address and port as a, which was refused. It is accepted because neither
    // earlier entry waits any more, and the list then holds this one alone.
    c.gcpUserIndex = 3;
    ASSERT_TRUE(waiting.AddParticipant(c));
    EXPECT_EQ(waiting.GetParticipants().size(), 1u);
    waiting.OnJoined(3);
    EXPECT_EQ(waiting.Find(3)->state, Participant::Joined);
    // The text is a key for translation; 20 is also the code sent when an incoming invitation runs
    // out.
    EXPECT_EQ(WaitingResponseModel::ReasonKey(20), "Rejected Invitation - Invitation timer has expired!");
}

TEST(IncomingInvitationTest, TheUsersAnswersAreLoggedByTheirKeys)
{
    // Decline and Ignore each write their event-log line (also when the behaviour answers);
    // accepting, a withdrawal and the deadline write none.
    const struct
    {
        int behaviour;
        Action::Kind action;
        // What arrives is the untranslated key, so the semicolon belongs to it.
        std::vector<std::string> lines;
    } cases[] = {
        {IncomingInvitations::Ask, Action::Decline, {"Reject invitation;"}},
        {IncomingInvitations::Ask, Action::Ignore, {"Ignore invitation"}},
        {IncomingInvitations::Ask, Action::Accept, {}},
        {IncomingInvitations::Ask, Action::Withdrawn, {}},
        {IncomingInvitations::Ask, Action::Tick, {}},
        {IncomingInvitations::RejectAutomatically, Action::Tick, {"Reject invitation;"}},
        {IncomingInvitations::IgnoreAutomatically, Action::Tick, {"Ignore invitation"}},
    };
    for (const auto& c : cases)
    {
        Sent sent;
        std::vector<std::string> lines;
        IncomingInvitations invitations([&sent](const RefPtr<Event>& e) { sent(e); },
                                        [](bool, const std::string&, const std::string&) {});
        // Set before the indication arrives, so that a line written while an automatic behaviour
        // handles it is caught as well.
        invitations.SetEventLine([&lines](const std::string& key) { lines.push_back(key); });
        const Clock::time_point start = Clock::now();
        invitations.OnIndication(GcpJoinIndicationEvent(77, Endpoint("127.0.0.1", 5540)), "Inviter",
                                 c.behaviour, start);
        switch (c.action)
        {
        case Action::Decline:
            invitations.Decline(77);
            break;
        case Action::Ignore:
            invitations.Ignore(77, -1, start);
            break;
        case Action::Accept:
            invitations.Accept(77);
            break;
        case Action::Withdrawn:
            invitations.Withdrawn(77);
            break;
        // Tick rows land here: the user does nothing, and only the closing tick after an hour
        // follows. With Ask this shows that a deadline writes no line; with the automatic
        // behaviours the line can only come from the behaviour.
        default:
            break;
        }
        invitations.Tick(start + std::chrono::hours(1));
        EXPECT_EQ(lines, c.lines) << c.behaviour << " " << c.action;
    }
}

// An entry is named by its nickname, or by host and port when it has none. The name given on
// joining then takes over, whereas a failure leaves the name alone and fills reasonText.
TEST(WaitingResponseModelTest, AJoinedInviteeIsNamedByItsDisplayNameAndAFailureByItsText)
{
    Sent sent;
    WaitingResponseModel waiting([&sent](const RefPtr<Event>& e) { sent(e); });
    Participant byAddress;
    byAddress.hostAddress = "198.18.0.22";
    byAddress.port = 5530;
    byAddress.gcpUserIndex = 1;
    Participant contact = byAddress;
    // Without another port this copy would be refused as an address already waiting.
    contact.port = 5531;
    contact.gcpUserIndex = 2;
    contact.nickname = "Bea L.";
    ASSERT_TRUE(waiting.AddParticipant(byAddress));
    ASSERT_TRUE(waiting.AddParticipant(contact));
    EXPECT_EQ(WaitingResponseModel::NameOf(*waiting.Find(1)), "198.18.0.22:5530");
    EXPECT_EQ(WaitingResponseModel::NameOf(*waiting.Find(2)), "Bea L.");

    // Once joined, the member's own display name (made safe) names the entry.
    waiting.OnJoined(1, "Node\x1b n4");
    EXPECT_EQ(waiting.Find(1)->state, Participant::Joined);
    EXPECT_EQ(WaitingResponseModel::NameOf(*waiting.Find(1)), "Node n4");
    // A join that could not reach every member shows its text.
    waiting.OnFailed(2, "Cannot join");
    EXPECT_EQ(waiting.Find(2)->state, Participant::Failed);
    EXPECT_EQ(waiting.Find(2)->reasonText, "Cannot join");
    EXPECT_EQ(WaitingResponseModel::NameOf(*waiting.Find(2)), "Bea L.");
}

TEST(WaitingResponseModelTest, AFailedJoinNamesTheMembersNotReachedOrNone)
{
    // The angle brackets show that a text went through translation as one whole sentence with its
    // markers, rather than being put together from pieces.
    const auto tr = [](const std::string& key) { return "<" + key + ">"; };
    const WaitingResponseModel::FailureTexts some =
        WaitingResponseModel::JoinFailureTexts("Bea %s", "Ann, Cid", tr);
    EXPECT_EQ(some.entry,
              "<Cannot establish connection to Ann, Cid because of symmetric NAT, blocking firewall or "
              "severed network link.>");
    // The invitee's name is never searched for markers: the members' names follow it as they are.
    EXPECT_EQ(some.logLine,
              "<Bea %s cannot establish connection to Ann, Cid because of symmetric NAT, blocking "
              "firewall or severed network link.>");
    // Without a name, never an empty list of names.
    const WaitingResponseModel::FailureTexts none = WaitingResponseModel::JoinFailureTexts("Bea", "", tr);
    EXPECT_EQ(none.entry,
              "<Cannot join because of symmetric NAT, blocking firewall or severed network link.>");
    EXPECT_EQ(none.logLine,
              "<Bea cannot join because of symmetric NAT, blocking firewall or severed network link.>");
    // Markers are filled from left to right and inserted text is not searched again, so the "%d"
    // inside the first value stays and "3" goes to the marker at the end. A "%d" takes its value
    // as text, like "%s".
    EXPECT_EQ(FillPlaceholders("%s (%s) - %d", {"a%d", "b", "3"}), "a%d (b) - 3");
    // Values left over when the markers run out are dropped.
    EXPECT_EQ(FillPlaceholders("%s only", {"x", "unused"}), "x only");
}

// A SIP entry has an address but no join id, so calls that go by join id must pass it by. Find(0)
// gives null although the entry is listed: 0 is no key.
TEST(WaitingResponseModelTest, ASipCallIsListedOnceAndNeverCountsAsWaiting)
{
    Sent sent;
    WaitingResponseModel waiting([&sent](const RefPtr<Event>& e) { sent(e); });
    Participant sip;
    sip.hostAddress = "sip:bob@example.org";
    ASSERT_TRUE(waiting.AddSipParticipant(sip));
    // The same address is refused a second time even though the entry never counts as waiting, so
    // the check cannot rest on that state.
    EXPECT_FALSE(waiting.AddSipParticipant(sip));
    EXPECT_EQ(waiting.CountWaiting(), 0) << "no answer comes back for it here";
    EXPECT_FALSE(waiting.Withdraw(0)) << "a SIP call has no join id to withdraw";
    EXPECT_EQ(waiting.Find(0), nullptr);
    EXPECT_TRUE(sent.events.empty());
}

TEST(InviteAddressTest, HostAndPortWithTheDefaultPort)
{
    struct Case
    {
        const char* text;
        const char* host;
        uint16_t port;
        // Whether the host may be given to a name look-up. An empty host, a blank inside it or a
        // byte outside ASCII makes it false; the host text itself is still returned as typed.
        bool lookable;
    };
    // Blanks around host and port are trimmed. A port that is missing, 0, not a number or above
    // 65535, such as 70000, falls back to 5530 and does not make the address invalid.
    const Case cases[] = {
        {"example.org", "example.org", 5530, true},
        {"example.org:5531", "example.org", 5531, true},
        {" 10.0.0.1 : 6000 ", "10.0.0.1", 6000, true},
        {"host:0", "host", 5530, true},
        {"host:abc", "host", 5530, true},
        {"host:70000", "host", 5530, true},
        {"host:", "host", 5530, true},
        {"", "", 5530, false},
        {"h\xc3\xa4st", "h\xc3\xa4st", 5530, false},
        {"two words", "two words", 5530, false},
    };
    for (const Case& c : cases)
    {
        const InviteAddress parsed = ParseInviteAddress(c.text);
        EXPECT_EQ(parsed.host, c.host) << c.text;
        EXPECT_EQ(parsed.port, c.port) << c.text;
        EXPECT_EQ(parsed.lookable, c.lookable) << c.text;
    }
}

TEST(InviteAddressTest, InvitationsToTheOwnClientAreToldApart)
{
    OwnAddresses own;
    own.publicAddress = Endpoint("203.0.113.5", 40000);
    own.localAddress = Endpoint("192.168.1.20", 5530);
    own.ownPort = 5530;
    struct Case
    {
        const char* text;
        const char* resolved;
        bool self;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1", true},           {" LocalHost :5530", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},           {"127.1.2.3:5530", "127.1.2.3", true},
        {"127.0.0.1:5531", "127.0.0.1", false},     {"localhost:5531", "127.0.0.1", false},
        {"192.168.1.20", "192.168.1.20", true},     {"192.168.1.20:5531", "192.168.1.20", false},
        {"203.0.113.5:40000", "203.0.113.5", true}, {"203.0.113.5", "203.0.113.5", false},
        {"peer.example", "198.51.100.7", false},
    };
    for (const Case& c : cases)
    {
        // The resolved address takes the port parsed from the text, so a row gives only the IP
        // address that a look-up would return.
        const InviteAddress parsed = ParseInviteAddress(c.text);
        EXPECT_EQ(IsSelfInvitation(parsed, Endpoint(c.resolved, parsed.port), own), c.self) << c.text;
    }
    // Blanks and letter case are evened out in the second address only; the first has to be in
    // lower case already, as the last of these checks shows. With false as the third argument even
    // equal addresses do not match.
    EXPECT_TRUE(IsOwnSipAddress("me@sip.example", "  Me@SIP.example ", true));
    EXPECT_FALSE(IsOwnSipAddress("me@sip.example", "me@sip.example", false));
    EXPECT_FALSE(IsOwnSipAddress("Me@sip.example", "me@sip.example", true));
}

TEST(PeerTextTest, ControlCharactersGoBadBytesShowAndTheLengthIsCapped)
{
    struct Case
    {
        std::string in;
        size_t cap;
        std::string out;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x7fd"
    // would be read as one escape.
    const Case cases[] = {
        {"plain", 10, "plain"},
        {"a\tb\nc\x7f"
         "d",
         10, "abcd"},
        {"\xc2\x85x", 10, "x"}, // C1 NEL
        {"\xff\xfe"
         "ok",
         10, "??ok"}, // not UTF-8
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\xa4\xc3\xb6"},
        {"%s%n%x", 10, "%s%n%x"}, // shown as text, never a format
        {"\xe2\x82", 10, "??"},   // cut sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizePeerText(c.in, c.cap), c.out) << c.in;
    // The marker inside the inserted name is not filled again, so a peer called "%s" is shown by
    // just that name.
    EXPECT_EQ(FillPlaceholder("%s joined conference", "%s"), "%s joined conference");
}

// A name such as "Anna<RLO>txt.exe" would show as "Annaexe.txt": every bidirectional
// formatting character is dropped, its neighbours in the ranges stay.
TEST(PeerTextTest, BidirectionalControlsAreDropped)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // Two ranges are dropped, U+202A to U+202E and U+2066 to U+2069, besides the marks U+200E and
    // U+200F. The characters right beside them are tested as staying, so a range widened by one at
    // those ends would fail. Hebrew letters stay because their direction belongs to the text and
    // is not a formatting character.
    const Case cases[] = {
        {"Anna\xE2\x80\xAEtxt.exe", "Annatxt.exe"}, // U+202E right-to-left override
        {"\xE2\x80\xAA"
         "a"
         "\xE2\x80\xAB"
         "b"
         "\xE2\x80\xAC",
         "ab"},                   // U+202A, U+202B, U+202C
        {"x\xE2\x80\xADy", "xy"}, // U+202D left-to-right override
        {"\xE2\x81\xA6"
         "a"
         "\xE2\x81\xA7"
         "b"
         "\xE2\x81\xA8"
         "c"
         "\xE2\x81\xA9",
         "abc"},                                                                  // isolates
        {"l\xE2\x80\x8Er\xE2\x80\x8F", "lr"},                                     // U+200E, U+200F marks
        {"z\xE2\x80\x8Dj", "z\xE2\x80\x8Dj"},                                     // U+200D joiner stays
        {"p\xE2\x80\xA9q", "p\xE2\x80\xA9q"},                                     // U+2029 stays
        {"\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xAA"},                 // U+2065, U+206A stay
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}, // Hebrew letters stay
    };
    // The cap of 64 is longer than any of these inputs, so every difference comes from dropped
    // characters and none from cutting.
    for (const Case& c : cases)
        EXPECT_EQ(SanitizePeerText(c.in, 64), c.out) << c.in;
    // A dropped character does not count against the cap.
    EXPECT_EQ(SanitizePeerText("\xE2\x80\xAE\xE2\x80\xAE"
                               "abc",
                               3),
              "abc");
}

} // namespace
