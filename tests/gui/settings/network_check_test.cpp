// The connection check without a window: table cases of probe sequences give the result rows,
// the buttons and what the check returns; a check ends its waiting only once all five probes
// are done; a failed socket during a check reports only the socket; a failing update service
// is asked again at most three times and never after 30 s; an empty STUN list fails STUN and
// NAT at once and never asks its question during a check; outside a check failures raise the
// error window kinds 0-3 (a loopback local address counts as private, so a loopback set-up is
// not told it has no Internet); every final address result starts the NAT test.
#include "gui/settings/network_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds the IPv4 socket address the check receives. The port is converted to network byte order;
// inet_pton already writes the address in that order.
sockaddr_in Address(const char* dotted, uint16_t port = 5530)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted, &address.sin_addr);
    return address;
}

// The ports, recording what the check asked for.
struct Recorder
{
    // Fake clock in milliseconds. It moves only when a test changes it, so time limits are tested
    // without waiting.
    uint32_t now = 1000;
    // The lambdas read this flag and stunEmpty at the moment of the call, while withServices
    // counts only when Ports() runs and must be set before that.
    bool updatesOff = false;
    bool stunEmpty = false;
    bool withServices = true;
    // One entry per port call, in call order. Comparing the whole vector therefore also proves
    // that nothing else was asked for.
    std::vector<std::string> journal;

    // The lambdas capture this, so the recorder has to stay in place and outlive the check that
    // holds the ports. The tests declare it before the check for that order of destruction.
    NetworkCheck::Ports Ports()
    {
        NetworkCheck::Ports ports;
        ports.nowMs = [this] { return now; };
        ports.updateChecksOff = [this] { return updatesOff; };
        ports.stunListEmpty = [this] { return stunEmpty; };
        ports.openSocket = [this] { journal.push_back("open socket"); };
        ports.triggerNatTest = [this] { journal.push_back("nat test"); };
        // Without services these two ports stay unset, which is how a check learns that there is
        // no update or name service to ask.
        if (withServices)
        {
            ports.startUpdateCheck = [this] { journal.push_back("update check"); };
            ports.suggestUserName = [this] { journal.push_back("suggest"); };
        }
        ports.endWaiting = [this] { journal.push_back("end waiting"); };
        // The kind is recorded by its number, so the expected journals also fix the numeric values
        // of NetworkErrorKind.
        ports.showError = [this](NetworkErrorKind kind)
        { journal.push_back("error " + std::to_string(static_cast<int>(kind))); };
        ports.closeError = [this] { journal.push_back("close error"); };
        ports.askStunListReset = [this] { journal.push_back("stun question"); };
        return ports;
    }
};

// One probe result, as the event bridge and the services hand them over.
enum Probe
{
    SocketOpen,
    SocketBindFailed,
    SocketOpenFailed,
    PublicFound,
    PublicNotFoundFinal,
    NatOpen,
    NatSymmetric,
    NatBlocked,
    NatUnknown,
    UpdateOk,
    UpdateFailed,
    NamesAnswered,
    SuggestFailedProbe,
};

// Translates a probe into the call that reports it, so that the tests can write a check as a plain
// list. It touches only the check; the clock and the journal stay with the caller.
void Feed(NetworkCheck& check, Probe probe)
{
    switch (probe)
    {
    case SocketOpen:
        check.SocketResult(0);
        break;
    case SocketBindFailed:
        check.SocketResult(2);
        break;
    case SocketOpenFailed:
        check.SocketResult(1);
        break;
    case PublicFound:
        // The flags say, in order, whether a public address was found, whether the search is over,
        // and whether there was no STUN server to ask.
        check.PublicAddress(true, true, false, Address("203.0.113.5"));
        break;
    case PublicNotFoundFinal:
        check.PublicAddress(false, true, false, Address("127.0.0.1"));
        break;
    case NatOpen:
        check.NatResult(2);
        break;
    case NatSymmetric:
        check.NatResult(7);
        break;
    case NatBlocked:
        check.NatResult(3);
        break;
    case NatUnknown:
        // A code that counts as a failed test: with STUN fine it gives the NatTestFailedError row.
        check.NatResult(42);
        break;
    case UpdateOk:
        check.UpdateFinished(true);
        break;
    case UpdateFailed:
        check.UpdateFinished(false);
        break;
    case NamesAnswered:
        check.NamesSuggested();
        break;
    case SuggestFailedProbe:
        check.SuggestFailed();
        break;
    }
}

