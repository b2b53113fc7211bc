// Guards registration and calls against a real registrar (kamailio with digest
// authentication on loopback): digest registration and its result, a wrong password, a
// registrar that accepts at once, refreshes, unregistering with Expires 0 (also when it has
// to wait for the socket), calls to registered, unknown, busy and silent callees, answering
// an INVITE that the registrar relays, and hostile datagrams that must change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/timer/timer.h"
#include "mods/ice/ice_events.h"
#include "mods/ice/ice_my_candidate_list.h"
#include "mods/network/network_info.h"
#include "sip_harness.h"
#include "sip_peers.h"
#include "support/log_capture.h"
#include "support/udp_peer.h"
#include "support/wait_until.h"

namespace
{

constexpr int kEventMs = 8000;

IceCandidateList CandidatesAt(uint32_t address, uint16_t port, uint32_t listId)
{
    IceCandidateList list;
    list.SetListId(listId);
    const sockaddr_in endpoint = Loopback(port, address);
    list.AddCandidate(IceCandidate(endpoint, "1", 2130706431u, "host", endpoint, 1));
    return list;
}

std::string PayloadLetters(const IceCandidateList& list)
{
    return BuildPayloadBody(list, 1024);
}

// The own candidates that go into INVITEs and 200 OKs.
void SetOwnCandidates(uint16_t port)
{
    IceMyCandidateList& own = IceMyCandidateList::GetInstance();
    own.Clear();
    const sockaddr_in endpoint = Loopback(port, 0x0A000001);
    own.AddHostCandidate(IceCandidate(endpoint, "1", 2130706431u, "host", endpoint, 1));
}

// A sipp user agent that registers as bob, answering the digest challenge.
const char* kRegisterBob = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="register bob">
  <send retrans="500"><![CDATA[
REGISTER sip:[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/UDP [local_ip]:[local_port];branch=[branch]
From: <sip:bob@127.0.0.1>;tag=[call_number]
To: <sip:bob@127.0.0.1>
Call-ID: [call_id]
CSeq: 1 REGISTER
Contact: <sip:bob@[local_ip]:[local_port]>
Max-Forwards: 70
Expires: 300
Content-Length: 0

]]></send>
  <recv response="401" auth="true"/>
  <send retrans="500"><![CDATA[
REGISTER sip:[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/UDP [local_ip]:[local_port];branch=[branch]
From: <sip:bob@127.0.0.1>;tag=[call_number]
To: <sip:bob@127.0.0.1>
Call-ID: [call_id]
CSeq: 2 REGISTER
Contact: <sip:bob@[local_ip]:[local_port]>
[authentication username=bob password=bobpw]
Max-Forwards: 70
Expires: 300
Content-Length: 0

]]></send>
  <recv response="200"/>
</scenario>
)";

// Bob's side of one call: takes the INVITE, checks that it carries candidates, then answer.
std::string CalleeScenario(const std::string& answer)
{
    return R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="callee">
  <recv request="INVITE">
    <action>
      <ereg regexp="^ *application/VORLAN$" search_in="hdr" header="Content-Type:" check_it="true" assign_to="ct"/>
      <ereg regexp="^[A-P]+$" search_in="body" check_it="true" assign_to="body"/>
      <ereg regexp="^ *-?[0-9]+\.[0-9]{15}@" search_in="hdr" header="Call-ID:" check_it="true" assign_to="cid"/>
    </action>
  </recv>
  <Reference variables="ct,body,cid"/>
)" + answer +
           R"(
</scenario>
)";
}

const char* kAnswerWithCandidates = R"(
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:bob@[local_ip]:[local_port]>
Content-Type: application/VORLAN
Content-Length: [len]

[payload]]]></send>
)";

