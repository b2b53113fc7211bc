// Guards the answers a real registrar will not give, with sipp and scripted sockets: a
// registrar that never answers, a 401 on a refresh, 407 twice to an INVITE, a proxy beside
// the registrar, INVITEs for other users or without candidates, a repeated INVITE, the
// keep-alive, unusable accounts, own candidate lists that do not fit, a call without any
// answer, and the unregister at shut-down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "base/timer/timer.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"
#include "mods/ice/ice_my_candidate_list.h"
#include "sip_harness.h"
#include "sip_peers.h"
#include "support/client_pieces.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

constexpr int kEventMs = 8000;

void SetOwnCandidates(int count)
{
    IceMyCandidateList& own = IceMyCandidateList::GetInstance();
    own.Clear();
    for (int i = 0; i < count; ++i)
    {
        const sockaddr_in endpoint = Loopback(static_cast<uint16_t>(5000 + i), 0x0A000001 + i);
        own.AddHostCandidate(IceCandidate(endpoint, std::to_string(i + 1),
                                          2130706431u - static_cast<uint32_t>(i), "host", endpoint, 1));
    }
}

SipUserInfo Account(const std::string& user, uint16_t port, const std::string& registrar = "127.0.0.1",
                    const std::string& proxy = "")
{
    return TestAccount(user, "pw", port, registrar, proxy);
}

IceCandidateList CandidatesOf(int count)
{
    IceCandidateList list;
    list.SetListId(0xCA201);
    for (int i = 0; i < count; ++i)
    {
        const sockaddr_in endpoint = Loopback(static_cast<uint16_t>(6000 + i), 0x0A000003);
        list.AddCandidate(IceCandidate(endpoint, std::to_string(i + 1), 100, "host", endpoint, 1));
    }
    return list;
}

std::string FirstLine(const std::string& message)
{
    return message.substr(0, message.find("\r\n"));
}

std::string Body(const std::string& message)
{
    const size_t at = message.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : message.substr(at + 4);
}

// An INVITE to the client from a server socket: for user, with body and content type.
std::string InviteFor(const std::string& user, uint16_t clientPort, uint16_t serverPort,
                      const std::string& branch, const std::string& callId, const std::string& contentType,
                      const std::string& body)
{
    std::string invite = "INVITE sip:" + user + "@127.0.0.1:" + std::to_string(clientPort) +
                         " SIP/2.0\r\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:" +
                         std::to_string(serverPort) + ";branch=z9hG4bK" + branch +
                         "\r\nFrom: <sip:carol@127.0.0.1>;tag=c1\r\nTo: <sip:" + user +
                         "@127.0.0.1>\r\n"
                         "Call-ID: " +
                         callId + "\r\nCSeq: 1 INVITE\r\nMax-Forwards: 69\r\n";
    if (!contentType.empty())
        invite += "Content-Type: " + contentType + "\r\n";
    return invite + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class SipScenarioTest : public ::testing::Test
{
protected:
    void StartClient(const Sip::Timing& timing = Sip::Timing())
    {
        ASSERT_TRUE(client.Start(timing));
        SetOwnCandidates(1);
    }

    // Plays a registrar that accepts the first REGISTER at once.
    void RegisterAt(SipServerSocket& registrar, const SipUserInfo& account, std::string* request = nullptr)
    {
        client.Send(new SetSipUserInfoEvent(account));
        std::string text;
        uint16_t from = 0;
        ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs, &from));
        ASSERT_EQ(text.rfind("REGISTER ", 0), 0u) << text;
        registrar.SendTo(SipResponse(text, 200, "OK"), from);
        RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
        ASSERT_TRUE(response);
        ASSERT_EQ(AsRegister(response)->result, 200);
        if (request)
            *request = text;
    }

    TempDir dir;
    SipHarness client;
};

TEST_F(SipScenarioTest, ARegistrarThatNeverAnswersEndsInTheTimeOutResult)
{
    StartClient();
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    const uint32_t startMs = GetTimeMs();
    client.Send(new SetSipUserInfoEvent(Account("alice", registrar.Port())));
    std::vector<std::string> requests;
    std::vector<int32_t> atMs;
    std::string text;
    while (requests.size() < 6 && registrar.ReceiveMessage(text, 5000))
    {
        requests.push_back(text);
        atMs.push_back(TimeDiffMs(GetTimeMs(), startMs));
    }
    // The first request and four resends, about 3 s apart, all the same request.
    ASSERT_EQ(requests.size(), 5u);
    for (size_t i = 1; i < requests.size(); ++i)
    {
        EXPECT_EQ(requests[i], requests[0]);
        EXPECT_GE(atMs[i] - atMs[i - 1], 2900) << i;
        EXPECT_LE(atMs[i] - atMs[i - 1], 3600) << i;
    }
    RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, 2000);
    ASSERT_TRUE(response);
    EXPECT_EQ(AsRegister(response)->result, 1);
    EXPECT_GE(TimeDiffMs(GetTimeMs(), startMs), 14900);
}