// Keeps the order of the rows, so a comparison checks their sequence as well as their presence.
std::vector<std::string> RowKeys(const NetworkCheckReport& report)
{
    std::vector<std::string> keys;
    for (const NetworkCheckRow& row : report.rows)
        keys.push_back(row.textKey);
    return keys;
}

// The whole message serves as the row's key. The %d is still in it, so the port number is not yet
// filled in at this stage.
const char* const kBind =
    "Could not bind the socket to port: %d.\nAnother program already uses this port.\nPlease "
    "configure a new port in network\nsettings in configuration dialog.";

// Runs each sequence through a new check and compares the verdict, the rows and the buttons. The
// failures of several services are merged into one row: STUN and update failing while NAT passes
// give NetworkCheckErrorStunUpdate, and with NAT failing as well NetworkCheckErrorAll, each
// followed by the description row.
TEST(NetworkCheck, ProbeSequencesGiveTheirRowsButtonsAndResult)
{
    const struct
    {
        const char* name;
        // Fed in this order. The last entry must be the one that completes the check, because
        // IsChecking() is expected before each probe and AllDone() after the last. A failed bind
        // needs only three entries, since it settles STUN and NAT too.
        std::vector<Probe> probes;
        bool problems;
        std::vector<std::string> rows;
        // True only for the symmetric NAT alone, which still counts as a problem found.
        bool onlyOk;
    } cases[] = {
        {"all well", {SocketOpen, PublicFound, NatOpen, UpdateOk, NamesAnswered}, false, {}, false},
        {"symmetric NAT alone",
         {SocketOpen, PublicFound, NatSymmetric, UpdateOk, NamesAnswered},
         true,
         {"SymmetricNatDescription"},
         true},
        {"STUN does not answer",
         {SocketOpen, PublicNotFoundFinal, NatBlocked, UpdateOk, NamesAnswered},
         true,
         {"NetworkCheckErrorStun", "NetworkCheckDescription"},
         false},
        {"NAT test fails with STUN ok",
         {SocketOpen, PublicFound, NatUnknown, UpdateOk, NamesAnswered},
         true,
         {"NatTestFailedError"},
         false},
        {"only the services fail",
         {SocketOpen, PublicFound, NatOpen, UpdateFailed, SuggestFailedProbe},
         true,
         {"NetworkCheckErrorUpdate", "NetworkCheckDescription"},
         false},
        {"nothing answers but NAT",
         {SocketOpen, PublicNotFoundFinal, NatOpen, UpdateFailed, SuggestFailedProbe},
         true,
         {"NetworkCheckErrorStunUpdate", "NetworkCheckDescription"},
         false},
        {"nothing answers",
         {SocketOpen, PublicNotFoundFinal, NatBlocked, UpdateFailed, SuggestFailedProbe},
         true,
         {"NetworkCheckErrorAll", "NetworkCheckDescription"},
         false},
        {"port held by another socket", {SocketBindFailed, UpdateOk, NamesAnswered}, true, {kBind}, false},
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        // The check starts at 0 and its probes arrive at 40000, beyond the 30000 ms in which a
        // failed update is asked again. A single UpdateFailed is therefore final; any earlier it
        // would cause a new request and AllDone() would not hold.
        recorder.now = 0;
        NetworkCheck check(recorder.Ports());
        ASSERT_TRUE(check.Start()) << c.name;
        for (Probe probe : c.probes)
        {
            EXPECT_TRUE(check.IsChecking()) << c.name;
            recorder.now = 40000; // later than the update repeats' window
            Feed(check, probe);
        }
        ASSERT_TRUE(check.AllDone()) << c.name;
        EXPECT_EQ(recorder.journal.back(), "end waiting") << c.name;
        EXPECT_EQ(NetworkCheckFoundProblems(check.Results()), c.problems) << c.name;
        const NetworkCheckReport report = BuildNetworkCheckReport(check.Results());
        EXPECT_EQ(RowKeys(report), c.rows) << c.name;
        EXPECT_EQ(report.onlyOk, c.onlyOk) << c.name;
        // The space after the word matters: "error 2" is found, while "close error", which is
        // allowed here, is not.
        for (const std::string& line : recorder.journal)
            EXPECT_EQ(line.find("error "), std::string::npos) << c.name << ": no error window during a check";
    }
}