const char* kAnswerBusy = R"(
  <send><![CDATA[
SIP/2.0 486 Busy Here
[last_Via:]
[last_From:]
[last_To:];tag=[call_number]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <recv request="ACK"/>
)";

class SipRegistrarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kamailio.Start({{"alice", "alicepw"}, {"bob", "bobpw"}})) << kamailio.Log();
    }

    void TearDown() override
    {
        client.Stop();
        if (HasFailure())
            std::fprintf(stderr, "---- kamailio log ----\n%s\n", kamailio.Log().c_str());
    }

    void StartClient(const Sip::Timing& timing = Sip::Timing())
    {
        ASSERT_TRUE(client.Start(timing));
        SetOwnCandidates(client.Port());
    }

    // Registers alice and expects success.
    void RegisterAlice(int32_t timeS = 0, int32_t refreshS = 0)
    {
        client.SetAccount("alice", "alicepw", kamailio.Port(), timeS, refreshS);
        RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
        ASSERT_TRUE(response) << kamailio.Log();
        ASSERT_EQ(AsRegister(response)->result, 200) << kamailio.Log();
    }

    // Registers bob with one sipp run, then starts sipp as bob on the registered port.
    void StartCallee(Sipp& sipp, const std::string& answer, const std::vector<std::string>& extra = {})
    {
        const uint16_t port = ReserveUdpPort();
        Sipp registration(dir, "register-bob");
        ASSERT_TRUE(
            registration.Start(kRegisterBob, "127.0.0.1:" + std::to_string(kamailio.Port()), {}, port));
        ASSERT_EQ(registration.Wait(kEventMs), 0) << registration.Output();
        ASSERT_TRUE(sipp.Start(CalleeScenario(answer), "", extra, port)) << sipp.Output();
    }

    TempDir dir;
    Kamailio kamailio{dir};
    SipHarness client;
};

TEST_F(SipRegistrarTest, RegistersWithDigestAuthenticationAndNeverLogsThePassword)
{
    LogCapture log;
    StartClient();
    client.SetAccount("alice", "alicepw", kamailio.Port());
    RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
    ASSERT_TRUE(response) << kamailio.Log();
    EXPECT_EQ(AsRegister(response)->result, 200);
    EXPECT_EQ(AsRegister(response)->text, "OK");
    EXPECT_FALSE(AsRegister(response)->flag) << kamailio.Log();
    // First without credentials (challenged), then with them and the next CSeq; the
    // registration time of an unset profile value is the default, not 0.
    EXPECT_EQ(kamailio.CountLogLines({"REGISTER user=alice cseq=1 expires=540 auth=<null>"}), 1)
        << kamailio.Log();
    EXPECT_EQ(kamailio.CountLogLines({"REGISTER user=alice cseq=2 expires=540 auth=alice"}), 1)
        << kamailio.Log();
    client.Stop();
    EXPECT_FALSE(log.Contains("alicepw"));
}

TEST_F(SipRegistrarTest, AWrongPasswordEndsWithTheRegistrarsFailure)
{
    StartClient();
    client.SetAccount("alice", "wrong", kamailio.Port());
    RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
    ASSERT_TRUE(response);
    EXPECT_EQ(AsRegister(response)->result, 401);
    EXPECT_EQ(AsRegister(response)->text, "Unauthorized");
    // One authorised try, no more.
    EXPECT_EQ(kamailio.CountLogLines({"REGISTER user=alice"}), 2) << kamailio.Log();
}

TEST_F(SipRegistrarTest, ARegistrarThatAcceptsAtOnceIsReported)
{
    StartClient();
    client.SetAccount("open", "", kamailio.Port());
    RefPtr<Event> response = client.events.Next(EventId::SipRegisterResponse, kEventMs);
    ASSERT_TRUE(response);
    EXPECT_EQ(AsRegister(response)->result, 200);
    EXPECT_EQ(kamailio.CountLogLines({"REGISTER user=open"}), 1);
}

TEST_F(SipRegistrarTest, RefreshesKeepTheBindingAlive)
{
    StartClient();
    RegisterAlice(3, 1);
    // Each refresh is a complete registration that the registrar accepts again.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        RefPtr<Event> again = client.events.Next(EventId::SipRegisterResponse, kEventMs);
        ASSERT_TRUE(again) << "refresh " << refresh;
        EXPECT_EQ(AsRegister(again)->result, 200);
    }
    EXPECT_GE(kamailio.CountLogLines({"REGISTER user=alice cseq=2 expires=3 auth=alice"}), 3)
        << kamailio.Log();
}