// A registrar that accepts, then challenges the refresh (qop="auth"), checks the answer and
// accepts it.
const char* kChallengeOnRefresh = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="challenge the refresh">
  <recv request="REGISTER"/>
  <send><![CDATA[
SIP/2.0 401 Unauthorized
[last_Via:]
[last_From:]
[last_To:];tag=reg401
[last_Call-ID:]
[last_CSeq:]
WWW-Authenticate: Digest realm="127.0.0.1", nonce="4c5d6e7f8091", qop="auth"
Content-Length: 0

]]></send>
  <recv request="REGISTER">
    <action>
      <verifyauth assign_to="valid" username="alice" password="pw"/>
    </action>
  </recv>
  <nop hide="true" test="valid" next="accept"/>
  <send next="end"><![CDATA[
SIP/2.0 403 Wrong Credentials
[last_Via:]
[last_From:]
[last_To:];tag=reg403
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <label id="accept"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=reg200
[last_Call-ID:]
[last_CSeq:]
[last_Contact:]
Content-Length: 0

]]></send>
  <label id="end"/>
</scenario>
)";

TEST_F(SipScenarioTest, A401OnTheRefreshIsAnsweredWithANewAuthorisedRequest)
{
    StartClient();
    const uint16_t port = ReserveUdpPort();
    SipUserInfo account = Account("alice", port);
    account.SetRegistrationTimeS(30);
    account.SetRefreshTimeS(1);
    std::string first;
    {
        SipServerSocket registrar("127.0.0.1", port);
        ASSERT_TRUE(registrar.IsOpen());
        RegisterAt(registrar, account, &first);
    }
    Sipp sipp(dir, "registrar");
    ASSERT_TRUE(sipp.Start(kChallengeOnRefresh, "", {}, port));
    RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
    ASSERT_TRUE(response) << sipp.Output();
    EXPECT_EQ(AsRegister(response)->result, 200) << sipp.Output() << sipp.MessageLog();
    ASSERT_EQ(sipp.Wait(kEventMs), 0) << sipp.Output();

    const auto registers = SippMessages(sipp.MessageLog(), "REGISTER ");
    ASSERT_EQ(registers.size(), 2u) << sipp.MessageLog();
    const std::string& refresh = registers[0];
    const std::string& authorised = registers[1];
    // The refresh is a new registration; the authorised request a new transaction of it.
    EXPECT_NE(HeaderValue(refresh, "Call-ID"), HeaderValue(first, "Call-ID"));
    EXPECT_EQ(HeaderValue(refresh, "CSeq"), "1 REGISTER");
    EXPECT_EQ(HeaderValue(authorised, "CSeq"), "2 REGISTER");
    EXPECT_EQ(HeaderValue(authorised, "Call-ID"), HeaderValue(refresh, "Call-ID"));
    EXPECT_NE(ViaParameter(authorised, "branch"), ViaParameter(refresh, "branch"));
    EXPECT_EQ(ViaParameter(authorised, "branch").rfind("z9hG4bK", 0), 0u);
    EXPECT_EQ(HeaderValue(authorised, "To").find("tag="), std::string::npos) << authorised;
    EXPECT_EQ(HeaderValue(authorised, "Authorization").rfind("Digest username=\"alice\"", 0), 0u)
        << authorised;
    EXPECT_EQ(HeaderValue(authorised, "Expires"), "30");
}

