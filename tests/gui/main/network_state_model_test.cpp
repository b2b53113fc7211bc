// Guards the network state the status bar and the connection check read: the socket's state,
// the own addresses and the NAT test's result (as a number and as its description in the current
// language) are kept from the modules' reports on the GUI thread; observers hear of each change
// and never of a value that stayed; a search without a local address clears the addresses,
// closes the state and raises one notice at a time.
#include <wx/app.h>
#include <wx/init.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/network_state_model.h"
#include "gui/main/settings_wiring.h"
#include "gui/settings/network_check_controller.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/gui/module_thread_events.h"

namespace
{

// Drives one network state model along two routes and compares what it stores with what a
// recording observer heard. The first test calls the model's methods directly and needs no event
// loop; the others send events from a module thread, and the model changes only once RunGuiTurn
// has handled them. The recorder keeps what it hears until it is cleared, so a test either clears
// it before a step or compares the whole history since the fixture was set up. Notices take a
// separate path: the bridge hands them to a function that stores their keys instead of opening a
// dialog.
struct Recorder : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        aspects.push_back(aspect);
        values.push_back(value);
    }
    void UpdateText(int32_t aspect, std::string text) override
    {
        aspects.push_back(aspect);
        // A text has no number, so 0 fills its place: aspects and values must stay equally long,
        // because ValuesOf pairs them by index.
        values.push_back(0);
        if (aspect == Aspect::NatDescription)
            natTexts.push_back(text);
    }
    // Values come back in the order of arrival, and an aspect that was never heard gives an empty
    // vector. For aspects {A, B, A} with values {2, 0, 1}, asking for A gives {2, 1}.
    std::vector<int32_t> ValuesOf(int32_t aspect) const
    {
        std::vector<int32_t> found;
        for (size_t i = 0; i < aspects.size(); ++i)
        {
            if (aspects[i] == aspect)
                found.push_back(values[i]);
        }
        return found;
    }
    void Clear()
    {
        aspects.clear();
        values.clear();
        natTexts.clear();
    }
    std::vector<std::string> natTexts;
    std::vector<int32_t> aspects;
    std::vector<int32_t> values;
};

sockaddr_in Endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

// Caption key and message key joined by a bar, the form in which the fixture's notice function
// stores them. The two must keep the same separator.
const char kNoLocalAddressNotice[] =
    "Network Error|Local IP could not be acquired.\nPlease check your network configuration.";

class NetworkStateModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pieces must exist before the pointers below are fetched. Subscribing links the model
        // to the bridge for the module events; attaching the recorder links the observer to the
        // model.
        pieces_.Ensure<Language, InternalEventController, NetworkStateModel>();
        bridge = InternalEventController::GetInstance();
        model = NetworkStateModel::GetInstance();
        model->Subscribe(*bridge);
        model->Attach(&recorder);
        // Stores the keys and returns at once, so no dialog blocks the test. It captures the
        // fixture, which outlives TearDown, where the pieces are cleared.
        bridge->SetNoticeShower([this](const InternalEventController::Notice& notice)
                                { notices.push_back(notice.captionKey + "|" + notice.messageKey); });
    }
    void TearDown() override
    {
        // Must come before the pieces are cleared, while the model pointer is still good. The
        // recorder is a plain member declared after pieces_, so it is also destroyed before it and
        // must not stay attached.
        model->Detach(&recorder);
        pieces_.Clear();
    }

    // Declared first so that it is destroyed last: the toolkit is up before the pieces are made
    // and stays up until the members below are gone.
    wxInitializer toolkit;
    ClientPieces pieces_;
    InternalEventController* bridge = nullptr;
    NetworkStateModel* model = nullptr;
    Recorder recorder;
    std::vector<std::string> notices;
};