TEST_F(SipRegistrarTest, UnregistersWithExpiresZeroAtShutDown)
{
    StartClient();
    RegisterAlice();
    client.Stop();
    ASSERT_TRUE(kamailio.WaitForLogLine({"REGISTER user=alice cseq=3 expires=0"}, kEventMs))
        << kamailio.Log();

    // The binding is gone: the registrar no longer knows alice.
    UdpPeer caller;
    const std::string invite = "INVITE sip:alice@127.0.0.1 SIP/2.0\r\n"
                               "Via: SIP/2.0/UDP 127.0.0.1:" +
                               std::to_string(caller.Port()) +
                               ";branch=z9hG4bK77;rport\r\nFrom: <sip:x@127.0.0.1>;tag=1\r\n"
                               "To: <sip:alice@127.0.0.1>\r\nCall-ID: 77@x\r\nCSeq: 1 INVITE\r\n"
                               "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    caller.SendTo(kamailio.Port(), std::vector<uint8_t>(invite.begin(), invite.end()));
    std::vector<uint8_t> answer;
    ASSERT_TRUE(caller.Receive(answer, kEventMs));
    EXPECT_EQ(std::string(answer.begin(), answer.end()).rfind("SIP/2.0 404", 0), 0u);
}

TEST_F(SipRegistrarTest, AnUnregisterWaitsForTheSocket)
{
    StartClient();
    RegisterAlice();
    client.Send(new CloseNetworkSocketEvent());
    // The unregister is asked for once the socket is closed: asked for before, it goes out
    // at once and is lost with the socket.
    ASSERT_TRUE(WaitUntil([] { return NetworkInfo::GetInstance()->GetPort() == 0; }, kEventMs));
    client.Send(new UnregisterSipEvent());
    // Only once the socket is open again does the unregister go out, from the new port.
    client.Send(OpenNetworkSocketEvent::ForPort(0));
    ASSERT_TRUE(kamailio.WaitForLogLine({"REGISTER user=alice cseq=3 expires=0"}, kEventMs))
        << kamailio.Log();
    EXPECT_EQ(kamailio.CountLogLines({"expires=0"}), 1);
}

TEST_F(SipRegistrarTest, CallsARegisteredCalleeAndReportsTheAddressIceFound)
{
    StartClient();
    RegisterAlice();
    const IceCandidateList bob = CandidatesAt(0x0A000002, 4000, 0xB0B);
    Sipp callee(dir, "callee");
    StartCallee(callee, kAnswerWithCandidates, {"-key", "payload", PayloadLetters(bob)});

    client.Call("sip:bob@127.0.0.1", 17);
    RefPtr<Event> request = client.events.Next(EventId::SipRequestIceIp, kEventMs);
    ASSERT_TRUE(request) << callee.Output() << kamailio.Log();
    const auto* ice = static_cast<const SipRequestIceIpEvent*>(request.Get());
    EXPECT_EQ(ice->requestId, 17);
    ASSERT_EQ(ice->candidates.GetCount(), 1);
    EXPECT_EQ(ice->candidates.GetListId(), 0xB0Bu);
    EXPECT_TRUE(ice->candidates.GetCandidate(0).IsEqual(bob.GetCandidate(0)));
    EXPECT_EQ(client.events.Count(EventId::SipReturnedIp), 0u); // the call waits for ICE

    const sockaddr_in working = Loopback(4000, 0x0A000002);
    client.Send(new IceSipRequestIpResultEvent(17, &working));
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->contactId, 17);
    EXPECT_EQ(AsCall(result)->result, 200);
    EXPECT_EQ(AsCall(result)->address.sin_addr.s_addr, working.sin_addr.s_addr);
    EXPECT_EQ(AsCall(result)->address.sin_port, working.sin_port);
    EXPECT_EQ(callee.Wait(kEventMs), 0) << callee.Output();

    // The INVITE carried the own candidates.
    const auto invites = SippMessages(callee.MessageLog(), "INVITE ");
    ASSERT_EQ(invites.size(), 1u) << callee.MessageLog();
    const std::string body = invites[0].substr(invites[0].find("\n\n") + 2);
    SipPayloadInvite payload;
    std::string why;
    const std::string letters = body.substr(0, body.find_first_not_of("ABCDEFGHIJKLMNOP"));
    ASSERT_TRUE(ReadPayloadBody(letters.data(), letters.size(), payload, why)) << why;
    EXPECT_EQ(payload.GetCandidates().GetListId(), IceMyCandidateList::GetInstance().GetListId());
    EXPECT_EQ(payload.GetCandidates().GetCount(), 1);
    const std::string from = HeaderValue(invites[0], "From");
    ASSERT_NE(from.find(";tag="), std::string::npos) << invites[0];
    EXPECT_EQ(from.find(";tag=17"), from.find(";tag=")) << from;
}