// Accepts the REGISTER; answers the INVITE and its authorised copy with 407.
const char* kProxyChallengesTwice = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="proxy challenge">
  <recv request="INVITE"/>
  <send><![CDATA[
SIP/2.0 407 Proxy Authentication Required
[last_Via:]
[last_From:]
[last_To:];tag=p1
[last_Call-ID:]
[last_CSeq:]
Proxy-Authenticate: Digest realm="proxy", nonce="a1b2c3d4", qop="auth"
Content-Length: 0

]]></send>
  <recv request="ACK"/>
  <recv request="INVITE">
    <action>
      <ereg regexp="^ *2 INVITE$" search_in="hdr" header="CSeq:" check_it="true" assign_to="cseq"/>
      <ereg regexp="^ *Digest username=.alice." search_in="hdr" header="Proxy-Authorization:" check_it="true" assign_to="auth"/>
    </action>
  </recv>
  <Reference variables="cseq,auth"/>
  <send><![CDATA[
SIP/2.0 407 Proxy Authentication Required
[last_Via:]
[last_From:]
[last_To:];tag=p2
[last_Call-ID:]
[last_CSeq:]
Proxy-Authenticate: Digest realm="proxy", nonce="e5f6a7b8"
Content-Length: 0

]]></send>
  <recv request="ACK"/>
</scenario>
)";

TEST_F(SipScenarioTest, A407TwiceGivesOneAuthorisedInviteThenTheFailure)
{
    StartClient();
    const uint16_t port = ReserveUdpPort();
    {
        SipServerSocket registrar("127.0.0.1", port);
        ASSERT_TRUE(registrar.IsOpen());
        RegisterAt(registrar, Account("alice", port));
    }
    Sipp sipp(dir, "proxy");
    ASSERT_TRUE(sipp.Start(kProxyChallengesTwice, "", {}, port));
    client.Call("sip:bob@127.0.0.1", 21);
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result) << sipp.Output();
    EXPECT_EQ(AsCall(result)->contactId, 21);
    EXPECT_EQ(AsCall(result)->result, 407);
    EXPECT_EQ(AsCall(result)->text, "Proxy Authentication Required");
    EXPECT_EQ(sipp.Wait(kEventMs), 0) << sipp.Output() << sipp.MessageLog();
    const auto invites = SippMessages(sipp.MessageLog(), "INVITE ");
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_NE(ViaParameter(invites[1], "branch"), ViaParameter(invites[0], "branch"));
    EXPECT_EQ(ViaParameter(invites[1], "branch").rfind("z9hG4bK21", 0), 0u);
    EXPECT_EQ(HeaderValue(invites[1], "Call-ID"), HeaderValue(invites[0], "Call-ID"));
}

TEST_F(SipScenarioTest, WithAProxyCallsAndAnswersGoThereAndRegistrationsToTheRegistrar)
{
    StartClient();
    const uint16_t port = ReserveUdpPort();
    SipServerSocket registrar("127.0.0.1", port);
    SipServerSocket proxy("127.0.0.2", port);
    ASSERT_TRUE(registrar.IsOpen());
    ASSERT_TRUE(proxy.IsOpen());
    RegisterAt(registrar, Account("alice", port, "127.0.0.1", "127.0.0.2"));

    client.Call("sip:bob@127.0.0.1", 5);
    std::string text;
    ASSERT_TRUE(proxy.ReceiveMessage(text, kEventMs));
    EXPECT_EQ(FirstLine(text), "INVITE sip:bob@127.0.0.1;method=INVITE SIP/2.0");

    // An INVITE from the proxy is answered, and the answer goes to the proxy.
    const std::string body = BuildPayloadBody(IceMyCandidateList::GetInstance().GetCopy(), 1024);
    proxy.SendTo(
        InviteFor("alice", client.Port(), port, "px1", "px1@127.0.0.2", kSipPayloadContentType, body),
        client.Port());
    ASSERT_TRUE(proxy.ReceiveMessage(text, kEventMs));
    EXPECT_EQ(FirstLine(text), "SIP/2.0 200 OK");
    EXPECT_EQ(HeaderValue(text, "Call-ID"), "px1@127.0.0.2");
}