// Each step and what the observers hear of it: nothing where the value stayed.
TEST_F(NetworkStateModelTest, ObserversHearOfChangesOnly)
{
    const sockaddr_in publicAddress = Endpoint(0xC6336407, 40123);
    const sockaddr_in localAddress = Endpoint(0x0A000005, 5060);
    struct Step
    {
        const char* what;
        std::function<void(NetworkStateModel&)> run;
        std::vector<int32_t> heard;
    };
    // The steps build on each other, so their order is part of the test. After result 2 the state
    // is already 1, hence result 1 is not heard, and later the missing local address announces
    // only its own aspect. A change of the ended flag or of the local port is announced as
    // PublicAddress. NAT number and description are announced as a pair even if only the port flag
    // changed. After NoLocalAddress, the address values reported before count as new.
    const Step steps[] = {
        {"socket opened", [](NetworkStateModel& m) { m.SocketResult(0); }, {Aspect::NetworkSocketState}},
        {"opened again", [](NetworkStateModel& m) { m.SocketResult(0); }, {}},
        {"state set as it is", [](NetworkStateModel& m) { m.SetNetworkState(2); }, {}},
        {"port not bound", [](NetworkStateModel& m) { m.SocketResult(2); }, {Aspect::NetworkSocketState}},
        {"another failure", [](NetworkStateModel& m) { m.SocketResult(1); }, {}},
        {"addresses found",
         [&](NetworkStateModel& m)
         { m.AddressSearchResult(publicAddress, localAddress, true, false, false); },
         {Aspect::PublicAddress}},
        {"the same addresses",
         [&](NetworkStateModel& m)
         { m.AddressSearchResult(publicAddress, localAddress, true, false, false); },
         {}},
        {"the search ended",
         [&](NetworkStateModel& m) { m.AddressSearchResult(publicAddress, localAddress, true, true, false); },
         {Aspect::PublicAddress}},
        {"another local port",
         [&](NetworkStateModel& m)
         { m.AddressSearchResult(publicAddress, Endpoint(0x0A000005, 5061), true, true, false); },
         {Aspect::PublicAddress}},
        {"NAT result",
         [](NetworkStateModel& m) { m.NatTestResult(4, true); },
         {Aspect::NatType, Aspect::NatDescription}},
        {"the same NAT result", [](NetworkStateModel& m) { m.NatTestResult(4, true); }, {}},
        {"port flag changed",
         [](NetworkStateModel& m) { m.NatTestResult(4, false); },
         {Aspect::NatType, Aspect::NatDescription}},
        {"type changed",
         [](NetworkStateModel& m) { m.NatTestResult(2, false); },
         {Aspect::NatType, Aspect::NatDescription}},
        {"no local address", [](NetworkStateModel& m) { m.NoLocalAddress(); }, {Aspect::NoLocalAddress}},
        {"still none", [](NetworkStateModel& m) { m.NoLocalAddress(); }, {}},
        {"an address again",
         [&](NetworkStateModel& m) { m.AddressSearchResult(publicAddress, localAddress, true, true, false); },
         {Aspect::PublicAddress}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Drops what earlier steps caused, so the comparison below covers this step alone,
        // including the order of the aspects.
        recorder.Clear();
        step.run(*model);
        EXPECT_EQ(recorder.aspects, step.heard);
    }
}

TEST_F(NetworkStateModelTest, SocketResultsSetTheNetworkState)
{
    ASSERT_TRUE(toolkit.IsOk());
    // Result 0 gives state 2, and results 1 and 2 both give state 1. Failures alternate with
    // successes because two failures in a row would leave the state at 1 and the second would
    // announce nothing.
    for (const auto& [result, state] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{0, 2}, std::pair{2, 1}})
    {
        SCOPED_TRACE(result);
        recorder.Clear();
        SendFromModuleThread({RefPtr<Event>(new NetworkSocketResultEvent(result))});
        EXPECT_TRUE(recorder.aspects.empty()) << "nothing changes in the module thread";
        RunGuiTurn();
        EXPECT_EQ(model->GetNetworkState(), state);
        EXPECT_EQ(model->IsSocketOpen(), state == 2);
        EXPECT_EQ(recorder.ValuesOf(Aspect::NetworkSocketState), std::vector<int32_t>{state});
    }
}