TEST(NetworkCheck, WaitingEndsOnlyOnceEveryProbeIsDone)
{
    Recorder recorder;
    NetworkCheck check(recorder.Ports());
    ASSERT_TRUE(check.Start());
    // Start() asks for the socket and both services at once. The NAT test is missing because it
    // waits for the address result.
    EXPECT_EQ(recorder.journal, (std::vector<std::string>{"open socket", "update check", "suggest"}));
    for (Probe probe : {SocketOpen, PublicFound, NatOpen, UpdateOk})
    {
        Feed(check, probe);
        EXPECT_NE(recorder.journal.back(), "end waiting");
    }
    Feed(check, NamesAnswered);
    EXPECT_EQ(recorder.journal.back(), "end waiting");
    // The endWaiting port only asks for the waiting to end; here the test takes the window's part
    // and reports that it did.
    check.WaitingEnded();
    EXPECT_EQ(check.Outcome(false), NetworkCheck::kContinue);
    // The argument decides for going back in this call only: the next call with false continues
    // again.
    EXPECT_EQ(check.Outcome(true), NetworkCheck::kBack);
    check.UpdateInfo(true);
    EXPECT_EQ(check.Outcome(false), NetworkCheck::kContinueWithUpdate);
}

TEST(NetworkCheck, UpdateChecksOffAskNoUpdateServiceAndNeverOfferOne)
{
    Recorder recorder;
    recorder.updatesOff = true;
    NetworkCheck check(recorder.Ports());
    // The update is announced before the start and must still not be offered in the outcome below.
    check.UpdateInfo(true);
    check.Start();
    EXPECT_EQ(recorder.journal, (std::vector<std::string>{"open socket", "suggest"}));
    for (Probe probe : {SocketOpen, PublicFound, NatOpen, NamesAnswered})
        Feed(check, probe);
    // No update result was fed, so a probe that is switched off counts as passed.
    EXPECT_TRUE(check.Results().updateOk);
    EXPECT_EQ(check.Outcome(false), NetworkCheck::kContinue);
}

TEST(NetworkCheck, AFailingUpdateServiceIsAskedAtMostThreeTimesMoreWithinThirtySeconds)
{
    const struct
    {
        // Time from the start to the failure. The limit is exclusive: at 29999 ms the service is
        // asked again, at 30000 ms it is not.
        uint32_t failAfterMs;
        int repeats;
    } cases[] = {{100, 3}, {29999, 3}, {30000, 0}};
    for (const auto& c : cases)
    {
        Recorder recorder;
        NetworkCheck check(recorder.Ports());
        check.Start();
        recorder.now += c.failAfterMs;
        int asked = 0;
        // Each pass reports one failure and looks for a new request. At 100 ms three failures each
        // add an "update check" and the fourth adds none, which ends the loop with asked at 3. The
        // bound of 10 stops the loop if the repeats had no end.
        while (!check.Results().updateOk && asked < 10)
        {
            const size_t before = recorder.journal.size();
            check.UpdateFinished(false);
            // The size has to be compared as well as the last entry: after a repeat the last entry
            // is still "update check", even when the next failure adds nothing.
            if (recorder.journal.size() == before || recorder.journal.back() != "update check")
                break;
            ++asked;
        }
        EXPECT_EQ(asked, c.repeats) << c.failAfterMs;
        // The loop has already settled the update probe, so these four complete the check.
        for (Probe probe : {SocketOpen, PublicFound, NatOpen, NamesAnswered})
            Feed(check, probe);
        EXPECT_TRUE(check.AllDone());
        EXPECT_FALSE(check.Results().updateOk);
    }
}

TEST(NetworkCheck, AnEmptyStunListFailsStunAndNatAtOnceWithoutItsQuestion)
{
    Recorder recorder;
    recorder.stunEmpty = true;
    NetworkCheck check(recorder.Ports());
    check.Start();
    // Search over, nothing found and no server to ask. No NAT result is fed in this test, so the
    // NAT failure has to follow from this call.
    check.PublicAddress(false, true, true, Address("192.168.1.2"));
    for (Probe probe : {SocketOpen, UpdateOk, NamesAnswered})
        Feed(check, probe);
    EXPECT_FALSE(check.Results().stunOk);
    EXPECT_FALSE(check.Results().natOk);
    // Looks through the whole journal, since the question could have been asked at any step.
    for (const std::string& line : recorder.journal)
        EXPECT_NE(line, "stun question");
}