TEST_F(SipScenarioTest, AnswersOnlyInvitesForTheOwnUserWithCandidatesAndEachOnlyOnce)
{
    StartClient();
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    RegisterAt(registrar, Account("alice", registrar.Port()));
    const std::string body = BuildPayloadBody(IceMyCandidateList::GetInstance().GetCopy(), 1024);
    const uint16_t port = client.Port();
    const uint16_t server = registrar.Port();
    // Not for the own user, and without the content type: no answer. Then a proper one, and
    // the same INVITE again (a retransmission, same branch): answered once.
    registrar.SendTo(InviteFor("mallory", port, server, "m1", "m1@x", kSipPayloadContentType, body), port);
    registrar.SendTo(InviteFor("alice", port, server, "n1", "n1@x", "", body), port);
    registrar.SendTo(InviteFor("alice", port, server, "n2", "n2@x", "application/sdp", body), port);
    const std::string good = InviteFor("alice", port, server, "g1", "g1@x", kSipPayloadContentType, body);
    registrar.SendTo(good, port);
    registrar.SendTo(good, port);
    registrar.SendTo(InviteFor("alice", port, server, "g2", "g2@x", kSipPayloadContentType, body), port);

    std::string text;
    ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs));
    EXPECT_EQ(FirstLine(text), "SIP/2.0 200 OK");
    EXPECT_EQ(HeaderValue(text, "Call-ID"), "g1@x");
    EXPECT_EQ(HeaderValue(text, "Content-Type"), "application/VORLAN");
    EXPECT_NE(HeaderValue(text, "To").find(";tag="), std::string::npos);
    EXPECT_EQ(HeaderValue(text, "Contact"), "<sip:alice@127.0.0.1:" + std::to_string(port) + ">");
    SipPayloadOk payload;
    std::string why;
    const std::string letters = Body(text);
    ASSERT_TRUE(ReadPayloadBody(letters.data(), letters.size(), payload, why)) << why;
    EXPECT_EQ(payload.GetCandidates().GetListId(), IceMyCandidateList::GetInstance().GetListId());

    ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs));
    EXPECT_EQ(HeaderValue(text, "Call-ID"), "g2@x"); // the repeated INVITE got no second answer
    ASSERT_TRUE(client.events.Next(EventId::SipReturnedCandidates, kEventMs));
    ASSERT_TRUE(client.events.Next(EventId::SipReturnedCandidates, kEventMs));
    EXPECT_EQ(client.events.Count(EventId::SipReturnedCandidates), 0u);
}

TEST_F(SipScenarioTest, OwnCandidatesThatDoNotFitAreCutToWhatFits)
{
    StartClient();
    SetOwnCandidates(60);
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    RegisterAt(registrar, Account("alice", registrar.Port()));

    client.Call("sip:bob@127.0.0.1", 2);
    std::string invite;
    ASSERT_TRUE(registrar.ReceiveMessage(invite, kEventMs));
    ASSERT_EQ(invite.rfind("INVITE ", 0), 0u);
    SipPayloadInvite sent;
    std::string why;
    std::string letters = Body(invite);
    ASSERT_TRUE(ReadPayloadBody(letters.data(), letters.size(), sent, why)) << why;
    const int inInvite = sent.GetCandidates().GetCount();
    EXPECT_GT(inInvite, 0);
    EXPECT_LT(inInvite, 60);
    EXPECT_LE(letters.size(), 2048u);
    // The most preferred ones are kept.
    EXPECT_TRUE(sent.GetCandidates().GetCandidate(0).IsEqual(
        IceMyCandidateList::GetInstance().GetCopy().GetCandidate(0)));

    const std::string body = BuildPayloadBody(CandidatesOf(1), 1024);
    registrar.SendTo(
        InviteFor("alice", client.Port(), registrar.Port(), "c1", "c1@x", kSipPayloadContentType, body),
        client.Port());
    std::string answer;
    ASSERT_TRUE(registrar.ReceiveMessage(answer, kEventMs));
    ASSERT_EQ(FirstLine(answer), "SIP/2.0 200 OK") << answer;
    SipPayloadOk answered;
    letters = Body(answer);
    ASSERT_TRUE(ReadPayloadBody(letters.data(), letters.size(), answered, why)) << why;
    EXPECT_GT(answered.GetCandidates().GetCount(), 0);
    EXPECT_LT(answered.GetCandidates().GetCount(), inInvite);
    EXPECT_LE(letters.size(), 1024u);
}