TEST_F(NetworkStateModelTest, NatTestResultBecomesItsDescription)
{
    ASSERT_TRUE(toolkit.IsOk());
    struct Case
    {
        int32_t type;
        bool portPreserved;
        const char* key;
        const char* portKey;
    };
    // Only types 4 to 7 and unknown numbers get a port text; for 0 to 3 and 8 the port key stays
    // empty whatever the flag says. Numbers outside the known range, here 9 and -1, fall back to
    // NAT_Unknown, yet GetNatType still returns them as reported. The first case shows that a
    // result of 0 is announced too.
    const Case cases[] = {
        {0, true, "NAT_Error", ""},
        {1, true, "NAT_STUNFailure", ""},
        {2, true, "NAT_Open", ""},
        {3, false, "NAT_Blocked", ""},
        {4, true, "NAT_FullConeNAT", "NAT_PortPreserve"},
        {5, false, "NAT_RestrictedConeNAT", "NAT_NoPortPreserve"},
        {6, true, "NAT_PortRestrictedConeNAT", "NAT_PortPreserve"},
        {7, true, "NAT_SymmetricNAT", "NAT_PortPreserve"},
        {8, false, "NAT_Firewall", ""},
        {9, false, "NAT_Unknown", "NAT_NoPortPreserve"},
        {-1, true, "NAT_Unknown", "NAT_PortPreserve"},
    };
    // Own texts make the joined description at the end of the test independent of the wording in
    // the language tables.
    Language::GetInstance()->AddText(0, "NAT_SymmetricNAT", "Symmetric.\n\n");
    Language::GetInstance()->AddText(0, "NAT_PortPreserve", "Ports kept.\n\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        recorder.Clear();
        SendFromModuleThread({RefPtr<Event>(new StunTestResultEvent(c.type, c.portPreserved, false))});
        RunGuiTurn();
        EXPECT_EQ(model->GetNatKey(), c.key);
        EXPECT_EQ(model->GetNatPortKey(), c.portKey);
        // The number comes first, so that an observer of both has it when the text arrives.
        EXPECT_EQ(recorder.aspects, (std::vector<int32_t>{Aspect::NatType, Aspect::NatDescription}));
        EXPECT_EQ(recorder.ValuesOf(Aspect::NatType).back(), c.type);
        EXPECT_EQ(model->GetNatType(), c.type);
        EXPECT_EQ(model->GetNatPortPreserved(), c.portPreserved);
        // Stops the test here if no text arrived, since the next line reads the first element.
        ASSERT_EQ(recorder.natTexts.size(), 1u);
        EXPECT_EQ(recorder.natTexts[0], model->GetNatDescription());
    }
    SendFromModuleThread({RefPtr<Event>(new StunTestResultEvent(7, true, false))});
    RunGuiTurn();
    // The two texts are joined without a separator, so the line breaks between them come from the
    // texts themselves.
    EXPECT_EQ(model->GetNatDescription(), "Symmetric.\n\nPorts kept.\n\n");
}

TEST_F(NetworkStateModelTest, NatDescriptionFollowsALanguageSwitch)
{
    ASSERT_TRUE(toolkit.IsOk());
    Language* language = Language::GetInstance();
    language->SetLanguage(0);
    // Both texts are in place before the switch, because the description is built again during it.
    language->AddText(1, "NAT_FullConeNAT", "Voll. ");
    language->AddText(1, "NAT_NoPortPreserve", "Ports neu.");
    // No result yet: a switch announces nothing.
    language->SetLanguage(0);
    EXPECT_TRUE(recorder.natTexts.empty());

    SendFromModuleThread({RefPtr<Event>(new StunTestResultEvent(4, false, false))});
    RunGuiTurn();
    ASSERT_EQ(recorder.natTexts.size(), 1u);
    // No GUI turn follows: the switch is made on this thread, and the new description has reached
    // the observer by the time the call returns.
    language->SetLanguage(1);
    ASSERT_EQ(recorder.natTexts.size(), 2u);
    EXPECT_EQ(recorder.natTexts[1], "Voll. Ports neu.");
    // The number stays what the test found, whatever the language.
    EXPECT_EQ(model->GetNatType(), 4);
}

TEST_F(NetworkStateModelTest, OwnAddressesAreKeptAndAnnounced)
{
    ASSERT_TRUE(toolkit.IsOk());
    const sockaddr_in publicAddress = Endpoint(0xC6336407, 40123); // 198.51.100.7
    const sockaddr_in localAddress = Endpoint(0x0A000005, 5060);
    SendFromModuleThread(
        {RefPtr<Event>(new IcePublicIpEvent(publicAddress, localAddress, true, true, false))});
    // The module thread has sent the event, but nothing is announced before the GUI turn.
    EXPECT_TRUE(recorder.ValuesOf(Aspect::PublicAddress).empty());
    RunGuiTurn();
    // The value sent with the aspect is the port of the first address in host byte order, so 40123
    // and not the swapped number held in sin_port.
    EXPECT_EQ(recorder.ValuesOf(Aspect::PublicAddress), std::vector<int32_t>{40123});
    EXPECT_EQ(model->GetPublicAddress().sin_addr.s_addr, publicAddress.sin_addr.s_addr);
    EXPECT_EQ(model->GetPublicAddress().sin_port, publicAddress.sin_port);
    EXPECT_EQ(model->GetLocalAddress().sin_addr.s_addr, localAddress.sin_addr.s_addr);
    EXPECT_TRUE(model->HasPublicAddress());
    EXPECT_TRUE(model->IsAddressSearchEnded());
    EXPECT_FALSE(model->HasNoStunServer());

    // A search without a server: only the local address is known.
    SendFromModuleThread(
        {RefPtr<Event>(new IcePublicIpEvent(localAddress, localAddress, false, true, true))});
    RunGuiTurn();
    EXPECT_FALSE(model->HasPublicAddress());
    EXPECT_TRUE(model->HasNoStunServer());
    // The recorder was not cleared, so both searches show. The second one passed the local address
    // in the public place, which gives 5060 although HasPublicAddress is false.
    EXPECT_EQ(recorder.ValuesOf(Aspect::PublicAddress), (std::vector<int32_t>{40123, 5060}));
}