TEST_F(SipRegistrarTest, ACallThatIceCannotCompleteEndsWithResultThree)
{
    StartClient();
    RegisterAlice();
    Sipp callee(dir, "callee");
    StartCallee(callee, kAnswerWithCandidates,
                {"-key", "payload", PayloadLetters(CandidatesAt(0x0A000002, 4000, 0xB0B))});
    client.Call("sip:bob@127.0.0.1", 4);
    ASSERT_TRUE(client.events.Next(EventId::SipRequestIceIp, kEventMs));
    client.Send(new IceSipRequestIpResultEvent(4, nullptr));
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->result, 3);
    // An answer for a call that has ended changes nothing.
    client.Send(new IceSipRequestIpResultEvent(4, nullptr));
    EXPECT_FALSE(client.events.Next(EventId::SipReturnedIp, 300));
}

TEST_F(SipRegistrarTest, AnUnknownCalleeGivesTheRegistrarsFailure)
{
    StartClient();
    RegisterAlice();
    client.Call("sip:nobody@127.0.0.1", -1);
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->contactId, -1);
    EXPECT_EQ(AsCall(result)->result, 404);
    EXPECT_EQ(AsCall(result)->text, "Not Found");
}

TEST_F(SipRegistrarTest, ABusyCalleeGivesItsStatus)
{
    StartClient();
    RegisterAlice();
    Sipp callee(dir, "callee");
    StartCallee(callee, kAnswerBusy);
    client.Call("sip:bob@127.0.0.1", 8);
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result) << callee.Output() << callee.MessageLog();
    EXPECT_EQ(AsCall(result)->contactId, 8);
    EXPECT_EQ(AsCall(result)->result, 486);
    EXPECT_EQ(AsCall(result)->text, "Busy Here");
    EXPECT_EQ(callee.Wait(kEventMs), 0) << callee.Output(); // the failure was acknowledged
}

TEST_F(SipRegistrarTest, ACalleeThatDoesNotAnswerEndsByTheTimeOut)
{
    Sip::Timing timing;
    timing.callTimeoutMs = 1500;
    StartClient(timing);
    RegisterAlice();
    Sipp callee(dir, "callee");
    StartCallee(callee, "");
    const uint32_t startMs = GetTimeMs();
    client.Call("sip:bob@127.0.0.1", 9);
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->contactId, 9);
    EXPECT_EQ(AsCall(result)->result, 1);
    EXPECT_GE(TimeDiffMs(GetTimeMs(), startMs), 1500);
    EXPECT_FALSE(client.events.Next(EventId::SipReturnedIp, 300)); // exactly one result
}

TEST_F(SipRegistrarTest, CallingWhileNotRegisteredFailsAtOnce)
{
    StartClient();
    client.Call("sip:bob@127.0.0.1", 3);
    RefPtr<Event> result = client.events.Next(EventId::SipReturnedIp, kEventMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(AsCall(result)->result, 6);
}

// A sipp caller that sends one INVITE for alice through the registrar, and expects the
// answer when told so.
std::string CallerScenario(const std::string& body, bool expectAnswer)
{
    std::string scenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="caller">
  <send><![CDATA[
INVITE sip:alice@127.0.0.1 SIP/2.0
Via: SIP/2.0/UDP [local_ip]:[local_port];branch=[branch];rport
From: <sip:carol@127.0.0.1>;tag=[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:carol@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/VORLAN
Content-Length: [len]

)" + body + R"(]]></send>
)";
    if (expectAnswer)
    {
        scenario += R"(
  <recv response="100" optional="true"/>
  <recv response="200">
    <action>
      <ereg regexp="^ *application/VORLAN$" search_in="hdr" header="Content-Type:" check_it="true" assign_to="ct"/>
      <ereg regexp="^[A-P]+$" search_in="body" check_it="true" assign_to="body"/>
      <ereg regexp="tag=[0-9]{15}" search_in="hdr" header="To:" check_it="true" assign_to="tag"/>
    </action>
  </recv>
  <Reference variables="ct,body,tag"/>
)";
    }
    return scenario + "</scenario>\n";
}