TEST(NetworkCheck, ASocketFailureDuringACheckReportsOnlyTheSocket)
{
    Recorder recorder;
    NetworkCheck check(recorder.Ports());
    check.Start();
    // Three results are enough: the failed socket settles STUN and NAT without results of their
    // own.
    for (Probe probe : {SocketOpenFailed, UpdateOk, NamesAnswered})
        Feed(check, probe);
    EXPECT_TRUE(check.AllDone());
    const NetworkCheckReport report = BuildNetworkCheckReport(check.Results());
    // An ASSERT, because the next line reads the first row.
    ASSERT_EQ(report.rows.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the beginning of the message
    // and leaves the rest open.
    EXPECT_EQ(std::string(report.rows[0].textKey).rfind("Could not open socket", 0), 0u);
}

// Start() is not called here, so each result goes straight to the windows. An open error window is
// closed first in every case, even when the socket opens well. A failed search still ends with the
// NAT test, and without a server the reset question takes the place of an error window.
TEST(NetworkCheck, OutsideACheckFailuresRaiseTheirErrorWindows)
{
    const struct
    {
        const char* name;
        // Socket codes and window kinds are numbered differently: code 2, the failed bind, raises
        // kind 0, while code 1 raises kind 1.
        int32_t socketCode; // -1: an address result instead
        bool noServers;
        // Used only for address results. It chooses between kind 2 for a private or loopback
        // address and kind 3 for a public one.
        const char* local;
        std::vector<std::string> journal;
    } cases[] = {
        {"bind failed", 2, false, "", {"close error", "error 0"}},
        {"open failed", 1, false, "", {"close error", "error 1"}},
        {"socket open", 0, false, "", {"close error"}},
        {"no public address, private", -1, false, "10.1.2.3", {"close error", "error 2", "nat test"}},
        {"no public address, loopback", -1, false, "127.0.0.1", {"close error", "error 2", "nat test"}},
        {"no public address, public", -1, false, "203.0.113.7", {"close error", "error 3", "nat test"}},
        {"no STUN server", -1, true, "10.1.2.3", {"close error", "stun question", "nat test"}},
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        NetworkCheck check(recorder.Ports());
        if (c.socketCode >= 0)
        {
            check.SocketResult(c.socketCode);
        }
        else
        {
            check.PublicAddress(false, true, c.noServers, Address(c.local));
        }
        EXPECT_EQ(recorder.journal, c.journal) << c.name;
    }
}

TEST(NetworkCheck, AFoundAddressStartsTheNatTestAndAnUnfinishedSearchWaits)
{
    Recorder recorder;
    NetworkCheck check(recorder.Ports());
    // Nothing found yet and the search still running: only the old error window goes, with no new
    // error and no NAT test.
    check.PublicAddress(false, false, false, Address("10.0.0.1"));
    EXPECT_EQ(recorder.journal, (std::vector<std::string>{"close error"}));
    check.PublicAddress(true, true, false, Address("10.0.0.1"));
    EXPECT_EQ(recorder.journal.back(), "nat test");
    EXPECT_TRUE(check.Results().stunOk);
}

TEST(NetworkCheck, WithoutServicesTheirProbesPassAndNothingIsAsked)
{
    Recorder recorder;
    // Has to come before Ports(), which decides there whether the service ports are set.
    recorder.withServices = false;
    NetworkCheck check(recorder.Ports());
    check.Start();
    EXPECT_EQ(recorder.journal, (std::vector<std::string>{"open socket"}));
    // Three results complete the check, because the two probes without a service count as passed.
    for (Probe probe : {SocketOpen, PublicFound, NatOpen})
        Feed(check, probe);
    EXPECT_TRUE(check.AllDone());
    EXPECT_FALSE(NetworkCheckFoundProblems(check.Results()));
}

TEST(NetworkCheckAddresses, LocalNetworkRangesWhateverThePort)
{
    const struct
    {
        const char* address;
        bool local;
    } cases[] = {{"10.0.0.0", true},        {"172.31.255.255", true}, {"169.254.1.1", true},
                 {"192.168.0.1", true},     {"127.0.0.1", true},      {"127.255.255.254", true},
                 {"172.32.0.0", false},     {"192.169.0.1", false},   {"11.0.0.0", false},
                 {"172.15.255.255", false}, {"128.0.0.1", false},     {"203.0.113.1", false}};
    for (const auto& c : cases)
    {
        // Repeats each address with the lowest, highest and two ordinary ports, 48 checks in all,
        // as the port shares the structure with the address and must not affect the answer.
        for (uint16_t port : {0, 1, 5530, 65535})
            EXPECT_EQ(IsLocalNetworkAddress(Address(c.address, port)), c.local) << c.address << ":" << port;
    }
}

} // namespace