TEST_F(SipScenarioTest, UnusableAccountsFailWithoutSendingAnything)
{
    StartClient();
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    const struct
    {
        const char* address;
        const char* user;
        const char* registrar;
        int32_t result;
    } cases[] = {
        {"sip:", "alice", "127.0.0.1", 0},
        {"", "alice", "127.0.0.1", 0},
        {"mailto:alice@127.0.0.1", "alice", "127.0.0.1", 0},
        {"sip:al ice@127.0.0.1", "al ice", "127.0.0.1", 0},
        {"sip:alice@127.0.0.1", "alice", "r\xc3\xa9gistrar", 2},
        {"sip:alice@127.0.0.1", "alice", "", 2},
    };
    for (const auto& c : cases)
    {
        SipUserInfo account = Account(c.user, registrar.Port(), c.registrar);
        account.SetSipAddress(c.address);
        client.Send(new SetSipUserInfoEvent(account));
        RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
        ASSERT_TRUE(response) << c.address;
        EXPECT_EQ(AsRegister(response)->result, c.result) << c.address << " / " << c.registrar;
    }
    // The first datagram the registrar sees is the usable account's REGISTER.
    client.Send(new SetSipUserInfoEvent(Account("zoe", registrar.Port())));
    std::string text;
    ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs));
    EXPECT_NE(HeaderValue(text, "From").find("sip:zoe@"), std::string::npos) << text;
}

TEST_F(SipScenarioTest, ACallWithoutAnyAnswerEndsAfterThirtyFiveSeconds)
{
    StartClient();
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    RegisterAt(registrar, Account("alice", registrar.Port()));
    const uint32_t startMs = GetTimeMs();
    client.Call("sip:bob@127.0.0.1", 12);
    std::string invite;
    ASSERT_TRUE(registrar.ReceiveMessage(invite, kEventMs));
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, 40000);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->contactId, 12);
    EXPECT_EQ(AsCall(result)->result, 1);
    const int32_t elapsedMs = TimeDiffMs(GetTimeMs(), startMs);
    EXPECT_GE(elapsedMs, 35000);
    EXPECT_LE(elapsedMs, 37000);
    // The INVITE was never resent.
    std::string more;
    EXPECT_FALSE(registrar.ReceiveMessage(more, 10));
}

TEST_F(SipScenarioTest, ShutDownUnregistersOnlyForItsOwnModuleNumber)
{
    StartClient();
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    std::string first;
    RegisterAt(registrar, Account("alice", registrar.Port()), &first);
    client.Send(new AppTerminateEvent(ModuleNumber::Gcp));
    // Another module's end leaves the module running and registered: a call made after it
    // goes out before any unregister does.
    client.Call("sip:bob@127.0.0.1", 1);
    std::string text;
    ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs));
    EXPECT_EQ(text.rfind("INVITE ", 0), 0u) << text;
    client.Stop();
    do
    {
        ASSERT_TRUE(registrar.ReceiveMessage(text, kEventMs));
    } while (text.rfind("INVITE ", 0) == 0);
    EXPECT_EQ(text.rfind("REGISTER ", 0), 0u);
    EXPECT_EQ(HeaderValue(text, "Expires"), "0");
    EXPECT_EQ(HeaderValue(text, "CSeq"), "2 REGISTER");
    EXPECT_EQ(HeaderValue(text, "Call-ID"), HeaderValue(first, "Call-ID"));
    EXPECT_EQ(HeaderValue(text, "Contact"), HeaderValue(first, "Contact"));
    EXPECT_NE(ViaParameter(text, "branch"), ViaParameter(first, "branch"));
    EXPECT_EQ(HeaderValue(text, "To").find("tag="), std::string::npos);
    EXPECT_EQ(HeaderValue(text, "Max-Forwards"), "70");
    // Exactly one, and nothing after it.
    std::string more;
    EXPECT_FALSE(registrar.ReceiveMessage(more, 10));
}

TEST_F(SipScenarioTest, TheKeepAliveGoesToTheRegistrarUnlessSipIsSwitchedOff)
{
    Sip::Timing timing;
    timing.keepAliveMs = 300;
    const uint32_t startMs = GetTimeMs();
    StartClient(timing);
    SipServerSocket registrar("127.0.0.1", 0);
    ASSERT_TRUE(registrar.IsOpen());
    RegisterAt(registrar, Account("alice", registrar.Port()));
    std::string text;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(registrar.Receive(text, 2000)) << i;
        EXPECT_EQ(text, "\r\n\r\n");
    }
    EXPECT_GE(TimeDiffMs(GetTimeMs(), startMs), 600);

    // "gui/sip/activated" 0 switches it off.
    ASSERT_TRUE(Config::GetInstance()->Load(dir.File("profile.ini")));
    Config::GetInstance()->SetSipActivated(0);
    while (registrar.Receive(text, 0))
    {
    }
    EXPECT_FALSE(registrar.Receive(text, 1000));
    Config::GetInstance()->SetSipActivated(-1);
    EXPECT_TRUE(registrar.Receive(text, 2000));
}

} // namespace