TEST_F(SipRegistrarTest, AnswersAnInviteTheRegistrarRelaysAndHandsTheCallerToIce)
{
    StartClient();
    RegisterAlice();
    const IceCandidateList carol = CandidatesAt(0x0A000003, 4100, 0xCA201);
    Sipp caller(dir, "caller");
    ASSERT_TRUE(caller.Start(CallerScenario(PayloadLetters(carol), true),
                             "127.0.0.1:" + std::to_string(kamailio.Port()), {}));
    RefPtr<Event> candidates = client.events.Next(EventId::SipReturnedCandidates, kEventMs);
    ASSERT_TRUE(candidates) << kamailio.Log();
    const auto* returned = static_cast<const SipReturnedCandidatesEvent*>(candidates.Get());
    EXPECT_EQ(returned->candidates.GetListId(), 0xCA201u);
    ASSERT_EQ(returned->candidates.GetCount(), 1);
    EXPECT_TRUE(returned->candidates.GetCandidate(0).IsEqual(carol.GetCandidate(0)));
    EXPECT_EQ(caller.Wait(kEventMs), 0) << caller.Output() << caller.MessageLog();
}

TEST_F(SipRegistrarTest, HostileInputIsDroppedWithALogLineAndChangesNothing)
{
    LogCapture log;
    StartClient();
    RegisterAlice();
    UdpPeer attacker;
    const std::vector<std::string> datagrams = {
        std::string("\x00\x01\x02garbage\xff", 11),
        "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:1;branch=z9hG4bK1\r\nFrom: <sip:a@b>;tag=1\r\n"
        "To: <sip:a@b>\r\nCall-ID: 1@b\r\nContent-Length: 0\r\n\r\n", // no CSeq
        "INVITE sip:alice@127.0.0.1 SIP/2.0\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\n"
        "Call-ID: 2@b\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n", // no Via
        "INVITE sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
            std::to_string(attacker.Port()) +
            ";branch=z9hG4bK3\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: 3@b\r\n"
            "CSeq: 1 INVITE\r\nContent-Type: application/VORLAN\r\nContent-Length: 8\r\n\r\nACAAAAAA",
        "\r\n\r\n", // a keep-alive: nothing to report
    };
    for (const std::string& datagram : datagrams)
    {
        attacker.SendTo(client.Port(), std::vector<uint8_t>(datagram.begin(), datagram.end()));
    }
    // Through the registrar: a body far longer than the payload limit, and a candidate count
    // that does not fit the body.
    std::string hugeCount = PayloadLetters(CandidatesAt(0x0A000003, 4100, 1));
    hugeCount.replace(24, 8, "PPPPPPPH"); // count field: 0x7FFFFFFF
    for (const std::string& body : {std::string(5000, 'A'), hugeCount})
    {
        Sipp caller(dir, "hostile");
        ASSERT_TRUE(caller.Start(CallerScenario(body, false), "127.0.0.1:" + std::to_string(kamailio.Port()),
                                 {"-nd"}));
        EXPECT_EQ(caller.Wait(kEventMs), 0) << caller.Output();
    }
    // A proper INVITE after all that is still answered, and it is the only one.
    Sipp caller(dir, "caller");
    ASSERT_TRUE(caller.Start(CallerScenario(PayloadLetters(CandidatesAt(0x0A000003, 4100, 2)), true),
                             "127.0.0.1:" + std::to_string(kamailio.Port()), {}));
    EXPECT_EQ(caller.Wait(kEventMs), 0) << caller.Output();
    ASSERT_TRUE(client.events.Next(EventId::SipReturnedCandidates, kEventMs));
    EXPECT_EQ(client.events.Count(EventId::SipReturnedCandidates), 0u);

    EXPECT_EQ(log.Count("is not a SIP message"), 1u);
    EXPECT_EQ(log.Count("no CSeq"), 1u);
    EXPECT_EQ(log.Count("no Via"), 1u);
    EXPECT_EQ(log.Count("does not come from the registrar or proxy"), 1u);
    EXPECT_EQ(log.Count("longer than 2048"), 1u);
    EXPECT_EQ(log.Count("payload unreadable"), 1u);
    EXPECT_EQ(log.Count("keep"), 0u);
}

} // namespace