TEST_F(NetworkStateModelTest, NoLocalAddressClosesTheStateAndShowsOneNoticeAtATime)
{
    ASSERT_TRUE(toolkit.IsOk());
    // Starts from an open socket and known addresses; otherwise the change to state 1 and the
    // clearing of the addresses could not be seen.
    SendFromModuleThread({RefPtr<Event>(new NetworkSocketResultEvent(0)),
                          RefPtr<Event>(new IcePublicIpEvent(Endpoint(0xC6336407, 1), Endpoint(0x0A000005, 2),
                                                             true, true, false))});
    RunGuiTurn();
    ASSERT_EQ(model->GetNetworkState(), 2);

    // Two failed searches before the user has seen the first notice: one notice.
    SendFromModuleThread({RefPtr<Event>(new IceNoLocalIpEvent()), RefPtr<Event>(new IceNoLocalIpEvent())});
    RunGuiTurn();
    EXPECT_EQ(model->GetNetworkState(), 1);
    EXPECT_TRUE(model->IsLocalAddressMissing());
    EXPECT_FALSE(model->HasPublicAddress());
    EXPECT_EQ(model->GetLocalAddress().sin_addr.s_addr, 0u);
    // 2 comes from the opened socket and 1 from the first failed search; the second failure finds
    // the state at 1 and adds nothing.
    EXPECT_EQ(recorder.ValuesOf(Aspect::NetworkSocketState), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(recorder.ValuesOf(Aspect::NoLocalAddress).size(), 1u);
    // The turn before handled the events; this one gives a notice they raised the chance to be
    // shown before the list is compared.
    RunGuiTurn();
    EXPECT_EQ(notices, std::vector<std::string>{kNoLocalAddressNotice});

    // Acknowledged: a later failure is shown again.
    SendFromModuleThread({RefPtr<Event>(new IceNoLocalIpEvent())});
    RunGuiTurn();
    RunGuiTurn();
    EXPECT_EQ(notices.size(), 2u);
    // An address found later clears the mark.
    SendFromModuleThread({RefPtr<Event>(
        new IcePublicIpEvent(Endpoint(0x0A000005, 2), Endpoint(0x0A000005, 2), false, false, false))});
    RunGuiTurn();
    // The address found was only a local one and its search had not ended, yet that is enough to
    // clear the mark.
    EXPECT_FALSE(model->IsLocalAddressMissing());
}

// The connection check hears every result, also one that leaves the state as it was: an
// address search found again starts the NAT test again; the NAT test's result reaches it too.
TEST_F(NetworkStateModelTest, EveryResultReachesTheConnectionCheck)
{
    ASSERT_TRUE(toolkit.IsOk());
    // Connects the model's results to the connection check; the recorder for the NAT test trigger
    // is set up before the first search is sent so that it misses none.
    InstallSettings(nullptr);
    EventRecorder natTests({EventId::TriggerNatTest});
    const RefPtr<Event> found(
        new IcePublicIpEvent(Endpoint(0xC6336407, 40123), Endpoint(0x0A000005, 5060), true, true, false));
    for (int search = 1; search <= 2; ++search)
    {
        SCOPED_TRACE(search);
        recorder.Clear();
        SendFromModuleThread({found});
        RunGuiTurn();
        EXPECT_TRUE(natTests.Next(EventId::TriggerNatTest, 1000)) << "the NAT test was not started";
        // The second search brings the same addresses, so observers hear nothing, while the NAT
        // test must still start. This separates the path to the check from the path to the
        // observers.
        EXPECT_EQ(recorder.ValuesOf(Aspect::PublicAddress).size(), search == 1 ? 1u : 0u);
    }
    SendFromModuleThread({RefPtr<Event>(new StunTestResultEvent(2, true, false))});
    RunGuiTurn();
    EXPECT_EQ(NetworkCheckController::GetInstance()->GetCheck().Results().natOk, true);
    // The check is not among the pieces the fixture names, so the test deletes it itself, and its
    // results do not carry over into a later test. The checks after InstallSettings are all
    // non-fatal, so a failed one does not skip this line.
    NetworkCheckController::DeleteInstance();
}

} // namespace
